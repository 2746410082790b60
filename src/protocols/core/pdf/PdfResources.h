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

// Photos are embedded at most this many pixels on their long side.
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

// The five drawings' bytes, read once per run: a second call returns the same
// map without reading the assets. A failed read raises and leaves nothing
// cached, so the next call tries again.
QCoro::Task<VehicleDiagramImages> loadVehicleDiagramImages();

}  // namespace welmora::protocols
