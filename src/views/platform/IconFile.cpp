/*
 * Encodes every image as PNG in memory, then writes the icon directory followed by the PNG data in
 * the same order. Encoding comes first because the directory needs each size, and a rejected image
 * then returns before the file is opened.
 */
#include "views/platform/IconFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>

namespace welmora::views {

bool writeIconFile(const QList<QImage>& images, const QString& path)
{
    constexpr int kHeaderSize = 6;
    constexpr int kEntrySize = 16;
    // The directory stores the count in 16 bits.
    if (images.isEmpty() || images.size() > 0xFFFF) {
        return false;
    }
    QList<QByteArray> payloads;
    for (const QImage& image : images) {
        if (image.isNull() || image.width() != image.height() || image.width() > 256) {
            return false;
        }
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            return false;
        }
        payloads.append(png);
    }

    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // The directory: reserved, type 1 (icon), the number of images.
    out << quint16(0) << quint16(1) << quint16(images.size());
    // Image data starts right after the directory: two images give 6 + 2 * 16 = 38, and if the
    // first PNG takes 100 bytes, the second starts at 138.
    quint32 offset = kHeaderSize + kEntrySize * images.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        // A side of 256 is written as 0; no palette; one plane of 32 bits.
        out << quint8(side == 256 ? 0 : side) << quint8(side == 256 ? 0 : side) << quint8(0)
            << quint8(0) << quint16(1) << quint16(32) << quint32(payloads[i].size()) << offset;
        offset += quint32(payloads[i].size());
    }
    for (const QByteArray& png : payloads) {
        out.writeRawData(png.constData(), int(png.size()));
    }
    return out.status() == QDataStream::Ok && file.commit();
}

}  // namespace welmora::views
