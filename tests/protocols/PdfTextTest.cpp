/*
 * Checks the text rules of the PDF and the wording of the photo integrity report. Long runs get
 * spaces so that they can wrap, and texts over a print limit are cut and marked. The limit
 * functions also break long runs, so most of their inputs are made of short words, which keeps the
 * two rules apart. The report is filled entry by entry and then asked for its counts and its
 * summary.
 */
#include "protocols/core/PhotoIntegrityReport.h"
#include "protocols/core/pdf/PdfText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace welmora::protocols;
using welmora::store::PhotoIntegrity;

namespace {

// The positions (in code points) of the spaces that breakLongWords added.
std::vector<int> addedSpaces(const QString& original, const QString& broken)
{
    // Index i moves on only when the code points agree, so an extra one in the broken text is
    // recorded at the original position it stands before. For sixty a's and a b, the space is met
    // while i is 60, which gives {60}.
    std::vector<int> positions;
    const QList<uint> a = original.toUcs4();
    const QList<uint> b = broken.toUcs4();
    qsizetype i = 0;
    for (qsizetype j = 0; j < b.size(); ++j) {
        if (i < a.size() && a[i] == b[j]) {
            ++i;
        } else {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}

TEST(PdfText, LongRunsGetASpaceAfterThe60thAndEveryFurther61stCodePoint)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<int> spacesBefore;  // indexes of the original code points
    };
    const QString sixty(60, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97");  // one code point, two units
    // These 61 code points take 122 UTF-16 units. Counting units would put the first space before
    // the 31st emoji instead of the 61st.
    QString emojiRun;
    for (int i = 0; i < 61; ++i) {
        emojiRun += emoji;
    }
    // The 130 characters split into 60, 61 and 9, hence spaces before 60 and 121. The em space
    // U+2003 does not end a run: it is itself the 61st code point, so the space goes before it.
    const Case cases[] = {
        {"exactly sixty", sixty, {}},
        {"sixty-one", sixty + QLatin1Char('b'), {60}},
        {"130 characters", QString(130, QLatin1Char('x')), {60, 121}},
        {"a space resets the run", sixty + QLatin1Char(' ') + sixty, {}},
        {"a no-break space resets the run", sixty + QChar(0xA0) + sixty, {}},
        {"tab, line feed and carriage return reset it",
         sixty + "\t" + sixty + "\n" + sixty + "\r" + sixty,
         {}},
        {"other white space does not", sixty + QChar(0x2003) + QLatin1Char('a'), {60}},
        {"counted by code points", emojiRun, {60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = breakLongWords(c.text);
        EXPECT_EQ(addedSpaces(c.text, broken), c.spacesBefore);
        // Positions alone would not show a lost character, so both texts must also be equal
        // without their spaces. The copies are needed because remove() changes the string it is
        // called on.
        EXPECT_EQ(QString(broken).remove(QLatin1Char(' ')),
                  QString(c.text).remove(QLatin1Char(' ')));
    }
}

// In the last case the 300 kept letters get spaces before positions 60, 121, 182 and 243; the next
// would be at 304, past the end, so four are expected.
TEST(PdfText, PrintLimitsCutLongTextsAndMarkTheCut)
{
    const QString notice = QStringLiteral(
        "\n\n[…tekst obcięty do wydruku — pełna treść jest zapisana w bazie danych]");
    // A text of exactly 300 units comes back unchanged. One unit more and the ellipsis is added
    // after the 300 kept units, so the result is longer than the limit.
    const QString words300 = QStringLiteral("ab ").repeated(100);  // 300 units, no long run
    EXPECT_EQ(limitPdfShortText(words300), words300);
    EXPECT_EQ(limitPdfShortText(words300 + QLatin1Char('c')), words300 + QChar(0x2026));

    // Five units times 500 is exactly the long limit of 2500; the x beyond it is replaced by the
    // notice.
    const QString words2500 = QStringLiteral("abcd ").repeated(500);
    EXPECT_EQ(limitPdfLongText(words2500), words2500);
    EXPECT_EQ(limitPdfLongText(words2500 + QLatin1Char('x')), words2500 + notice);

    // The limits count UTF-16 code units; a cut never splits a character.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97");
    // 149 pairs and one letter make 299 units, so the emoji takes units 300 and 301. The limit
    // falls inside it, and the whole emoji is dropped.
    const QString units299 = QStringLiteral("a ").repeated(149) + QLatin1Char('a');
    const QString cut = limitPdfShortText(units299 + emoji + QLatin1Char('z'));
    EXPECT_EQ(cut, units299 + QChar(0x2026));

    // The cut text is then broken like any other.
    EXPECT_EQ(limitPdfShortText(QString(301, QLatin1Char('k'))).count(QLatin1Char(' ')), 4);
}

TEST(PdfText, ContentSignatureIsFourGroupsOfFourUpperCaseDigits)
{
    // The first sixteen digits alone are shown; the f's after them would reveal a signature taken
    // from the wrong end.
    EXPECT_EQ(formatContentSignature(QStringLiteral(
                  "ab12cd34ef56ab78ffffffffffffffffffffffffffffffffffffffffffffffff")),
              QStringLiteral("AB12-CD34-EF56-AB78"));
}

TEST(PhotoIntegritySummary, CountsAndWording)
{
    struct Case {
        int changed;
        int missing;
        const char* summary;  // nullptr: clean
    };
    // The Polish plural follows the last digits: 2 and 22 take "pliki zostały", but 5, 12 and 112
    // take "plików zostało". Missing files need just two forms, "pliku" for 1 and "plików" for 3.
    const Case cases[] = {
        {0, 0, nullptr},
        {1, 0, "1 plik został zmieniony od importu"},
        {2, 0, "2 pliki zostały zmienione od importu"},
        {5, 0, "5 plików zostało zmienionych od importu"},
        {12, 0, "12 plików zostało zmienionych od importu"},
        {22, 0, "22 pliki zostały zmienione od importu"},
        {112, 0, "112 plików zostało zmienionych od importu"},
        {0, 1, "1 pliku nie ma na dysku"},
        {0, 3, "3 plików nie ma na dysku"},
        {2, 1, "2 pliki zostały zmienione od importu, 1 pliku nie ma na dysku"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.changed) + " changed, " + std::to_string(c.missing) +
                     " missing");
        PhotoIntegrityReport report;
        // One counter serves both loops, so a changed and a missing file never share an id.
        int n = 0;
        for (int i = 0; i < c.changed; ++i) {
            report.set(QString::number(n++), PhotoIntegrity::changed);
        }
        for (int i = 0; i < c.missing; ++i) {
            report.set(QString::number(n++), PhotoIntegrity::missing);
        }
        // An ok entry must neither be counted nor make the report unclean; in the 0, 0 case it is
        // the sole entry.
        report.set(QStringLiteral("fine"), PhotoIntegrity::ok);
        EXPECT_EQ(report.changedCount(), c.changed);
        EXPECT_EQ(report.missingCount(), c.missing);
        EXPECT_EQ(report.isClean(), c.summary == nullptr);
        if (c.summary) {
            EXPECT_EQ(report.summary(), QString::fromUtf8(c.summary));
        } else {
            EXPECT_FALSE(report.summary().has_value());
        }
    }
    // A file the report was never told about counts as ok.
    EXPECT_EQ(PhotoIntegrityReport().of(QStringLiteral("unknown")), PhotoIntegrity::ok);
}

}  // namespace
