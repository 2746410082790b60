/*
 * Checks the wording shown around the closing of a protocol and the export of a signature to PNG.
 * The text functions take counts, records or optional values and give back finished Polish
 * strings, so expected results are written out in full, including plural forms and cases with no
 * value. Protocols, markers and photos come from the PDF sample helpers, with just the fields
 * under test varied. The signature tests decode the exported bytes again and examine size,
 * transparency and single pixels.
 */
#include "protocols/core/ClosingTexts.h"
#include "protocols/core/PhotoAngles.h"
#include "protocols/core/SignatureImage.h"
#include "support/ProtocolPdfFixture.h"
#include "views/widgets/TextHelpers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace welmora;
using namespace welmora::protocols;
using store::DamageKind;
using store::DamageView;
using store::PhotoAngle;

namespace {

// Starts from the sample values for the kind and sets mileage and fuel only where given. nullopt
// leaves the sample as it is, so the comparison cases, which use it for "not recorded", need
// samples that carry neither value.
store::Protocol protocolWith(store::ProtocolKind kind, std::optional<qint64> mileage,
                             std::optional<QString> fuel)
{
    auto values = test::pdfsamples::protocolValues(kind);
    if (mileage) {
        values.setMileageKm(*mileage);
    }
    if (fuel) {
        values.setFuelLevel(*fuel);
    }
    return test::recordOf<store::Protocol>(values);
}

}  // namespace

TEST(ClosingTexts, TheDamageCountOfTheSummary)
{
    // Zero has a wording of its own without a number; 1 and 3 share one form, and 7 takes the
    // other.
    EXPECT_EQ(damageCountText(0), QStringLiteral("Brak zaznaczonych"));
    EXPECT_EQ(damageCountText(1), QStringLiteral("1 zaznaczone"));
    EXPECT_EQ(damageCountText(3), QStringLiteral("3 zaznaczone"));
    EXPECT_EQ(damageCountText(7), QStringLiteral("7 zaznaczonych"));
}

TEST(ClosingTexts, AReturnIsComparedWithItsHandover)
{
    using store::ProtocolKind;
    // differs is checked apart from the lines because a return can differ without a line to show,
    // as with a new marker or with fuel recorded only at the handover.
    struct Case {
        const char* name;
        std::optional<qint64> issueMileage, returnMileage;
        std::optional<QString> issueFuel, returnFuel;
        int markers;
        bool differs;
        std::optional<QString> mileageLine, fuelLine;
    };
    // The difference is return minus handover, with the sign written in both directions: 12740 -
    // 12500 = +240 and 12400 - 12500 = -100.
    const QString m1 = QStringLiteral("Przebieg: 12500 km → 12740 km (+240 km)");
    const QString m2 = QStringLiteral("Przebieg: 12500 km → 12400 km (-100 km)");
    const QString f1 = QStringLiteral("Paliwo przy wydaniu: 3/4  →  przy zwrocie: 1/2");
    const QString f2 = QStringLiteral("Paliwo przy wydaniu: 3/4  →  przy zwrocie: 3/4 ");
    // Empty braces stand for a value not recorded or a line not expected. The two fields follow
    // different rules: mileage known on one side only is no difference, while fuel known only at
    // the handover is one. Fuel is compared as exact text, so "3/4" and "3/4 " differ.
    const std::vector<Case> cases{
        {"all equal", 12500, 12500, QStringLiteral("3/4"), QStringLiteral("3/4"), 0, false, {}, {}},
        {"more km", 12500, 12740, QStringLiteral("3/4"), QStringLiteral("3/4"), 0, true, m1, {}},
        {"fewer km", 12500, 12400, {}, {}, 0, true, m2, {}},
        {"no mileage on one side", {}, 12740, {}, {}, 0, false, {}, {}},
        {"other fuel", 12500, 12500, QStringLiteral("3/4"), QStringLiteral("1/2"), 0, true, {}, f1},
        {"a trailing space differs",
         {},
         {},
         QStringLiteral("3/4"),
         QStringLiteral("3/4 "),
         0,
         true,
         {},
         f2},
        {"fuel only at the handover", {}, {}, QStringLiteral("3/4"), {}, 0, true, {}, {}},
        {"a new marker", {}, {}, {}, {}, 1, true, {}, {}},
    };
    for (const Case& c : cases) {
        const store::Protocol issue =
            protocolWith(ProtocolKind::issue, c.issueMileage, c.issueFuel);
        const store::Protocol ret =
            protocolWith(ProtocolKind::return_, c.returnMileage, c.returnFuel);
        std::vector<store::DamageMarker> markers;
        for (int i = 0; i < c.markers; ++i) {
            markers.push_back(test::pdfsamples::marker(
                QStringLiteral("m%1").arg(i), DamageView::left, DamageKind::scratch, 0.5, 0.5));
        }
        // The return comes first and the handover second; swapped, a gain of 240 km would read as
        // a loss.
        const ReturnComparison result = compareWithHandover(ret, issue, markers);
        EXPECT_EQ(result.differs, c.differs) << c.name;
        EXPECT_EQ(result.mileageLine, c.mileageLine) << c.name;
        EXPECT_EQ(result.fuelLine, c.fuelLine) << c.name;
    }
}

TEST(ClosingTexts, TheMarkerLinesOfTheComparison)
{
    const store::Protocol issue = protocolWith(store::ProtocolKind::issue, {}, {});
    const store::Protocol ret = protocolWith(store::ProtocolKind::return_, {}, {});
    EXPECT_EQ(compareWithHandover(ret, issue, {}).markersHeading,
              QStringLiteral("Brak nowych uszkodzeń na schemacie."));
    // A marker's note follows in brackets after the kind of damage. The markers of the next
    // comparison have no note, and their lines end without brackets.
    const auto one = compareWithHandover(
        ret, issue,
        {test::pdfsamples::marker(QStringLiteral("a"), DamageView::left, DamageKind::scratch, 0.2,
                                  0.3, QStringLiteral("przy klamce"))});
    EXPECT_EQ(one.markersHeading, QStringLiteral("Nowe uszkodzenie: 1"));
    EXPECT_EQ(one.markerLines, QStringList{QStringLiteral("•  Lewa strona — Rysa (przy klamce)")});
    const auto two =
        compareWithHandover(ret, issue,
                            {test::pdfsamples::marker(QStringLiteral("a"), DamageView::rear,
                                                      DamageKind::chip, 0.2, 0.3),
                             test::pdfsamples::marker(QStringLiteral("b"), DamageView::top,
                                                      DamageKind::dent, 0.2, 0.3)});
    // The heading changes from singular to plural between one and two markers, and the lines keep
    // the order in which the markers were passed.
    EXPECT_EQ(two.markersHeading, QStringLiteral("Nowe uszkodzenia: 2"));
    EXPECT_EQ(two.markerLines, (QStringList{QStringLiteral("•  Tył — Odprysk lakieru"),
                                            QStringLiteral("•  Z góry — Wgniecenie")}));
}

TEST(ClosingTexts, ThePhotoLineTakesThePolishPlural)
{
    // Without a known count the line leaves out the brackets altogether, whereas a count of 0 is
    // printed.
    EXPECT_EQ(securedPhotoLine(std::nullopt), QStringLiteral("Dokumentacja fotograficzna dodana"));
    // Polish has three forms: one for exactly 1, one for numbers ending in 2 to 4, and one for the
    // rest. The numbers 12 to 14 belong to the rest although they end in 2 to 4, so 12 and 22 take
    // different forms, and 21 does not follow 1.
    const std::vector<std::pair<int, const char*>> cases{
        {0, "zdjęć"},  {1, "zdjęcie"}, {2, "zdjęcia"}, {3, "zdjęcia"}, {4, "zdjęcia"}, {5, "zdjęć"},
        {12, "zdjęć"}, {13, "zdjęć"},  {14, "zdjęć"},  {21, "zdjęć"},  {22, "zdjęcia"}};
    for (const auto& [count, noun] : cases) {
        EXPECT_EQ(securedPhotoLine(count), QStringLiteral("Dokumentacja fotograficzna dodana (") +
                                               QString::number(count) + QLatin1Char(' ') +
                                               QString::fromUtf8(noun) + QLatin1Char(')'))
            << count;
    }
}

TEST(ClosingTexts, TheMarkerLineCountsOnlyOnceLoaded)
{
    const QString none = QStringLiteral("Mapa pojazdu bez nowych uszkodzeń");
    // A count not loaded yet reads the same as zero here, unlike in the photo line.
    EXPECT_EQ(securedMarkerLine(std::nullopt), none);
    EXPECT_EQ(securedMarkerLine(0), none);
    EXPECT_EQ(securedMarkerLine(3), QStringLiteral("Uszkodzenia oznaczone na mapie (3)"));
}

TEST(ClosingTexts, CompletenessCountsDistinctRecommendedAngles)
{
    using test::pdfsamples::photo;
    std::vector<store::Photo> photos;
    EXPECT_EQ(coveredRecommendedAngles(photos), 0);
    // The argument is the number of angles covered, not the number missing, so 0 gives 10 of 10
    // missing.
    EXPECT_EQ(shotCompletenessText(0),
              QStringLiteral("Brakuje 10 z 10 wymaganych ujęć — pojazd nadal udokumentowany "
                             "dodatkowymi zdjęciami, jeśli je dodano."));
    // Nine angles, one of them twice, and detail photos.
    for (int i = 0; i < 9; ++i) {
        photos.push_back(photo(QStringLiteral("p%1").arg(i), QStringLiteral("/x.jpg"),
                               protocols::kRecommendedAngles[static_cast<size_t>(i)]));
    }
    // Front is already among the nine, so a second photo of it adds nothing, and "other" is not a
    // recommended angle. Twelve photos therefore still cover nine angles, and the odometer is the
    // one that completes the ten.
    photos.push_back(photo(QStringLiteral("again"), QStringLiteral("/x.jpg"), PhotoAngle::front));
    photos.push_back(photo(QStringLiteral("detail"), QStringLiteral("/x.jpg"), PhotoAngle::other));
    photos.push_back(photo(QStringLiteral("detail2"), QStringLiteral("/x.jpg"), PhotoAngle::other));
    EXPECT_EQ(coveredRecommendedAngles(photos), 9);
    EXPECT_TRUE(shotCompletenessText(9).startsWith(QStringLiteral("Brakuje 1 z 10 ")));
    photos.push_back(photo(QStringLiteral("last"), QStringLiteral("/x.jpg"), PhotoAngle::odometer));
    EXPECT_EQ(coveredRecommendedAngles(photos), 10);
    EXPECT_EQ(shotCompletenessText(10), QStringLiteral("Komplet wymaganych ujęć (10/10)."));
}

TEST(ClosingTexts, AnAuditEventLineShowsDetailsOnlyWhenThereAreAny)
{
    using store::AuditAction;
    EXPECT_EQ(views::auditEventLine(AuditAction::created, QStringLiteral("wydanie")),
              QStringLiteral("Utworzono — wydanie"));
    EXPECT_EQ(views::auditEventLine(AuditAction::finalized, std::nullopt),
              QStringLiteral("Zamknięto protokół"));
    // A null string counts as no details, just like nullopt, so no dash is left hanging at the end
    // of the line.
    EXPECT_EQ(views::auditEventLine(AuditAction::signed_, QString()),
              QStringLiteral("Złożono podpis"));
}

namespace {

// Naming the format makes the decoding fail for bytes that are some other kind of image. The
// expectation does not stop the test; the caller then goes on with a null image.
QImage decoded(const QByteArray& png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

// Counts each pixel that is not fully transparent, so the soft edges of a stroke are included.
int inkedPixels(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return inked;
}

}  // namespace

TEST(SignatureImage, AnEmptyPadExportsNothing)
{
    // A pad is empty when no stroke has a point: no strokes at all and strokes without points must
    // give the same result.
    EXPECT_FALSE(exportSignaturePng({}).has_value());
    EXPECT_FALSE(exportSignaturePng({{}, {}}).has_value());
    EXPECT_FALSE(hasSignaturePoints({{}}));
}

TEST(SignatureImage, TheImageIsCroppedToTheStrokesWidenedByThePenOnATransparentGround)
{
    const SignatureStrokes strokes{{QPointF(50, 40), QPointF(150, 90)}, {QPointF(60, 120)}};
    // The points span x 50 to 150 and y 40 to 120, the lone dot setting the lower edge. Each side
    // is widened by 2.4, which gives 47.6 to 152.4 and 37.6 to 122.4.
    EXPECT_EQ(signatureBounds(strokes), QRectF(QPointF(47.6, 37.6), QPointF(152.4, 122.4)));
    const std::optional<QByteArray> png = exportSignaturePng(strokes);
    ASSERT_TRUE(png);
    const QImage image = decoded(*png);
    // The bounds measure 104.8 x 84.8, rounded up to whole pixels so that no edge of a stroke is
    // cut off.
    EXPECT_EQ(image.size(), QSize(105, 85));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    // The line from (50, 40) to (150, 90) passes (100, 65): opaque black there.
    const QRgb onLine = image.pixel(qRound(100 - 47.6), qRound(65 - 37.6));
    // Image positions are pad positions less the top left corner of the bounds: 100 - 47.6 = 52.4
    // and 65 - 37.6 = 27.4, so pixel (52, 27) is read.
    EXPECT_EQ(qAlpha(onLine), 255);
    EXPECT_EQ(qRed(onLine), 0);
    EXPECT_GT(inkedPixels(image), 100);
}

// A click may arrive as one point or as several equal ones. Neither has any length to draw along,
// yet both must leave a visible mark of the same size.
TEST(SignatureImage, ASingleClickIsADotAsWideAsThePen)
{
    for (const SignatureStrokes& strokes :
         {SignatureStrokes{{QPointF(10, 10)}},
          SignatureStrokes{{QPointF(10, 10), QPointF(10, 10), QPointF(10, 10)}}}) {
        const std::optional<QByteArray> png = exportSignaturePng(strokes);
        ASSERT_TRUE(png);
        const QImage image = decoded(*png);
        // A single point widened by 2.4 on each side measures 4.8 x 4.8, rounded up to 5 x 5.
        EXPECT_EQ(image.size(), QSize(5, 5));
        const QRgb centre = image.pixel(2, 2);
        // The dot's centre lies at 10 - 7.6 = 2.4, inside pixel (2, 2). Limits are used instead of
        // exact values, because smoothing can soften the colour of so small a mark.
        EXPECT_GT(qAlpha(centre), 200);
        EXPECT_LT(qRed(centre), 40);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}
