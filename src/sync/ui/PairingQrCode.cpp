/*
 * Encodes a text with libqrencode and paints the resulting grid of modules into a square image.
 */
#include "sync/ui/PairingQrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace welmora::sync {

QImage renderPairingQr(const QString& text, int size, int quietZone)
{
    const QByteArray utf8 = text.toUtf8();
    // The deleter frees the library's code on every return path.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_Q), &QRcode_free);
    if (!code) {
        return {};
    }
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int modules = code->width;
    const int area = size - 2 * quietZone;
    // Module edges on whole pixels, so neighbouring modules meet without a seam.
    const auto edge = [&](int index) {
        // Multiplying before dividing spreads the rounding: with size 300, quiet zone 10 and 33
        // modules, the first edges are 10, 18, 26 and 35, so modules are 8 or 9 pixels wide.
        return quietZone + index * area / modules;
    };
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of a module's byte says whether it is black.
            if (code->data[y * modules + x] & 1) {
                // A QRect built from two points includes both, hence the minus 1.
                painter.fillRect(
                    QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)),
                    Qt::black);
            }
        }
    }
    return image;
}

}  // namespace welmora::sync
