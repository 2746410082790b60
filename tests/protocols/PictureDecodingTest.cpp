/*
 * Encodes generated pictures in memory and checks what is read back from them: a reduced picture,
 * a sampled one for the sharpness measure, and the size alone. Sampled results are compared with
 * those of a full decode, and damaged data has to give no result from any of the three functions.
 */
#include "protocols/core/PictureDecoding.h"
#include "protocols/core/Sharpness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

using namespace welmora::protocols;

namespace {

// A quality of -1 leaves the choice to the format's default.
QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

// Fine detail everywhere, as a sharp photo of a car.
QImage texture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The first term is at most 22 * 9 = 198 and the second at most 40, so v stays within
            // 0 to 238 and both v and 255 - v fit a colour channel.
            const int v = ((x * 13 + y * 7) % 23) * 9 + ((x / 3 + y / 5) % 2) * 40;
            line[x] = qRgb(v, (v * 3) % 256, 255 - v);
        }
    }
    return image;
}

// Asks for a fixed size whatever the size of the source, which the callback receives and ignores
// here.
PictureRequest sized(QSize size)
{
    PictureRequest request;
    request.size = [size](QSize) {
        return std::optional<QSize>(size);
    };
    return request;
}

QImage decodedWhole(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

// A PNG read row by row and reduced keeps what each part of it shows,
// transparency included.
TEST(PictureDecoding, AReducedPngKeepsItsColoursAndTransparency)
{
    QImage image(1200, 600, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 600, 600, QColor(220, 20, 30));
    p.fillRect(600, 0, 600, 600, QColor(20, 40, 230, 128));
    p.end();
    // Both sides shrink by ten, so the colour border at x = 600 falls at x = 60. The points read
    // below, x = 30 and x = 90, lie well inside the two halves.
    const std::optional<QImage> small = decodePicture(encode(image, "PNG"), sized({120, 60}));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(120, 60));
    const QColor left = small->pixelColor(30, 30);
    const QColor right = small->pixelColor(90, 30);
    EXPECT_EQ(left.rgb(), qRgb(220, 20, 30));
    EXPECT_EQ(left.alpha(), 255);
    // The half transparent side is allowed a small rounding difference; the opaque side has to
    // match exactly.
    EXPECT_NEAR(right.alpha(), 128, 1);
    EXPECT_NEAR(right.blue(), 230, 2);
}

// The check reads only the sampled pixels of a large JPEG or PNG, and finds
// the variance the whole decoded picture gives.
TEST(PictureDecoding, TheSharpnessOfALargePictureIsThatOfTheWholePicture)
{
    const QImage image = texture(1700, 1100);
    const struct {
        const char* format;
        int quality;
    } cases[] = {{"PNG", -1}, {"JPEG", 92}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = encode(image, c.format, c.quality);
        const std::optional<QImage> sampled = samplePicture(bytes, 300);
        ASSERT_TRUE(sampled);
        // The longer side becomes 300 and the other follows: 1100 * 300 / 1700 is about 194.
        EXPECT_EQ(sampled->size(), QSize(300, 194));
        const std::optional<double> fromSampled = laplacianVariance(*sampled, 300);
        const std::optional<double> fromWhole = laplacianVariance(decodedWhole(bytes), 300);
        ASSERT_TRUE(fromSampled && fromWhole);
        // Shows that the texture really has detail, so the tolerance of one percent below compares
        // two meaningful values and not two near zero.
        EXPECT_GT(*fromWhole, 150.0);
        EXPECT_NEAR(*fromSampled, *fromWhole, *fromWhole * 0.01);
    }
}

// What no reader can measure is never decoded.
TEST(PictureDecoding, DataWhoseSizeCannotBeReadGivesNoPicture)
{
    const QByteArray png = encode(texture(40, 30), "PNG");
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("tekst"), png.left(8), png.left(12) + QByteArray(40, '\xff')}) {
        EXPECT_EQ(measurePicture(bytes), std::nullopt);
        EXPECT_FALSE(decodePicture(bytes, sized({10, 10})));
        EXPECT_FALSE(samplePicture(bytes, 300));
    }
    // The undamaged bytes are measured correctly, so the refusals above come from the damage and
    // not from the picture.
    EXPECT_EQ(measurePicture(png), QSize(40, 30));
}
