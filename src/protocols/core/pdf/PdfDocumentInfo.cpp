/*
 * Adds an author to a finished PDF by appending a second revision to its bytes. withPdfAuthor
 * reads the last trailer for the object count, the root and the information dictionary, copies
 * that dictionary with the author added, and then writes a one-entry cross-reference section and a
 * new trailer. Offsets are taken from the growing output, so each part must be appended directly
 * after its offset is recorded. Anything missing ends in fail, which throws before any output is
 * built.
 */
#include "protocols/core/pdf/PdfDocumentInfo.h"

#include <QRegularExpression>

#include <stdexcept>

namespace welmora::protocols {

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string("Nie udało się uzupełnić metadanych PDF: ") + what);
}

// A text string as UTF-16BE with its byte order mark, in hexadecimal form,
// so that no character needs escaping.
QByteArray pdfTextString(const QString& text)
{
    // The length is passed explicitly with the two mark bytes. For "Ł" (U+0141) the result is
    // <FEFF0141>; a character outside the basic plane contributes its two surrogates.
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

qsizetype lastIndexOf(const QByteArray& data, const QByteArray& what)
{
    return data.lastIndexOf(what);
}

}  // namespace

QByteArray withPdfAuthor(const QByteArray& pdf, const QString& author)
{
    // Searching from the end finds the latest trailer when the file already holds several
    // revisions.
    const qsizetype startxref = lastIndexOf(pdf, "startxref");
    const qsizetype trailer = lastIndexOf(pdf, "trailer");
    if (startxref < 0 || trailer < 0 || trailer > startxref) {
        fail("brak sekcji trailer");
    }
    const QByteArray trailerText = pdf.mid(trailer, startxref - trailer);
    const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    const QString trailerString = QString::fromLatin1(trailerText);
    const auto size = sizeRe.match(trailerString);
    const auto info = infoRe.match(trailerString);
    const auto root = rootRe.match(trailerString);
    if (!size.hasMatch() || !info.hasMatch() || !root.hasMatch()) {
        fail("niepełny trailer");
    }
    // The 9 skips the word "startxref"; what remains before the end marker is the offset of the
    // current cross-reference data, kept for /Prev.
    const QByteArray prevXref =
        pdf.mid(startxref + 9, pdf.indexOf("%%EOF", startxref) - startxref - 9).trimmed();

    const QByteArray infoHeader =
        info.captured(1).toLatin1() + ' ' + info.captured(2).toLatin1() + " obj";
    qsizetype objectStart = -1;
    for (qsizetype at = pdf.indexOf(infoHeader); at >= 0; at = pdf.indexOf(infoHeader, at + 1)) {
        // The header must begin a line, otherwise a search for "12 0 obj" would also match inside
        // "112 0 obj".
        if (at == 0 || pdf.at(at - 1) == '\n' || pdf.at(at - 1) == '\r') {
            objectStart = at;
            break;
        }
    }
    if (objectStart < 0) {
        fail("brak słownika informacji");
    }
    const qsizetype bodyStart = objectStart + infoHeader.size();
    const qsizetype endobj = pdf.indexOf("endobj", bodyStart);
    // The last ">>" before endobj closes the outer dictionary, even when nested ones come earlier.
    const qsizetype dictEnd = endobj < 0 ? -1 : pdf.lastIndexOf(">>", endobj);
    if (dictEnd < bodyStart) {
        fail("nieczytelny słownik informacji");
    }

    QByteArray out = pdf;
    if (!out.endsWith('\n')) {
        out.append('\n');
    }
    const qsizetype newObject = out.size();
    out.append(infoHeader + '\n');
    // The copy includes the opening "<<" and the old entries but not the closing ">>", which
    // follows the author.
    out.append(pdf.mid(bodyStart, dictEnd - bodyStart).trimmed());
    out.append("\n/Author " + pdfTextString(author) + "\n>>\nendobj\n");

    const qsizetype xref = out.size();
    out.append("xref\n" + info.captured(1).toLatin1() + " 1\n");
    // A cross-reference entry takes exactly 20 bytes: ten offset digits, a space, five generation
    // digits, a space, "n" and a two-byte line end. Offset 48213 is written as 0000048213.
    out.append(QByteArray::number(newObject).rightJustified(10, '0') + ' ' +
               info.captured(2).toLatin1().rightJustified(5, '0') + " n\r\n");
    // /Size stays the same because the object number is reused. /Prev leads readers to the older
    // section for every other object, while the new entry takes precedence for this one.
    out.append("trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " +
               root.captured(1).toLatin1() + ' ' + root.captured(2).toLatin1() + " R\n/Info " +
               info.captured(1).toLatin1() + ' ' + info.captured(2).toLatin1() + " R\n/Prev " +
               prevXref + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return out;
}

}  // namespace welmora::protocols
