#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// Pictures are measured before they are decoded, and decoded only as large
// as their use needs: a phone photo of 200 megapixels is 800 MB decoded at
// its full size, and a PNG of one colour of that size takes less than a
// megabyte on disk.
namespace welmora::protocols {

// How one picture is to be decoded.
struct PictureRequest {
    // Turned upright as its EXIF orientation says.
    bool upright = true;
    // The size wanted of the upright picture, given its upright size; none,
    // or a size not smaller than the picture: its own size.
    std::function<std::optional<QSize>(QSize upright)> size;
    // How the last step to that size is taken.
    Qt::TransformationMode mode = Qt::SmoothTransformation;
};

// What a picture decoded as its own size may take, in megabytes: a 32
// megapixel photo. A larger one is decoded only by a reader that reduces it
// while it reads (JPEG, and PNG here); the others refuse it.
inline constexpr int kFullDecodeLimitMb = 128;

// The size a reader tells from the picture's header, before any decoding
// (stored orientation); none when no reader can tell it, which makes the
// data no picture.
std::optional<QSize> measurePicture(const QByteArray& bytes);

// The picture decoded as `request` asks; none when it cannot be measured or
// decoded, or is too large to decode whole for a reader that cannot reduce
// it. The device is read from its current position.
std::optional<QImage> decodePicture(QIODevice& device, const PictureRequest& request);
std::optional<QImage> decodePicture(const QByteArray& bytes, const PictureRequest& request);
std::optional<QImage> decodePictureFile(const QString& path, const PictureRequest& request);

// The picture as stored (no EXIF turn) as nearest-neighbour sampling to at
// most `maxWidth` columns takes it, the rows in proportion (see
// laplacianVariance): a JPEG or PNG is read row by row and only the sampled
// pixels are kept; another picture, or one at most `maxWidth` wide, is
// decoded whole within kFullDecodeLimitMb. None for no picture.
std::optional<QImage> samplePicture(const QByteArray& bytes, int maxWidth);

}  // namespace welmora::protocols
