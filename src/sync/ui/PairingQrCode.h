#pragma once

#include <QImage>
#include <QString>

namespace welmora::sync {

// The QR code of `text` (error correction Q, the smallest version that holds
// it) as a `size` x `size` image: black square modules without gaps on white,
// with a quiet zone of `quietZone` pixels on every side. A null image when
// the text cannot be encoded.
QImage renderPairingQr(const QString& text, int size = 300, int quietZone = 10);

}  // namespace welmora::sync
