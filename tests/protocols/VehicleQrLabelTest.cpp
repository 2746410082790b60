/*
 * Has the label PDF built by the fixture's service and reads the finished bytes back: page size,
 * metadata, text, fonts, the printed area and the QR code decoded from a rendered page. Checking
 * the output rather than the drawing calls also catches a code that is drawn but cannot be
 * scanned. The later tests cover the file side: names made from the registration plus a fresh
 * UUID, and writing that refuses a path which is already taken.
 */
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/VehicleQrLabel.h"
#include "store/records/StoreErrors.h"
#include "support/PdfReadBack.h"
#include "support/ProtocolPdfFixture.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace welmora::protocols;
using namespace welmora::test::pdfsamples;
using welmora::test::await;
using welmora::test::PdfReadBack;
using welmora::test::showsText;

namespace {

using VehicleQrLabel = welmora::test::ProtocolPdfFixture;

// The text of the QR code found in a rendered page; empty when none is found.
QString decodeQr(const QImage& page)
{
    // One byte per pixel is what the Lum format expects. QImage pads its rows to four bytes, so a
    // row of 1181 pixels takes 1184 bytes and the row length has to be passed along. The view only
    // borrows the pixels, so grey must live until the read is done.
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

// The box of the dark pixels of a rendered page, in points.
QRectF darkArea(const QImage& page, double dpi)
{
    // The limits start inside out, so the first dark pixel sets all four. A page without one gives
    // a negative width, so the box only means something once ink is present.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Pixels become points at 72 to the inch. The + 1 below counts the last dark pixel itself:
    // columns 10 to 10 are one pixel wide, not zero.
    const double scale = 72.0 / dpi;
    return QRectF(left * scale, top * scale, (right - left + 1) * scale,
                  (bottom - top + 1) * scale);
}

TEST_F(VehicleQrLabel, PayloadIsThePrefixAndTheId)
{
    EXPECT_EQ(vehicleQrPayload(kVehicleId), QStringLiteral("WLMVEHICLE1:") + kVehicleId);
    // 12 characters of prefix and 36 of the UUID.
    EXPECT_EQ(vehicleQrPayload(kVehicleId).size(), 48);
}

TEST_F(VehicleQrLabel, OnePageWithTheCodeThePlateAndTheLineInsideTheMargins)
{
    const QByteArray bytes = await(service_.buildVehicleQrLabelPdf(vehicle()));
    const PdfReadBack pdf(bytes);
    // Fatal, because everything below reads page 0.
    ASSERT_EQ(pdf.pageCount(), 1);
    const QSizeF size = pdf.pageSize(0);
    // 100 x 70 mm in points: 100 / 25.4 * 72 = 283.46.
    EXPECT_NEAR(size.width(), 283.46, 0.5);
    EXPECT_NEAR(size.height(), 198.43, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Etykieta QR — WX 12345"));
    EXPECT_TRUE(pdf.info(QStringLiteral("Author")).isEmpty());
    EXPECT_TRUE(pdf.allFontsEmbedded());

    const QString text = pdf.text(0);
    EXPECT_TRUE(showsText(text, QStringLiteral("PL WX 12345 Skoda Octavia Zeskanuj telefonem, żeby "
                                               "od razu otworzyć wydanie/zwrot tego auta.")))
        << text.toStdString();

    constexpr double kDpi = 300;
    const QImage page = pdf.render(0, kDpi);
    // With WELMORA_SCREENSHOT_DIR set, the label as a picture for a person to look at.
    const QString shots = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        page.save(QDir(shots).filePath(QStringLiteral("vehicle-qr-label.png")));
    }
    EXPECT_EQ(decodeQr(page), vehicleQrPayload(kVehicleId));
    const QRectF ink = darkArea(page, kDpi);
    // The margin is 16 points. A pixel at 300 dpi is 0.24 points wide, so the half point of
    // tolerance forgives about two pixels of soft edge.
    EXPECT_GE(ink.left(), 16 - 0.5);
    EXPECT_GE(ink.top(), 16 - 0.5);
    EXPECT_LE(ink.right(), size.width() - 16 + 0.5);
    EXPECT_LE(ink.bottom(), size.height() - 16 + 0.5);
    // The words' own boxes come from the PDF text, not from pixels, and get no tolerance. This
    // also names the word that leaves the margins.
    for (const auto& word : pdf.words(0)) {
        EXPECT_TRUE(QRectF(16, 16, size.width() - 32, size.height() - 32).contains(word.box))
            << word.text.toStdString();
    }
}

TEST_F(VehicleQrLabel, WithoutMakeAndModelTheLineIsLeftOut)
{
    const welmora::store::Vehicle bare =
        welmora::test::recordOf<welmora::store::Vehicle>(welmora::store::VehiclesCompanion::insert(
            kVehicleId, kCreated, kCreated, QStringLiteral("KR 1AB")));
    const PdfReadBack pdf(await(service_.buildVehicleQrLabelPdf(bare)));
    EXPECT_TRUE(showsText(pdf.text(0), QStringLiteral("PL KR 1AB Zeskanuj telefonem")))
        << pdf.text(0).toStdString();
    EXPECT_EQ(decodeQr(pdf.render(0, 300)), vehicleQrPayload(kVehicleId));
}

TEST_F(VehicleQrLabel, FileNameKeepsLettersAndDigitsAndIsNewEachTime)
{
    struct Case {
        QString registration;
        QString part;
    };
    // Characters are replaced one for one and keep their case. Letters outside ASCII count as
    // neither letter nor digit here, so "ŁÓ/1.a" becomes "___1_a".
    const Case cases[] = {
        {QStringLiteral("WX 12345"), QStringLiteral("WX_12345")},
        {QStringLiteral("kr-1ab"), QStringLiteral("kr_1ab")},
        {QStringLiteral("ŁÓ/1.a"), QStringLiteral("___1_a")},
    };
    // A lower-case random UUID: the 4 is its version, and 8, 9, a or b opens its variant group.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registration.toStdString());
        const QString name = vehicleQrLabelFileName(c.registration);
        const QString prefix = QStringLiteral("etykieta-qr-") + c.part + QLatin1Char('-');
        ASSERT_TRUE(name.startsWith(prefix)) << name.toStdString();
        ASSERT_TRUE(name.endsWith(QStringLiteral(".pdf")));
        // What stays after cutting the prefix and the four characters of ".pdf" must be the UUID
        // and nothing else.
        EXPECT_TRUE(uuid.match(name.mid(prefix.size()).chopped(4)).hasMatch())
            << name.toStdString();
    }
    // The same registration twice: only the UUID can tell the names apart.
    EXPECT_NE(vehicleQrLabelFileName(QStringLiteral("WX 1")),
              vehicleQrLabelFileName(QStringLiteral("WX 1")));

    const QString first = writeVehicleQrLabel("%PDF-a", files_.path(), QStringLiteral("WX 1"));
    const QString second = writeVehicleQrLabel("%PDF-b", files_.path(), QStringLiteral("WX 1"));
    EXPECT_NE(first, second);
    // The file lies directly in the given directory, so nothing in the registration has added a
    // path level.
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(files_.path()).absolutePath());
}

TEST_F(VehicleQrLabel, AnExistingFileOrLinkOfTheNameIsNeverFollowed)
{
    const QString target = files_.filePath(QStringLiteral("elsewhere.txt"));
    {
        // The inner block closes the file, so "keep" is on disk before the link is tried.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QString link = files_.filePath(QStringLiteral("label.pdf"));
    // Opening a link for writing normally reaches its target and would empty it. The write has to
    // fail and leave "keep" in place.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_THROW(writeNewFile(link, "%PDF"), welmora::store::FileSystemException);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));

    // QFileInfo::exists() is false for a link whose target is missing, so a plain check beforehand
    // would find the name free and the write would create the target. The last line makes sure
    // that no such file appears.
    const QString dangling = files_.filePath(QStringLiteral("dangling.pdf"));
    ASSERT_TRUE(QFile::link(files_.filePath(QStringLiteral("not-yet.txt")), dangling));
    EXPECT_THROW(writeNewFile(dangling, "%PDF"), welmora::store::FileSystemException);
    EXPECT_FALSE(QFileInfo::exists(files_.filePath(QStringLiteral("not-yet.txt"))));
}

}  // namespace
