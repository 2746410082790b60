/*
 * Loads PDF bytes into a poppler document that the object owns, and puts each question to that
 * document afresh, so no result is cached. Page numbers count from 0 and must stay below
 * pageCount(). The free functions work without the document: two compare text with its white space
 * removed, and one scans the raw PDF bytes for image dictionaries.
 */
#include "support/PdfReadBack.h"

#include <poppler-qt6.h>

#include <QRegularExpression>

#include <algorithm>

namespace welmora::test {

namespace {

QString simplified(const QString& text)
{
    return text.simplified();
}

}  // namespace

PdfReadBack::PdfReadBack(const QByteArray& pdf) : document_(Poppler::Document::loadFromData(pdf)) {}

// Defined here, where Poppler::Document is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
PdfReadBack::~PdfReadBack() = default;

bool PdfReadBack::isValid() const
{
    return document_ && !document_->isLocked();
}

int PdfReadBack::pageCount() const
{
    return document_ ? document_->numPages() : 0;
}

QSizeF PdfReadBack::pageSize(int page) const
{
    return document_->page(page)->pageSizeF();
}

QString PdfReadBack::text(int page) const
{
    // A null rectangle asks poppler for the text of the whole page.
    return simplified(document_->page(page)->text(QRectF()));
}

QString PdfReadBack::text(int page, const QRectF& area) const
{
    return simplified(document_->page(page)->text(area));
}

QString PdfReadBack::allText() const
{
    QStringList pages;
    for (int i = 0; i < pageCount(); ++i) {
        pages.append(text(i));
    }
    return pages.join(QLatin1Char(' '));
}

std::vector<PdfWord> PdfReadBack::words(int page) const
{
    std::vector<PdfWord> out;
    for (const auto& box : document_->page(page)->textList()) {
        out.push_back(PdfWord{box->text(), box->boundingBox()});
    }
    return out;
}

std::vector<PdfWord> PdfReadBack::wordsEqualTo(int page, const QString& text) const
{
    std::vector<PdfWord> out;
    for (const PdfWord& word : words(page)) {
        if (word.text == text) {
            out.push_back(word);
        }
    }
    return out;
}

QString PdfReadBack::info(const QString& key) const
{
    return document_->info(key);
}

QStringList PdfReadBack::fontNames() const
{
    QStringList names;
    for (const Poppler::FontInfo& font : document_->fonts()) {
        names.append(font.name());
    }
    names.sort();
    return names;
}

bool PdfReadBack::allFontsEmbedded() const
{
    const QList<Poppler::FontInfo> fonts = document_->fonts();
    // Also true when the document has no fonts at all, so a test that expects some has to look at
    // fontNames() too.
    return std::all_of(fonts.begin(), fonts.end(),
                       [](const Poppler::FontInfo& font) { return font.isEmbedded(); });
}

QImage PdfReadBack::render(int page, double dpi) const
{
    document_->setRenderHint(Poppler::Document::Antialiasing);
    return document_->page(page)->renderToImage(dpi, dpi);
}

namespace {

QString squeezed(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

bool showsText(const QString& text, const QString& expected)
{
    // For example, "T o t a l 12" and "Total 12" both become "Total12" and so match.
    return squeezed(text).contains(squeezed(expected));
}

qsizetype countShown(const QString& text, const QString& expected)
{
    return squeezed(text).count(squeezed(expected));
}

std::vector<QSize> pdfImageSizes(const QByteArray& pdf)
{
    std::vector<QSize> sizes;
    static const QRegularExpression image(
        QStringLiteral("/Subtype\\s*/Image([^>]*?)/Width\\s+(\\d+)\\s*/Height\\s+(\\d+)"));
    // Latin-1 turns each byte into one character, so binary stream data between the dictionaries
    // cannot upset the decoding.
    const QString text = QString::fromLatin1(pdf);
    for (auto it = image.globalMatch(text); it.hasNext();) {
        // The match stops at the height, but the colour space may come after it, so the search
        // covers everything from /Subtype to the next ">>".
        const auto match = it.next();
        // A soft mask is a grey image object of its own.
        const qsizetype end = text.indexOf(QStringLiteral(">>"), match.capturedEnd());
        const QString rest = text.mid(match.capturedStart(), end - match.capturedStart());
        if (rest.contains(QStringLiteral("/DeviceGray"))) {
            continue;
        }
        sizes.emplace_back(match.captured(2).toInt(), match.captured(3).toInt());
    }
    return sizes;
}

}  // namespace welmora::test
