#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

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

}  // namespace welmora::test
