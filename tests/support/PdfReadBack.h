#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Poppler {
class Document;
}

namespace welmora::test {

// A word of a page with its box in points from the page's top-left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

// A PDF read back with poppler, for checking what a document shows.
class PdfReadBack {
public:
    explicit PdfReadBack(const QByteArray& pdf);
    ~PdfReadBack();

    bool isValid() const;
    int pageCount() const;
    // In points.
    QSizeF pageSize(int page) const;
    // The page's text with runs of white space made single spaces.
    QString text(int page) const;
    QString text(int page, const QRectF& area) const;
    // Every page's text, joined by spaces.
    QString allText() const;
    std::vector<PdfWord> words(int page) const;
    // The words of the page equal to `text`, in reading order.
    std::vector<PdfWord> wordsEqualTo(int page, const QString& text) const;
    QString info(const QString& key) const;
    // The names of the fonts and whether every one of them is embedded.
    QStringList fontNames() const;
    bool allFontsEmbedded() const;
    QImage render(int page, double dpi) const;

private:
    std::unique_ptr<Poppler::Document> document_;
};

// Whether `text` shows `expected`, white space left aside on both sides
// (poppler reads letter-spaced words as single letters).
bool showsText(const QString& text, const QString& expected);
// How often `text` shows `expected`, white space left aside.
qsizetype countShown(const QString& text, const QString& expected);

// The pixel sizes of the image objects in a PDF written by Qt (their
// dictionaries are not compressed), soft masks left out.
std::vector<QSize> pdfImageSizes(const QByteArray& pdf);

}  // namespace welmora::test
