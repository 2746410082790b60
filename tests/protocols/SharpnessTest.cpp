/*
 * Checks the blur verdict and the Laplacian variance beneath it on images made in memory, so no
 * picture files are needed. The helpers build flat, checkered, photo-like and smeared images.
 * encode() turns them into file bytes for analyzeSharpness(), which has to decode them first,
 * while laplacianVariance() takes the QImage directly together with a width limit. An empty
 * optional means that no verdict is possible, which the tests keep apart from a variance of 0.
 */
#include "protocols/core/Sharpness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

using namespace welmora::protocols;

namespace {

// The buffer writes straight into bytes. A failed save is recorded as a test failure but does not
// stop the caller, which then gets whatever was written. A quality of -1 leaves the choice to Qt.
QByteArray encode(const QImage& image, const char* format = "PNG", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

QImage uniform(int w, int h, int grey = 128)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    return image;
}

// The top left pixel is low because x + y is even there. Each inner pixel has four neighbours of
// the other value, the strongest answer a Laplacian can give for this contrast.
QImage checkerboard(int w, int h, int low = 0, int high = 255)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = (x + y) % 2 ? high : low;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

// Something like a photo: shapes, edges and text on a gradient.
QImage scene(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(220, 220, 210));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(200, 40, 40));
    p.drawRoundedRect(QRect(w / 6, h / 3, w * 2 / 3, h / 3), 20, 20);
    p.setBrush(Qt::darkGray);
    p.drawEllipse(QPoint(w / 3, h * 2 / 3), h / 8, h / 8);
    p.drawEllipse(QPoint(w * 2 / 3, h * 2 / 3), h / 8, h / 8);
    p.setFont(QFont(QStringLiteral("Sans"), h / 20));
    p.drawText(QRect(0, 0, w, h / 4), Qt::AlignCenter, QStringLiteral("WX 12345 rysa na drzwiach"));
    return image;
}

// A strong box blur, as a shaken hand would give.
QImage blurred(const QImage& source, int radius)
{
    // Shrinking averages neighbouring pixels and growing back interpolates between them, so fine
    // detail is lost. With radius 12 a 1200 x 900 scene passes through 100 x 75. The division is
    // integral: a radius above either side would give an empty image.
    QImage out = source.scaled(source.width() / radius, source.height() / radius,
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TEST(Sharpness, GeneratedImagesAreJudgedAgainstTheThreshold)
{
    // A 16-bit grey image with a checker of one 8-bit step around mid-grey:
    // on an 8-bit scale its Laplacian variance is 64, so it is soft.
    QImage deep(64, 48, QImage::Format_Grayscale16);
    for (int y = 0; y < deep.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(deep.scanLine(y));
        for (int x = 0; x < deep.width(); ++x) {
            // The factor 257 spreads 0..255 over the full 0..65535. Left on the 16-bit scale,
            // neighbours would differ by 514 and the Laplacian would be ±2056, a larger variance
            // than that of the sharp 0/255 checker.
            line[x] = static_cast<quint16>(((x + y) % 2 ? 129 : 127) * 257);
        }
    }
    const QImage photo = scene(1200, 900);
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<bool> blurry;
    };
    const Case cases[] = {
        {"uniform grey", encode(uniform(640, 480)), true},
        {"1-px checkerboard", encode(checkerboard(200, 150)), false},
        {"3 x 3: one inner pixel", encode(checkerboard(3, 3)), true},
        {"2 px high: no verdict", encode(checkerboard(50, 2)), std::nullopt},
        {"2 px wide: no verdict", encode(checkerboard(2, 50)), std::nullopt},
        {"a sharp scene", encode(photo, "JPG", 92), false},
        {"the same scene blurred", encode(blurred(photo, 12), "JPG", 92), true},
        {"16-bit PNG judged on 8-bit grey", encode(deep), true},
        {"not an image", QByteArray("definitely not a picture"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SharpnessResult> result = analyzeSharpness(SharpnessParams{}, c.bytes);
        // Fatal on purpose: past this line both optionals are filled or both are empty, so
        // *c.blurry is only read when it holds a value.
        ASSERT_EQ(result.has_value(), c.blurry.has_value());
        if (result) {
            EXPECT_EQ(result->isBlurry, *c.blurry);
        }
    }
}

TEST(Sharpness, VarianceOfKnownPatterns)
{
    EXPECT_EQ(laplacianVariance(uniform(10, 10), 300), 0.0);
    // The single inner pixel has a Laplacian of 4 * 255 = 1020, but one value alone does not vary,
    // so the result is 0 despite the contrast.
    EXPECT_EQ(laplacianVariance(checkerboard(3, 3), 300), 0.0);
    // Every inner Laplacian of a 0/255 checker is ±1020, half of each: variance 1020².
    const std::optional<double> checker = laplacianVariance(checkerboard(10, 10), 300);
    ASSERT_TRUE(checker);
    EXPECT_DOUBLE_EQ(*checker, 1020.0 * 1020.0);
    EXPECT_FALSE(laplacianVariance(QImage(), 300));
}

TEST(Sharpness, WideImagesAreSampledDownToThreeHundredPixelsNearestNeighbour)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    // The fixed seed repeats the same noise in each run. Noise has no relation between neighbours,
    // so averaging or picking another column would change the variance.
    QRandomGenerator random(7);
    for (int y = 0; y < big.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
        for (int x = 0; x < big.width(); ++x) {
            const int v = static_cast<int>(random.bounded(256));
            line[x] = qRgb(v, v, v);
        }
    }
    QImage sampled(300, 225, QImage::Format_RGB32);
    for (int y = 0; y < 225; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Multiplying before dividing keeps the samples spread over the whole image: x = 1
            // reads column 13 and x = 299 reads column 3986. With 4000 / 300 rounded to 13 first,
            // the last column read would be 3887.
            sampled.setPixel(x, y, big.pixel(x * 4000 / 300, y * 3000 / 225));
        }
    }
    EXPECT_EQ(laplacianVariance(big, 300), laplacianVariance(sampled, 300));
    // Narrow images keep their size.
    const QImage narrow = big.copy(0, 0, 300, 40);
    EXPECT_EQ(laplacianVariance(narrow, 300), laplacianVariance(narrow, 10000));
}

TEST(Sharpness, PhotosBeyondTheDefaultDecoderLimitStillGetAVerdict)
{
    // 72 megapixels: 288 MB decoded, more than Qt's default limit of 256 MB.
    const QImage huge = uniform(9800, 7350, 90);
    const QByteArray jpeg = encode(huge, "JPG", 50);
    const std::optional<SharpnessResult> result = analyzeSharpness(SharpnessParams{}, jpeg);
    // A decoder that refuses the size would leave no result, so this line is the real check; the
    // flat grey makes the expected verdict plain.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isBlurry);
}
