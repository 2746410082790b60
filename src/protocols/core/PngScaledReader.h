#pragma once

#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

namespace welmora::protocols {

// Reads a PNG row by row and reduces it as it reads, so that the picture
// never lies in memory at its full size (a 15000 x 15000 PNG of one colour
// takes a few hundred kilobytes on disk and 900 MB decoded). Each block of
// `factor` x `factor` pixels becomes one pixel, their average; what the
// image ends with makes smaller blocks.
class PngScaledReader {
public:
    // The sums of a block's pixels stay within 32 bits up to this factor.
    static constexpr int kMaxFactor = 1024;

    // The factor of the largest reduction that keeps the picture at least
    // `wanted` in both directions; 1 when it is not larger than that.
    static int factorFor(QSize stored, QSize wanted);

    // Reads the PNG from the device's current position, reduced by `factor`.
    // None when the data is no PNG, is damaged, or is interlaced (its rows
    // come in seven passes and could only be reduced whole).
    static std::optional<QImage> read(QIODevice& device, int factor);

    // Reads the PNG and keeps only the pixels nearest-neighbour sampling to
    // `target` takes: column x of the result is column floor(x * width /
    // target width) of the picture, and the same for the rows. None as for
    // read().
    static std::optional<QImage> sample(QIODevice& device, QSize target);
};

}  // namespace welmora::protocols
