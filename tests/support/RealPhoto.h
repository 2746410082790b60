#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

namespace welmora::test {

// The size of a phone photo of 12 MP.
inline constexpr int kPhonePhotoWidth = 4032;
inline constexpr int kPhonePhotoHeight = 3024;

// A JPEG of 4032 x 3024, as a phone takes it: a sky, a road and a car-like
// shape, so that it compresses like a picture and not like a flat colour.
// Written once per program (about 100 ms) and reused; copy it to where a
// test needs a file of its own.
inline QString phonePhotoJpeg()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        QImage image(kPhonePhotoWidth, kPhonePhotoHeight, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, kPhonePhotoHeight);
        sky.setColorAt(0, QColor(0x6A, 0x9F, 0xD8));
        sky.setColorAt(0.55, QColor(0xC9, 0xDD, 0xEE));
        sky.setColorAt(0.56, QColor(0x55, 0x5A, 0x60));
        sky.setColorAt(1, QColor(0x2E, 0x31, 0x36));
        p.fillRect(image.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB0, 0x1E, 0x2A));
        p.drawRoundedRect(QRectF(700, 1300, 2600, 900), 260, 260);
        p.setBrush(QColor(0x1C, 0x1F, 0x24));
        p.drawEllipse(QPointF(1250, 2200), 330, 330);
        p.drawEllipse(QPointF(2750, 2200), 330, 330);
        p.setBrush(QColor(0x9C, 0xC4, 0xE4));
        p.drawRoundedRect(QRectF(1200, 1380, 1600, 360), 80, 80);
        for (int x = 0; x < kPhonePhotoWidth; x += 96) {
            p.setBrush(QColor(0x80 + x % 60, 0x80, 0x70));
            p.drawRect(QRectF(x, 2700 + (x / 96) % 5 * 20, 48, 12));
        }
        p.end();
        const QString file = QDir(folder.path()).filePath(QStringLiteral("phone-photo.jpg"));
        image.save(file, "JPG", 88);
        return file;
    }();
    return path;
}

// Copies the phone photo to `target` (its folder created), replacing a file there.
inline bool copyPhonePhoto(const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(phonePhotoJpeg(), target);
}

}  // namespace welmora::test
