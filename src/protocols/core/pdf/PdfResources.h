#pragma once

#include "protocols/core/ProtocolPdfData.h"
#include "store/records/Enums.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <map>
#include <optional>

namespace welmora::protocols {

inline constexpr auto kRegularFontAsset = "assets/fonts/LiberationSans-Regular.ttf";
inline constexpr auto kBoldFontAsset = "assets/fonts/LiberationSans-Bold.ttf";

// Photos are embedded with the pixels their frame needs at this print
// resolution (a frame of 169 x 108 pt takes 704 x 450 px), and never more than
// kPdfPhotoLongSide on their long side.
inline constexpr double kPdfPhotoPrintDpi = 300;
inline constexpr int kPdfPhotoLongSide = 1600;

// The compiled-in resource of an application asset ("assets/fonts/x.ttf"
// is ":/fonts/x.ttf").
QString assetResourcePath(const QString& assetPath);

// The whole content of an application asset; raises FileSystemException
// when it cannot be read.
QByteArray readAsset(const QString& assetPath);

// A TrueType face that the PDF writer embeds.
struct PdfFont {
    QString family;
    bool bold = false;
};

// Reads the asset and makes its face available to the PDF writer (each
// distinct font file is registered with the font database once per run).
// Raises FileSystemException when the asset cannot be read or is no font.
QCoro::Task<PdfFont> loadPdfFont(QString assetPath);

// An image for the document from encoded bytes, with its EXIF orientation
// applied and scaled down to `longSide` pixels on its long side when larger
// (0: full size). Nothing when the bytes cannot be decoded.
std::optional<QImage> decodePdfImage(const QByteArray& bytes, int longSide = 0);

// The size at which a picture of `upright` pixels (its orientation applied)
// is embedded to cover a frame of `frame` points at kPdfPhotoPrintDpi: the
// smallest that covers it, never larger than the picture itself nor
// kPdfPhotoLongSide on its long side.
QSize pdfPhotoPixelSize(QSize upright, QSizeF frame);

// A photo for a frame of `frame` points: decoded with its EXIF orientation
// applied, at pdfPhotoPixelSize (the JPEG decoder scales while it decodes).
// Nothing when the bytes cannot be decoded.
std::optional<QImage> decodePdfPhoto(const QByteArray& bytes, QSizeF frame);

// The five drawings' bytes, read once per run: a second call returns the same
// map without reading the assets. A failed read raises and leaves nothing
// cached, so the next call tries again.
QCoro::Task<VehicleDiagramImages> loadVehicleDiagramImages();

}  // namespace welmora::protocols
