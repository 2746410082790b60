/*
 * Checks the text side of a protocol PDF: page frame and metadata, company header and footer,
 * sections that depend on their values, print limits, page breaks, the content signature and the
 * state box of a return. Each test starts from sample() or protocolValues(), changes a few values,
 * builds the document through the shared fixture and reads it back with PdfReadBack. Expected
 * strings often span several printed items, so they check the order and closeness of the items as
 * well as their presence. Where a place on the page matters, the text is read from a strip or half
 * of the page given in points.
 */
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/pdf/PdfResources.h"
#include "support/Await.h"
#include "support/PdfReadBack.h"
#include "support/ProtocolPdfFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>

#include <cstdlib>
#include <functional>

using namespace welmora::protocols;
using namespace welmora::test::pdfsamples;
using welmora::store::DamageKind;
using welmora::store::DamageView;
using welmora::store::DateTime;
using welmora::store::PhotoAngle;
using welmora::store::PhotoIntegrity;
using welmora::store::PhotoSource;
using welmora::store::ProtocolKind;
using welmora::test::await;
using welmora::test::countShown;
using welmora::test::PdfReadBack;
using welmora::test::PdfWord;
using welmora::test::showsText;

namespace {

using ProtocolPdf = welmora::test::ProtocolPdfFixture;

// The page is A4 in points, 210 x 297 mm. The exact font list fails as soon as another face, such
// as a system fallback for a missing glyph, enters the document.
TEST_F(ProtocolPdf, FrameTitleAuthorAndOnlyTheTwoEmbeddedFaces)
{
    const PdfReadBack pdf(build(sample()));
    ASSERT_TRUE(pdf.isValid());
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 841.89, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Protokół WYD/2026/0001-0A1B2C3D"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Auto Serwis Nowak"));
    EXPECT_EQ(pdf.fontNames(), (QStringList{QStringLiteral("LiberationSans"),
                                            QStringLiteral("LiberationSans-Bold")}));
    EXPECT_TRUE(pdf.allFontsEmbedded());
    const QString text = pdf.text(0);
    EXPECT_TRUE(showsText(text, QStringLiteral("PROTOKÓŁ WYDANIA POJAZDU ZASTĘPCZEGO")))
        << text.toStdString();
    // Built from the draft, the title bar shows the day the draft was made.
    EXPECT_TRUE(showsText(text, QStringLiteral("WYD/2026/0001-0A1B2C3D 02.03.2026")));
    EXPECT_TRUE(showsText(text, QStringLiteral("Identyfikator: ") + kProtocolId));
}

// The printed header and footer note are trimmed, while the Author entry keeps the name as stored:
// " Auto Serwis " prints without its spaces and stays in the metadata with them. A name of only
// spaces leaves no line in the header, so the tax number comes first.
TEST_F(ProtocolPdf, CompanyHeaderAndFooterNoteFollowTheProfile)
{
    struct Case {
        const char* name;
        std::optional<welmora::store::CompanyProfile> profile;
        QString header;  // the text above the title bar
        // The text expected directly before the protocol id: the profile's own note, or the
        // standard sentence when there is none.
        QString footerNote;
        QString author;
    };
    const Case cases[] = {
        {"no profile", std::nullopt, QString(),
         QStringLiteral("Dokument sporządzony elektronicznie. Identyfikator:"), QString()},
        {"only a tax number", profile(QStringLiteral("  "), QStringLiteral("1234567890")),
         QStringLiteral("NIP 1234567890"),
         QStringLiteral("Dokument sporządzony elektronicznie. Identyfikator:"),
         QStringLiteral("  ")},
        {"name and a footer note",
         profile(QStringLiteral(" Auto Serwis "), QString(), QStringLiteral("  Dziękujemy  ")),
         QStringLiteral("Auto Serwis"), QStringLiteral("Dziękujemy Identyfikator:"),
         QStringLiteral(" Auto Serwis ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolPdfData data = sample();
        data.companyProfile = c.profile;
        const PdfReadBack pdf(build(data));
        const QString page = pdf.text(0);
        // The header must be followed at once by the title, so a further header line or a label
        // without its value would fail here.
        EXPECT_TRUE(page.startsWith(c.header.isEmpty() ? QStringLiteral("PROTOKÓŁ")
                                                       : c.header + QStringLiteral(" PROTOKÓŁ")))
            << page.toStdString();
        // The page number stands beside the note.
        const QString footer = QString(page).remove(QStringLiteral("Strona 1 z 1 "));
        EXPECT_TRUE(footer.contains(c.footerNote + QLatin1Char(' ') + kProtocolId))
            << page.toStdString();
        EXPECT_EQ(pdf.info(QStringLiteral("Author")), c.author);
    }
}

// Captions stand three to a row, so 27 photos make nine rows, enough to reach a third page. That
// gives the test a first, a middle and a last page.
TEST_F(ProtocolPdf, EveryPageHasItsNumberInTheFooterAndLaterPagesTheRunningHeader)
{
    ProtocolPdfData data = sample();
    // Missing photo files: cheap rows of placeholders that push the body on.
    for (int i = 0; i < 27; ++i) {
        data.photos.push_back(
            photo(photoId(i), files_.filePath(QStringLiteral("none.jpg")), PhotoAngle::other));
    }
    const PdfReadBack pdf(build(data));
    // The loop below reads exactly three pages and expects "z 3" in each footer, so another count
    // ends the test here.
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const QSizeF size = pdf.pageSize(page);
        const QString bottom = pdf.text(page, QRectF(0, size.height() - 80, size.width(), 80));
        EXPECT_TRUE(showsText(bottom, QStringLiteral("Strona %1 z 3").arg(page + 1)))
            << bottom.toStdString();
        // The strip ends at 45 pt, above the body. On later pages it is compared whole, which
        // proves that nothing but the running header stands there.
        const QString top = pdf.text(page, QRectF(0, 0, size.width(), 45));
        if (page == 0) {
            EXPECT_TRUE(top.startsWith(QStringLiteral("Auto Serwis Nowak"))) << top.toStdString();
        } else {
            EXPECT_EQ(top, QStringLiteral("WYD/2026/0001-0A1B2C3D · WX 12345 · Jan Kowalski"));
        }
    }
}

// Each case edits fresh values, builds one document and looks for text that must and must not
// appear. Mileage, fuel and the agreed return keep their rows when empty, with a dash or
// "nieustalony"; rows such as VIN or phone and the notes sections disappear.
TEST_F(ProtocolPdf, SectionsAndRowsAppearOnlyWithTheirValues)
{
    using Edit = std::function<void(ProtocolPdfData&, welmora::store::ProtocolsCompanion&)>;
    struct Case {
        const char* name;
        // An edit gets the data and the protocol's values separately, because the record in
        // data.protocol is made from the values after the edit has run.
        Edit edit;
        QStringList shown;
        QStringList absent;
    };
    const auto noop = [](ProtocolPdfData&, welmora::store::ProtocolsCompanion&) {
    };
    const Case cases[] = {
        {"a bare handover",
         noop,
         {QStringLiteral("KLIENT POJAZD ZASTĘPCZY Imię i nazwisko Jan Kowalski"),
          QStringLiteral("Marka i model Skoda Octavia"), QStringLiteral("Przebieg —"),
          QStringLiteral("Poziom paliwa —"), QStringLiteral("Umówiony zwrot nieustalony"),
          QStringLiteral("Podpis wydającego"), QStringLiteral("Podpis klienta")},
         {QStringLiteral("Telefon"), QStringLiteral("E-mail"), QStringLiteral("VIN"),
          QStringLiteral("Rok produkcji"), QStringLiteral("WYPOSAŻENIE"),
          QStringLiteral("USZKODZENIA I UWAGI"), QStringLiteral("SCHEMAT USZKODZEŃ"),
          QStringLiteral("DOKUMENTACJA FOTOGRAFICZNA"), QStringLiteral("PORÓWNANIE")}},
        {"notes of only spaces",
         [](ProtocolPdfData&, welmora::store::ProtocolsCompanion& p) {
             // Spaces and line breaks alone count as no note, so not even the section's label is
             // printed.
             p.setEquipmentNotes(QStringLiteral("   ")).setDamageNotes(QStringLiteral(" \n "));
         },
         {},
         {QStringLiteral("WYPOSAŻENIE"), QStringLiteral("USZKODZENIA I UWAGI")}},
        {"notes, state and a return",
         [](ProtocolPdfData&, welmora::store::ProtocolsCompanion& p) {
             // The notes are trimmed, the mileage is printed without digit grouping, and the date
             // is written out with the Polish month name.
             p.setKind(ProtocolKind::return_)
                 .setEquipmentNotes(QStringLiteral("  Trójkąt, gaśnica "))
                 .setDamageNotes(QStringLiteral("Rysa na zderzaku"))
                 .setMileageKm(148213)
                 .setFuelLevel(QStringLiteral("3/4"))
                 .setExpectedReturnAt(DateTime::local(2026, 3, 5, 16, 0));
         },
         {QStringLiteral("PROTOKÓŁ ZWROTU POJAZDU ZASTĘPCZEGO"),
          QStringLiteral("WYPOSAŻENIE Trójkąt, gaśnica"),
          QStringLiteral("USZKODZENIA I UWAGI Rysa na zderzaku"), QStringLiteral("148213 km"),
          QStringLiteral("3/4"), QStringLiteral("5 marca 2026")},
         {QStringLiteral("PROTOKÓŁ WYDANIA")}},
        {"a full client and vehicle; a phone of spaces is still shown",
         [](ProtocolPdfData& d, welmora::store::ProtocolsCompanion&) {
             // The phone row depends on the value being set, not on its text: two spaces still
             // print the label, so "Telefon" is followed directly by "E-mail". Notes behave
             // differently, as the case of only spaces shows.
             d.client = welmora::test::recordOf<welmora::store::Client>(
                 welmora::store::ClientsCompanion::insert(kClientId, kCreated, kCreated,
                                                          QStringLiteral("Anna Nowak"))
                     .setPhone(QStringLiteral("  "))
                     .setEmail(QStringLiteral("anna@example.pl"))
                     .setIdDocumentNumber(QStringLiteral("ABC123456")));
             // This record replaces the sample's vehicle and sets no make or model, so that row
             // disappears. The registration is stored in lower case and printed in capitals.
             d.vehicle = welmora::test::recordOf<welmora::store::Vehicle>(
                 welmora::store::VehiclesCompanion::insert(kVehicleId, kCreated, kCreated,
                                                           QStringLiteral("kr 1ab"))
                     .setVin(QStringLiteral("WVWZZZ1JZXW000001"))
                     .setProductionYear(2021));
         },
         {QStringLiteral("Telefon E-mail anna@example.pl"), QStringLiteral("Dokument ABC123456"),
          QStringLiteral("KR 1AB"), QStringLiteral("VIN WVWZZZ1JZXW000001"),
          QStringLiteral("Rok produkcji 2021")},
         {QStringLiteral("Marka i model")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        welmora::store::ProtocolsCompanion values = protocolValues();
        ProtocolPdfData data = sample();
        c.edit(data, values);
        // Overwrites the protocol that came with sample(), so a change an edit makes to
        // data.protocol itself would be lost.
        data.protocol = welmora::test::recordOf<welmora::store::Protocol>(values);
        const QString text = PdfReadBack(build(data)).allText();
        for (const QString& expected : c.shown) {
            EXPECT_TRUE(showsText(text, expected))
                << expected.toStdString() << "\n in: " << text.toStdString();
        }
        for (const QString& unexpected : c.absent) {
            EXPECT_FALSE(showsText(text, unexpected)) << unexpected.toStdString();
        }
    }
}

// Three limits in one document: a long value ends in an ellipsis, a long note ends in a sentence
// saying that the full text is in the database, and an overlong word is broken into pieces. The
// markers at the very end, VINTAIL and TAIL, show that the rest was really cut.
TEST_F(ProtocolPdf, PrintLimitsCutValuesAndNotes)
{
    welmora::store::ProtocolsCompanion values = protocolValues();
    // 500 times five characters make 2500, so TAIL begins after the 2500th character.
    const QString words2500 = QStringLiteral("abcd ").repeated(500);
    values.setEquipmentNotes(words2500 + QStringLiteral("TAIL"))
        .setDamageNotes(QStringLiteral("przed ") + QString(130, QLatin1Char('x')) +
                        QStringLiteral(" po"));
    ProtocolPdfData data = sample(values);
    data.vehicle = welmora::test::recordOf<welmora::store::Vehicle>(
        welmora::store::VehiclesCompanion::insert(kVehicleId, kCreated, kCreated,
                                                  QStringLiteral("WX 1"))
            .setVin(QStringLiteral("ab ").repeated(100) + QStringLiteral("VINTAIL")));
    const QString text = PdfReadBack(build(data)).allText();
    EXPECT_TRUE(showsText(text, QStringLiteral("ab ab …"))) << text.toStdString();
    EXPECT_FALSE(showsText(text, QStringLiteral("VINTAIL")));
    EXPECT_TRUE(showsText(
        text,
        QStringLiteral(
            "abcd abcd [ …tekst obcięty do wydruku — pełna treść jest zapisana w bazie danych]")))
        << text.toStdString();
    // Also covers the vehicle's number, since VINTAIL contains TAIL.
    EXPECT_FALSE(showsText(text, QStringLiteral("TAIL")));
    // The 130 characters print as runs of 60, 61 and 9.
    const PdfReadBack pdf(build(data));
    std::vector<int> runs;
    // The search covers all pages, as the long equipment note may push the damage note past the
    // first one.
    for (int page = 0; page < pdf.pageCount(); ++page) {
        for (const PdfWord& word : pdf.words(page)) {
            // Accepts only words made of nothing but x, so that ordinary text cannot slip into the
            // list.
            if (word.text.startsWith(QLatin1Char('x')) &&
                word.text.count(QLatin1Char('x')) == word.text.size()) {
                runs.push_back(static_cast<int>(word.text.size()));
            }
        }
    }
    // The pieces add up to 130, so breaking the word loses no character.
    EXPECT_EQ(runs, (std::vector<int>{60, 61, 9}));
}

// The damage note has 90 x 25 + 6 = 2256 characters and must print in full: KONIEC, its last word,
// appears on the second page. The equipment note before it uses up room on the first page so that
// the break falls inside the damage note.
TEST_F(ProtocolPdf, ALongNoteContinuesInItsBoxOnTheNextPage)
{
    const welmora::store::ProtocolsCompanion values =
        protocolValues()
            .setEquipmentNotes(QStringLiteral("Gaśnica, trójkąt i apteczka. ").repeated(70))
            .setDamageNotes(QStringLiteral("Rysa na tylnym zderzaku. ").repeated(90) +
                            QStringLiteral("KONIEC"));
    const PdfReadBack pdf(build(sample(values)));
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_TRUE(
        showsText(pdf.text(0), QStringLiteral("USZKODZENIA I UWAGI Rysa na tylnym zderzaku.")));
    const QString second = pdf.text(1);
    // Under the running header the note goes on, without its label again.
    const QRegularExpression continued(QStringLiteral(
        "^WYD/2026/0001-0A1B2C3D · WX 12345 · Jan Kowalski (Rysa|na|tylnym|zderzaku\\.) "));
    EXPECT_TRUE(continued.match(second).hasMatch()) << second.toStdString();
    // The signatures come straight after the end of the note, on the same page.
    EXPECT_TRUE(showsText(second, QStringLiteral("KONIEC Podpis wydającego Podpis klienta")));
    EXPECT_EQ(countShown(pdf.allText(), QStringLiteral("USZKODZENIA I UWAGI")), 1);
}

TEST_F(ProtocolPdf, ContentSignatureInTheFooter)
{
    const ProtocolPdfData data = sample();
    const QString text = PdfReadBack(build(data)).allText();
    // Four groups of four hexadecimal capitals; the full stop after them belongs to the footer's
    // sentence and stays outside the capture.
    const QRegularExpression form(
        QStringLiteral("Sygnatura treści: ([0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4})\\."));
    const auto match = form.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // The footer must print the value that pdfContentSignature gives for the same data, so a
    // signature computed separately can be compared with the paper.
    EXPECT_EQ(match.captured(1), pdfContentSignature(data));
    // The signature follows the content: another mileage, another signature.
    ProtocolPdfData changed = sample(protocolValues().setMileageKm(1));
    EXPECT_NE(pdfContentSignature(changed), pdfContentSignature(data));
}

}  // namespace

namespace {

// Handover values come from issueProtocol and issueMarkers, the return's own from protocol and
// markers. The difference is return minus handover, 12840 - 12500 = +340 km, while the fuel level
// is text and is shown as a pair without a difference.
TEST_F(ProtocolPdf, AReturnStatesTheHandoverValuesBesideItsOwnAndMarksItsMarkersNew)
{
    ProtocolPdfData data = sample(protocolValues(ProtocolKind::return_)
                                      .setMileageKm(12840)
                                      .setFuelLevel(QStringLiteral("1/2")));
    // Has its own id, so the handover and the return are two distinct protocols.
    data.issueProtocol = welmora::test::recordOf<welmora::store::Protocol>(
        protocolValues()
            .setId(QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001"))
            .setMileageKm(12500)
            .setFuelLevel(QStringLiteral("3/4")));
    data.issueMarkers = {marker(QStringLiteral("m1"), DamageView::left, DamageKind::dent, 0.3, 0.5,
                                QStringLiteral("stare wgniecenie"))};
    data.markers = {marker(QStringLiteral("m2"), DamageView::left, DamageKind::scratch, 0.6, 0.4),
                    marker(QStringLiteral("m3"), DamageView::top, DamageKind::chip, 0.5, 0.2,
                           QStringLiteral("odprysk na masce"))};
    const QByteArray pdf = build(data);
    const PdfReadBack read(pdf);
    const QString first = read.text(0);
    EXPECT_TRUE(showsText(first, QStringLiteral("STAN POJAZDU: WYDANIE → ZWROT")))
        << first.toStdString();
    // Each column of the state box read on its own: a value may wrap.
    const QSizeF page = read.pageSize(0);
    const QString leftHalf = read.text(0, QRectF(0, 0, page.width() / 2, page.height()));
    const QString rightHalf =
        read.text(0, QRectF(page.width() / 2, 0, page.width() / 2, page.height()));
    EXPECT_TRUE(showsText(leftHalf, QStringLiteral("Przebieg 12500 km → 12840 km (+340 km)")))
        << leftHalf.toStdString();
    EXPECT_TRUE(showsText(rightHalf, QStringLiteral("Poziom paliwa 3/4 → 1/2")));
    // Counts the return's markers only: two in data.markers, with the old dent from the handover
    // left out.
    EXPECT_TRUE(showsText(leftHalf, QStringLiteral("Nowe uszkodzenia 2 nowe uszkodzenia")));
    // The text list: the handover's marker with its note, the return's two as new.
    const QString all = read.allText();
    EXPECT_TRUE(showsText(all, QStringLiteral("W · Lewa strona — stare wgniecenie")))
        << all.toStdString();
    EXPECT_TRUE(showsText(all, QStringLiteral("R · Lewa strona · nowe")));
    EXPECT_TRUE(showsText(all, QStringLiteral("O · Z góry · nowe — odprysk na masce")));
    // Exactly two, so the handover's marker is listed but not marked as new.
    EXPECT_EQ(countShown(all, QStringLiteral("· nowe")), 2);
    // With this variable set, the first page is also saved as a picture for viewing. The test's
    // result does not depend on it.
    if (const char* shots = std::getenv("WELMORA_SCREENSHOT_DIR")) {
        read.render(0, 110).save(
            QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("pdf-return.png")));
    }

    // Without a difference the values still stand side by side.
    ProtocolPdfData same = data;
    same.protocol =
        welmora::test::recordOf<welmora::store::Protocol>(protocolValues(ProtocolKind::return_)
                                                              .setMileageKm(12500)
                                                              .setFuelLevel(QStringLiteral("3/4")));
    // With no markers of its own the return reports "brak", although the handover's dent is still
    // in the data.
    same.markers.clear();
    const PdfReadBack sameRead(build(same));
    // Uses the page size read from the first document, which fits because both are printed in the
    // same format.
    const QString sameLeft = sameRead.text(0, QRectF(0, 0, page.width() / 2, page.height()));
    const QString sameRight =
        sameRead.text(0, QRectF(page.width() / 2, 0, page.width() / 2, page.height()));
    // Equal values give "(bez zmian)" in place of a difference of +0 km, and the fuel level, which
    // shows no remark when it changes, gets the same words.
    EXPECT_TRUE(showsText(sameLeft, QStringLiteral("Przebieg 12500 km → 12500 km (bez zmian)")))
        << sameLeft.toStdString();
    EXPECT_TRUE(showsText(sameRight, QStringLiteral("Poziom paliwa 3/4 → 3/4 (bez zmian)")));
    EXPECT_TRUE(showsText(sameLeft, QStringLiteral("Nowe uszkodzenia brak")));
}

}  // namespace
