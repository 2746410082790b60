/*
 * Prepares texts for print by cutting them to a limit and giving long unbroken runs a place to
 * break. The cut comes first, so the spaces that breakLongWords adds do not count towards the
 * limit.
 */
#include "protocols/core/pdf/PdfText.h"

#include <QStringList>

namespace welmora::protocols {

namespace {

bool endsRun(char32_t codePoint)
{
    return codePoint == 9 || codePoint == 10 || codePoint == 13 || codePoint == 32 ||
           codePoint == 160;
}

// The first `limit` code units, one fewer when the cut would split a
// surrogate pair (half a character would print as a replacement box).
QString cutAt(const QString& text, int limit)
{
    // The limit must not exceed the text's length, as at() needs a valid index; both callers cut
    // only longer texts.
    int end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}

}  // namespace

QString breakLongWords(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / kPdfLongestUnbrokenRun + 1);
    int run = 0;
    // Going by code points counts a surrogate pair once and never puts a space inside it.
    for (const char32_t codePoint : text.toUcs4()) {
        if (endsRun(codePoint)) {
            run = 0;
        } else if (++run > kPdfLongestUnbrokenRun) {
            out.append(QLatin1Char(' '));
            run = 0;
        }
        out.append(QString::fromUcs4(&codePoint, 1));
    }
    return out;
}

QString limitPdfShortText(const QString& text)
{
    if (text.size() <= kPdfShortTextLimit) {
        return breakLongWords(text);
    }
    return breakLongWords(cutAt(text, kPdfShortTextLimit) + QChar(0x2026));
}

QString limitPdfLongText(const QString& text)
{
    if (text.size() <= kPdfLongTextLimit) {
        return breakLongWords(text);
    }
    return breakLongWords(
        cutAt(text, kPdfLongTextLimit) +
        QStringLiteral(
            "\n\n[…tekst obcięty do wydruku — pełna treść jest zapisana w bazie danych]"));
}

QString formatContentSignature(const QString& hexDigest)
{
    // A shorter digest gives fewer or shorter groups: "1a2b3c" becomes "1A2B-3C", and an empty one
    // stays empty.
    const QString head = hexDigest.left(16).toUpper();
    QStringList groups;
    for (int i = 0; i < head.size(); i += 4) {
        groups.append(head.mid(i, 4));
    }
    return groups.join(QLatin1Char('-'));
}

}  // namespace welmora::protocols
