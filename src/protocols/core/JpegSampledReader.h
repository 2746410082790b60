#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace welmora::protocols {

// Reads a JPEG at its full resolution one row at a time and keeps only the
// pixels nearest-neighbour sampling to a small size takes, so that a 200
// megapixel photo (800 MB decoded whole) is judged in a few megabytes, on
// exactly the pixels the whole picture would give.
class JpegSampledReader {
public:
    // Column x of the result is column floor(x * width / target width) of the
    // picture as stored (no EXIF turn), and the same for the rows. None when
    // the data is no JPEG the reader turns into RGB, or is damaged, or the
    // target is larger than the picture.
    static std::optional<QImage> sample(const QByteArray& bytes, QSize target);
};

}  // namespace welmora::protocols
