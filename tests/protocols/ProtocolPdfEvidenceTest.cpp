/*
 * Checks the pictorial side of a protocol PDF: the damage diagram with its pins, legend and list,
 * the photo grid, the comparison of handover and return, and the decoding and sizing of pictures.
 * The document tests take sample() data, change the markers, photos or drawings they are about,
 * pass it to the fixture's build() and read the bytes back through PdfReadBack. Their checks rest
 * on the printed Polish text, on word boxes in points with y growing downwards, and in one case on
 * a rendered pixel. The remaining tests call the decoding, sizing and drawing-loading functions
 * directly, without building a document.
 */
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/pdf/PdfResources.h"
#include "support/PdfReadBack.h"
#include "support/ProtocolPdfFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <cmath>

using namespace welmora::protocols;
using namespace welmora::test::pdfsamples;
using welmora::store::DamageKind;
using welmora::store::DamageMarker;
using welmora::store::DamageView;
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

using ProtocolPdfEvidence = welmora::test::ProtocolPdfFixture;

// Gives nullopt for a word the page lacks, so the caller can assert that it is there before
// reading its box.
std::optional<PdfWord> firstWord(const std::vector<PdfWord>& words)
{
    if (words.empty()) {
        return std::nullopt;
    }
    return words.front();
}

// The pins sit at 0.25 and 0.75 of the drawing's width, half a width apart, so a gap of 39 pt
// means a top drawing fitted to 78 pt. Measuring letter to letter keeps the test independent of
// where the drawing stands on the page.
TEST_F(ProtocolPdfEvidence, PinsLieOnTheFittedTopDrawing)
{
    ProtocolPdfData data = sample();
    data.markers = {marker(QStringLiteral("m1"), DamageView::top, DamageKind::scratch, 0.25, 0.5),
                    marker(QStringLiteral("m2"), DamageView::top, DamageKind::dent, 0.75, 0.5)};
    const PdfReadBack pdf(build(data));
    // The pin letters: the topmost "R" and "W" on one line (the legend below
    // has the same two letters).
    double r = 0;
    double w = 0;
    // Larger than any position on a page, so the first matching pair is taken. Without a pair r
    // and w both stay 0 and the gap check fails with 0 against 39.
    double top = 1e9;
    for (const PdfWord& a : pdf.wordsEqualTo(0, QStringLiteral("R"))) {
        for (const PdfWord& b : pdf.wordsEqualTo(0, QStringLiteral("W"))) {
            if (std::abs(a.box.center().y() - b.box.center().y()) < 0.5 && a.box.top() < top) {
                top = a.box.top();
                r = a.box.center().x();
                w = b.box.center().x();
            }
        }
    }
    EXPECT_NEAR(w - r, 39, 0.5);
    const QString text = pdf.allText();
    EXPECT_TRUE(showsText(text, QStringLiteral("SCHEMAT USZKODZEŃ")));
    EXPECT_TRUE(showsText(text, QStringLiteral("Z góry")));
    EXPECT_TRUE(showsText(text, QStringLiteral("R — Rysa   ·   W — Wgniecenie").simplified()));
    // A handover has no earlier state to tell apart, so the legend of origins is absent; the
    // return in the next test prints it.
    EXPECT_FALSE(showsText(text, QStringLiteral("stan przy wydaniu")));
}

// Views are drawn for the markers of both protocols: rear comes from the handover, right and left
// from the return, and the top view has no marker and is left out. Left stands before right
// although the right marker comes first in the data, and rear opens the next row in the left
// column.
TEST_F(ProtocolPdfEvidence, DrawnViewsAndTheirArrangement)
{
    ProtocolPdfData data = sample(protocolValues(ProtocolKind::return_));
    data.issueMarkers = {marker(QStringLiteral("i1"), DamageView::rear, DamageKind::crack, 0.5, 0.5,
                                QStringLiteral("pęknięta lampa"))};
    data.markers = {marker(QStringLiteral("m1"), DamageView::right, DamageKind::chip, 0.2, 0.6),
                    marker(QStringLiteral("m2"), DamageView::left, DamageKind::dent, 0.5, 0.5,
                           QStringLiteral("drzwi"))};
    const PdfReadBack pdf(build(data));
    const QString text = pdf.allText();
    EXPECT_FALSE(showsText(text, QStringLiteral("Z góry")));
    const auto left = firstWord(pdf.wordsEqualTo(0, QStringLiteral("Lewa")));
    const auto right = firstWord(pdf.wordsEqualTo(0, QStringLiteral("Prawa")));
    const auto rear = firstWord(pdf.wordsEqualTo(0, QStringLiteral("Tył")));
    // The checks below dereference all three captions, so a missing one has to end the test here.
    ASSERT_TRUE(left && right && rear);
    EXPECT_NEAR(left->box.top(), right->box.top(), 0.5);
    EXPECT_LT(left->box.left(), right->box.left());
    EXPECT_GT(rear->box.top(), left->box.top() + 60);
    EXPECT_NEAR(rear->box.left(), left->box.left(), 0.5);
    // The legend of origins on a return; kinds in declaration order; notes of
    // the handover's markers first, then every marker of the return, marked new.
    EXPECT_TRUE(showsText(text, QStringLiteral("stan przy wydaniu zaznaczone przy zwrocie")));
    // The data holds the kinds as P, then O, then W, so this order cannot come from the order of
    // the markers.
    EXPECT_TRUE(
        showsText(text, QStringLiteral("W — Wgniecenie · O — Odprysk lakieru · P — Pęknięcie")))
        << text.toStdString();
    // Unlike the drawings, the list keeps the order of the data: the right side's marker is
    // printed before the left side's.
    EXPECT_TRUE(
        showsText(text, QStringLiteral("P · Tył — pęknięta lampa O · Prawa strona · nowe W · "
                                       "Lewa strona · nowe — drzwi")))
        << text.toStdString();
}

TEST_F(ProtocolPdfEvidence, PlateOnTheFrontDrawingOnlyWithARegistrationNumber)
{
    for (const QString& registration : {QStringLiteral("WX 12345"), QStringLiteral("   ")}) {
        SCOPED_TRACE(registration.toStdString());
        ProtocolPdfData data = sample();
        data.vehicle = vehicle(registration);
        // A marker on the front view brings the front drawing, and with it the plate, into the
        // document.
        data.markers = {
            marker(QStringLiteral("m1"), DamageView::front, DamageKind::other, 0.2, 0.3)};
        const PdfReadBack pdf(build(data));
        // The parties' badge always has its band; the drawing's plate only with a number.
        const size_t bands = pdf.wordsEqualTo(0, QStringLiteral("PL")).size();
        // Three spaces trim to nothing and count as no number, which leaves one band; "WX 12345"
        // gives two.
        EXPECT_EQ(bands, registration.trimmed().isEmpty() ? 1u : 2u);
    }
}

// A marker alone does not open the section: with the map of drawings emptied, even its heading is
// left out.
TEST_F(ProtocolPdfEvidence, NoDiagramSectionWithoutMarkersOrDrawings)
{
    ProtocolPdfData withoutDrawings = sample();
    withoutDrawings.markers = {
        marker(QStringLiteral("m1"), DamageView::top, DamageKind::dent, 0.5, 0.5)};
    withoutDrawings.diagramImages.clear();
    EXPECT_FALSE(PdfReadBack(build(withoutDrawings)).allText().contains(QStringLiteral("SCHEMAT")));
}

// The same broken rear drawing is harmless while only the top view has a marker and fatal once a
// marker needs it. A broken drawing fails the build, whereas a broken photo gets a placeholder, as
// the photo grid test shows.
TEST_F(ProtocolPdfEvidence, AnUndecodableDrawingFailsTheBuildOnlyWhenDrawn)
{
    ProtocolPdfData data = sample();
    data.diagramImages[DamageView::rear] = QByteArray("not a picture");
    data.markers = {marker(QStringLiteral("m1"), DamageView::top, DamageKind::dent, 0.5, 0.5)};
    EXPECT_TRUE(PdfReadBack(build(data)).isValid());
    data.markers.push_back(
        marker(QStringLiteral("m2"), DamageView::rear, DamageKind::dent, 0.5, 0.5));
    EXPECT_THROW(build(data), std::exception);
}

TEST_F(ProtocolPdfEvidence, PhotoGridCaptionsNotesAndTheIntegrityWarning)
{
    ProtocolPdfData data = sample();
    const QString red = picture(QStringLiteral("red.jpg"));
    QFile junk(QDir(photosFolder()).filePath(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture here");
    // Closed before the build, so that the buffered bytes are on disk when the file is read.
    junk.close();
    const PhotoAngle angles[] = {PhotoAngle::front,    PhotoAngle::frontLeft, PhotoAngle::left,
                                 PhotoAngle::rearLeft, PhotoAngle::rear,      PhotoAngle::odometer,
                                 PhotoAngle::other};
    // Indexes count from 0 and captions from 1: i = 1 is the imported photo "2.", i = 4 the absent
    // file "5." and i = 5 the undecodable file "6.".
    for (int i = 0; i < 7; ++i) {
        QString path = red;
        if (i == 4) {
            path = QDir(photosFolder()).filePath(QStringLiteral("deleted.jpg"));
        } else if (i == 5) {
            path = junk.fileName();
        }
        data.photos.push_back(photo(photoId(i), path, angles[i],
                                    i == 1 ? PhotoSource::imported : PhotoSource::camera));
    }
    // The verdicts are handed in by photo id. Photo 3 uses the same red file as its neighbours and
    // still gets the mismatch note, so the note follows the verdict and not the file.
    data.photoIntegrity.set(photoId(2), PhotoIntegrity::changed);
    data.photoIntegrity.set(photoId(4), PhotoIntegrity::missing);
    const QByteArray bytes = build(data);
    const PdfReadBack pdf(bytes);
    const QString text = pdf.allText();
    EXPECT_TRUE(showsText(text, QStringLiteral("DOKUMENTACJA FOTOGRAFICZNA (7)")));
    // Each note under its own photo's caption.
    auto leftOf = [&pdf](const QString& word) {
        const std::vector<PdfWord> words = pdf.wordsEqualTo(0, word);
        return words.empty() ? -1.0 : words.front().box.left();
    };
    EXPECT_EQ(countShown(text, QStringLiteral("ZAIMPORTOWANE Z PLIKU (nie zrobione aparatem)")), 1);
    EXPECT_NEAR(leftOf(QStringLiteral("ZAIMPORTOWANE")), leftOf(QStringLiteral("2.")), 0.5);
    EXPECT_EQ(
        countShown(text, QStringLiteral("SUMA KONTROLNA NIEZGODNA — plik zmieniony od importu")),
        1);
    EXPECT_NEAR(leftOf(QStringLiteral("SUMA")), leftOf(QStringLiteral("3.")), 0.5);
    EXPECT_TRUE(showsText(text, QStringLiteral("1. Przód")));
    EXPECT_TRUE(showsText(text, QStringLiteral("7. Inne")));
    EXPECT_EQ(countShown(text, QStringLiteral("Brak pliku zdjęcia")), 1);
    EXPECT_EQ(countShown(text, QStringLiteral("Zdjęcie uszkodzone — nie można go")), 1);
    // One changed and one missing photo make up the two counts. The junk file has no verdict set
    // here and is not counted, though it does get its own placeholder.
    EXPECT_TRUE(showsText(
        text, QStringLiteral(
                  "UWAGA: dokumentacja fotograficzna nie jest kompletna 1 plik został zmieniony od "
                  "importu, 1 pliku nie ma na dysku. Przy zamykaniu")));

    // Rows of three, three and one.
    std::vector<double> rows;
    for (int n = 1; n <= 7; ++n) {
        bool found = false;
        for (int page = 0; page < pdf.pageCount() && !found; ++page) {
            for (const PdfWord& word :
                 pdf.wordsEqualTo(page, QString::number(n) + QLatin1Char('.'))) {
                // Adding 1000 per page puts rows of different pages on one scale, as an A4 page is
                // about 842 pt high: a top of 100 on the second page becomes 1100 and sorts below
                // everything on the first.
                rows.push_back(page * 1000 + word.box.top());
                found = true;
                break;
            }
        }
        // Each number must add exactly one entry, or the fixed indexes below would point at other
        // photos.
        ASSERT_TRUE(found) << n;
    }
    EXPECT_DOUBLE_EQ(rows[0], rows[2]);
    EXPECT_DOUBLE_EQ(rows[3], rows[5]);
    EXPECT_GT(rows[3], rows[0]);
    EXPECT_GT(rows[6], rows[3]);

    // The pictures are in the document: the first cell's frame is red.
    const std::vector<PdfWord> first = pdf.wordsEqualTo(0, QStringLiteral("1."));
    ASSERT_FALSE(first.empty());
    // At 72 dpi one pixel is one point, so word boxes serve directly as pixel coordinates. The
    // caption stands under its picture, hence the sample 50 above it.
    const QImage page = pdf.render(0, 72);
    const QColor inFrame = page.pixelColor(static_cast<int>(first.front().box.left() + 20),
                                           static_cast<int>(first.front().box.top() - 50));
    // JPEG does not keep colours exact, so the check uses bounds; white paper would fail on green,
    // being 255.
    EXPECT_GT(inFrame.red(), 200);
    EXPECT_LT(inFrame.green(), 60);
}

// Front pairs i1 with r1, and left has a handover photo only. The second front photo i4 and the
// "other" photo i3 take no part in the comparison and go to the grid after it, in their order in
// the data.
TEST_F(ProtocolPdfEvidence, ReturnComparesTheFirstPhotoOfEachAngle)
{
    ProtocolPdfData data = sample(protocolValues(ProtocolKind::return_));
    const QString blue = picture(QStringLiteral("blue.jpg"), {64, 48}, Qt::blue);
    data.issuePhotos = {photo(QStringLiteral("i1"), blue, PhotoAngle::front),
                        photo(QStringLiteral("i2"), blue, PhotoAngle::left),
                        photo(QStringLiteral("i3"), blue, PhotoAngle::other),
                        photo(QStringLiteral("i4"), blue, PhotoAngle::front)};
    data.photos = {photo(QStringLiteral("r1"), blue, PhotoAngle::front),
                   photo(QStringLiteral("r2"), blue, PhotoAngle::interior)};
    const QString text = PdfReadBack(build(data)).allText();
    EXPECT_TRUE(showsText(text, QStringLiteral("PORÓWNANIE WYDANIE ↔ ZWROT")));
    EXPECT_TRUE(showsText(text, QStringLiteral("Wydanie — Przód")));
    EXPECT_TRUE(showsText(text, QStringLiteral("Zwrot — Przód")));
    EXPECT_TRUE(showsText(text, QStringLiteral("Wydanie — Lewy bok")));
    // Just the left side counts as not photographed again. The "other" photo has no counterpart
    // either, yet gets no such note.
    EXPECT_EQ(countShown(text, QStringLiteral("Nie sfotografowano ponownie")), 1);
    // The interior has no handover photo, so no row; the rest of the
    // handover's photos follow in a grid numbered from 1.
    EXPECT_FALSE(showsText(text, QStringLiteral("Wydanie — Wnętrze")));
    EXPECT_TRUE(showsText(text, QStringLiteral("1. Inne")));
    EXPECT_TRUE(showsText(text, QStringLiteral("2. Przód")));
}

TEST_F(ProtocolPdfEvidence, PhotosAreEmbeddedDownscaledAndUpright)
{
    ProtocolPdfData data = sample();
    data.photos = {
        photo(photoId(1), picture(QStringLiteral("big.jpg"), {2400, 1800}), PhotoAngle::front)};
    const std::vector<QSize> images = welmora::test::pdfImageSizes(build(data));
    // A grid cell of 169 x 108 pt at 300 dpi takes 704.2 x 450 px.
    EXPECT_NE(std::find(images.begin(), images.end(), QSize(705, 529)), images.end());

    // A picture stored sideways with an orientation tag comes out upright.
    QImage sideways(400, 200, QImage::Format_RGB32);
    sideways.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(sideways));
    // The second argument bounds the longer side: upright the picture is 200 x 400, so it shrinks
    // by four to 50 x 100. Ignoring the tag would give 100 x 50.
    const std::optional<QImage> upright = decodePdfImage(jpeg, 100);
    ASSERT_TRUE(upright.has_value());
    EXPECT_EQ(upright->size(), QSize(50, 100));
    // Undecodable and empty bytes give an empty optional instead of an exception, which leaves the
    // reaction to the caller.
    EXPECT_FALSE(decodePdfImage(QByteArray("junk")).has_value());
    EXPECT_FALSE(decodePdfImage(QByteArray()).has_value());

    // A photo for a frame of 24 x 24 pt (100 x 100 px at 300 dpi) is sized
    // upright: the stored 400 x 200 shows as 200 x 400 and covers it at 100 x 200.
    const std::optional<QImage> framed = decodePdfPhoto(jpeg, QSizeF(24, 24));
    ASSERT_TRUE(framed.has_value());
    EXPECT_EQ(framed->size(), QSize(100, 200));
    EXPECT_FALSE(decodePdfPhoto(QByteArray("junk"), QSizeF(24, 24)).has_value());
}

TEST(PdfPhotoPixelSize, CoversTheFrameAtPrintResolutionWithinTheLimits)
{
    const QSizeF grid(169, 108);          // 704.2 x 450 px
    const QSizeF comparison(257.5, 108);  // 1072.9 x 450 px
    struct Case {
        QSize upright;
        QSizeF frame;
        QSize embedded;
    };
    // The scale comes from the unrounded frame and each side rounds up afterwards: 3000 x 4000
    // gives 704.17 x 4 / 3 = 938.9, so 939, where starting from 705 would give 940. Covering the
    // grid cell with the panorama would take 1800 x 450; the limit of 1600 on the long side wins,
    // and the height ends at 400, below the frame's 450.
    const Case cases[] = {
        {{4000, 3000}, grid, {705, 529}},         // bound by the width
        {{3000, 4000}, grid, {705, 939}},         // portrait: still the width
        {{4000, 3000}, comparison, {1073, 805}},  // the half-width cell
        {{4000, 1000}, grid, {1600, 400}},        // a panorama stops at the long side
        {{600, 400}, grid, {600, 400}},           // never enlarged
        {{705, 529}, grid, {705, 529}},           // exactly enough stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pdfPhotoPixelSize(c.upright, c.frame), c.embedded)
            << c.upright.width() << "x" << c.upright.height();
    }
}

// Five views give five entries, with left and right holding equal bytes, and a second load must
// return the same set as the first.
TEST_F(ProtocolPdfEvidence, EveryViewHasADrawingAndTheSidesShareOne)
{
    const VehicleDiagramImages first = await(loadVehicleDiagramImages());
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first.at(DamageView::left), first.at(DamageView::right));
    EXPECT_EQ(await(loadVehicleDiagramImages()), first);
}

}  // namespace
