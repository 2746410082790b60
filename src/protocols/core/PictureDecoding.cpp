/*
 * Decodes pictures from bytes, a device or a file, taking the size from the header first so that a
 * large picture can be reduced while it is read. The byte and file forms of decodePicture both end
 * in the device form, which hands a PNG to PngScaledReader when it shrinks at least twofold both
 * ways and leaves the rest to QImageReader. samplePicture goes its own way: it ignores orientation
 * and tries the sampling readers before a whole decode. Failure comes back as nullopt.
 */
#include "protocols/core/PictureDecoding.h"

#include "protocols/core/JpegSampledReader.h"
#include "protocols/core/PngScaledReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cmath>

namespace welmora::protocols {

std::optional<QSize> measurePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

std::optional<QImage> decodePicture(QIODevice& device, const PictureRequest& request)
{
    // Measuring moves the device past the header, and PngScaledReader needs the PNG from its first
    // byte, so the start is kept for the seek below.
    const qint64 start = device.pos();
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(request.upright);
    reader.setAllocationLimit(kFullDecodeLimitMb);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        return std::nullopt;
    }
    // Every EXIF turn that swaps width and height carries the Rotate90 bit, 270 degrees and the
    // mirrored turns included. A stored 4000 x 3000 is then offered to `request.size` as 3000 x
    // 4000, and an answer of 750 x 1000 becomes a `scaled` of 1000 x 750.
    const bool turned = request.upright &&
                        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    std::optional<QSize> wanted = request.size ? request.size(upright) : std::nullopt;
    if (wanted && (wanted->isEmpty() ||
                   (wanted->width() >= upright.width() && wanted->height() >= upright.height()))) {
        wanted.reset();
    }
    // The scaled size is that of the picture as stored, before it is turned.
    const std::optional<QSize> scaled =
        wanted ? std::optional<QSize>(turned ? wanted->transposed() : *wanted) : std::nullopt;
    // Two steps: 6000 x 4000 wanted as 900 x 600 has factor 6, is averaged down to 1000 x 667
    // while read, and only that small picture is scaled to the exact size.
    if (scaled && reader.format() == "png" && PngScaledReader::factorFor(stored, *scaled) > 1 &&
        device.seek(start)) {
        std::optional<QImage> reduced =
            PngScaledReader::read(device, PngScaledReader::factorFor(stored, *scaled));
        if (!reduced) {
            return std::nullopt;
        }
        return reduced->scaled(*scaled, Qt::IgnoreAspectRatio, request.mode);
    }
    if (scaled) {
        // The JPEG reader reduces while it decodes; the others decode whole
        // (within the limit) and scale.
        reader.setScaledSize(*scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // read() has already turned the picture, so it is compared with the upright `wanted`, not with
    // `scaled`.
    if (scaled && image.size() != *wanted) {
        image = image.scaled(*wanted, Qt::IgnoreAspectRatio, request.mode);
    }
    return image;
}

std::optional<QImage> decodePicture(const QByteArray& bytes, const PictureRequest& request)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodePicture(buffer, request);
}

std::optional<QImage> samplePicture(const QByteArray& bytes, int maxWidth)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    {
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QSize stored = reader.size();
        if (!stored.isValid() || stored.isEmpty()) {
            return std::nullopt;
        }
        const int width = std::min(stored.width(), maxWidth);
        const int height = static_cast<int>(
            std::lround(static_cast<double>(width) * stored.height() / stored.width()));
        // A very wide picture can round to no rows: 10000 x 1 at 100 columns gives height 0, and
        // is decoded whole instead.
        if (width < stored.width() && height > 0) {
            const QSize target(width, height);
            const QByteArray format = reader.format();
            std::optional<QImage> sampled;
            if (format == "jpeg") {
                sampled = JpegSampledReader::sample(bytes, target);
            } else if (format == "png" && buffer.seek(0)) {
                sampled = PngScaledReader::sample(buffer, target);
            }
            if (sampled) {
                return sampled;
            }
        }
    }
    // Reached also when a sampling reader gave nothing, as for an interlaced PNG. The picture
    // keeps its full size here, so callers may get more than `maxWidth` columns.
    buffer.seek(0);
    QImageReader whole(&buffer);
    whole.setDecideFormatFromContent(true);
    whole.setAutoTransform(false);
    whole.setAllocationLimit(kFullDecodeLimitMb);
    QImage image = whole.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> decodePictureFile(const QString& path, const PictureRequest& request)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return decodePicture(file, request);
}

}  // namespace welmora::protocols
