#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace welmora::test {

// A 320 x 240 picture: flat grey, or with a fine checkered pattern that the
// sharpness check takes as sharp.
inline QImage testPicture(bool sharp)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(120, 130, 140));
    if (sharp) {
        QPainter p(&image);
        for (int y = 0; y < 240; y += 4) {
            for (int x = (y / 4) % 2 * 4; x < 320; x += 8) {
                p.fillRect(x, y, 4, 4, QColor(20 + x % 200, 60, 200 - y % 150));
            }
        }
    }
    return image;
}

// A phone photo's size, 4032 x 3024, with coloured squares sharp enough for
// the sharpness check; written as a JPEG to `path`. Returns whether it was.
inline bool writePhonePhoto(const QString& path, const QColor& tint = QColor(40, 90, 160))
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    image.fill(tint);
    QPainter p(&image);
    for (int y = 0; y < 3024; y += 48) {
        for (int x = (y / 48) % 2 * 48; x < 4032; x += 96) {
            p.fillRect(x, y, 48, 48, QColor(230, (x / 7) % 255, (y / 5) % 255));
        }
    }
    p.end();
    return image.save(path, "JPEG", 85);
}

}  // namespace welmora::test
