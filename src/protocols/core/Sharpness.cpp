#include "protocols/core/Sharpness.h"

#include "protocols/core/PictureDecoding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace welmora::protocols {

std::optional<double> laplacianVariance(const QImage& source, int maxWidth)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
        return std::nullopt;
    }
    const QImage& image = source;
    const int width = image.width();
    const int height = image.height();
    const int w = std::min(width, maxWidth);
    const int h = static_cast<int>(std::lround(static_cast<double>(w) * height / width));
    if (w <= 2 || h <= 2) {
        return std::nullopt;
    }

    // Nearest-neighbour sampling to w x h, then grey in whole 8-bit steps,
    // whatever the depth of the file (16-bit and float images would otherwise
    // be measured on another scale). Only the sampled pixels are read.
    const bool plain =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    std::vector<int> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<qint64>(y) * height / h);
        const auto* row = plain ? reinterpret_cast<const QRgb*>(image.constScanLine(sy)) : nullptr;
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<qint64>(x) * width / w);
            const QRgb pixel = plain ? row[sx] : image.pixel(sx, sy);
            const double g = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
            grey[static_cast<size_t>(y) * w + x] = std::clamp(static_cast<int>(g), 0, 255);
        }
    }

    auto at = [&grey, w](int x, int y) {
        return grey[static_cast<size_t>(y) * w + x];
    };
    const double n = static_cast<double>(w - 2) * (h - 2);
    double sum = 0;
    double sumSquares = 0;
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            const double l =
                4.0 * at(x, y) - at(x, y - 1) - at(x, y + 1) - at(x - 1, y) - at(x + 1, y);
            sum += l;
            sumSquares += l * l;
        }
    }
    const double mean = sum / n;
    // Population variance; the Laplacian values are small integers, so the
    // one-pass form loses nothing.
    return std::max(0.0, sumSquares / n - mean * mean);
}

std::optional<SharpnessResult> analyzeSharpness(const SharpnessParams& params, const QImage& image)
{
    const std::optional<double> variance = laplacianVariance(image, params.maxWidth);
    if (!variance) {
        return std::nullopt;
    }
    // A variance that is not a number counts as sharp.
    return SharpnessResult{!std::isnan(*variance) && *variance < params.threshold};
}

std::optional<SharpnessResult> analyzeSharpness(const SharpnessParams& params,
                                                const QByteArray& bytes)
{
    // Photos are judged as they were shot, before any rotation tag; only the
    // pixels the sampling takes are kept.
    const std::optional<QImage> image = samplePicture(bytes, params.maxWidth);
    if (!image) {
        return std::nullopt;
    }
    return analyzeSharpness(params, *image);
}

}  // namespace welmora::protocols
