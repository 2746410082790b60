/*
 * Turns the application's compiled-in assets and encoded picture bytes into what the PDF writer
 * needs. Fonts and drawings are both read through readAsset, so a failed read raises the same
 * exception for either. Two pieces of state last for the whole run, the set of registered font
 * digests and the map of drawings, each behind its own mutex. Pictures keep no state:
 * decodePdfImage and decodePdfPhoto differ only in the size callback they hand to decodeImage,
 * which gets the upright size and answers with a target, or with nothing for the stored size.
 */
#include "protocols/core/pdf/PdfResources.h"

#include "protocols/core/PictureDecoding.h"
#include "store/records/StoreErrors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QRawFont>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace welmora::protocols {

using store::DamageView;

QString assetResourcePath(const QString& assetPath)
{
    QString relative = assetPath;
    if (relative.startsWith(QStringLiteral("assets/"))) {
        relative = relative.mid(7);
    }
    return QStringLiteral(":/") + relative;
}

QByteArray readAsset(const QString& assetPath)
{
    QFile file(assetResourcePath(assetPath));
    if (!file.open(QIODevice::ReadOnly)) {
        throw store::FileSystemException(QStringLiteral("Nie udało się wczytać pliku aplikacji"),
                                         assetPath, file.errorString());
    }
    return file.readAll();
}

namespace {

// The asset of a view's drawing; left and right share one.
QString drawingAssetOf(DamageView view)
{
    switch (view) {
    case DamageView::top:
        return QStringLiteral("assets/pojazd/auto-z-gory.png");
    case DamageView::left:
    case DamageView::right:
        return QStringLiteral("assets/pojazd/auto-z-boku.png");
    case DamageView::front:
        return QStringLiteral("assets/pojazd/auto-z-przodu.png");
    case DamageView::rear:
        return QStringLiteral("assets/pojazd/auto-z-tylu.png");
    }
    return {};
}

// Kept out of the coroutine: GCC 12 mishandles static locals in coroutine frames.
VehicleDiagramImages diagramImagesOnce()
{
    static QMutex mutex;
    static std::optional<VehicleDiagramImages> cache;
    // Held while the assets are read, so a second thread waits here and then finds the map filled.
    QMutexLocker lock(&mutex);
    if (!cache) {
        VehicleDiagramImages images;
        for (const DamageView view : {DamageView::top, DamageView::left, DamageView::right,
                                      DamageView::front, DamageView::rear}) {
            images[view] = readAsset(drawingAssetOf(view));
        }
        // Assigned only after all five reads succeeded; an exception in the loop leaves the cache
        // empty.
        cache = std::move(images);
    }
    return *cache;
}

// Registers a face with the font database once per run.
void registerFontOnce(const QByteArray& data, const QString& assetPath)
{
    static QMutex mutex;
    static QSet<QByteArray> registered;
    // The key is the content, not the path: the same font bytes under two asset paths are
    // registered once.
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    QMutexLocker lock(&mutex);
    if (registered.contains(digest)) {
        return;
    }
    if (QFontDatabase::addApplicationFontFromData(data) < 0) {
        throw store::FileSystemException(
            QStringLiteral("Nie udało się załadować czcionki dokumentu"), assetPath);
    }
    registered.insert(digest);
}

// Decodes `bytes` turned upright by their EXIF orientation, at the size
// `scaledSize` asks for the upright picture (none: as stored); none when
// they are no picture.
std::optional<QImage> decodeImage(const QByteArray& bytes,
                                  std::function<std::optional<QSize>(QSize upright)> scaledSize)
{
    PictureRequest request;
    request.size = std::move(scaledSize);
    return decodePicture(bytes, request);
}

}  // namespace

// Nothing is awaited, so the reading and registering run on the calling thread. The path is taken
// by value because the coroutine frame has to own it.
QCoro::Task<PdfFont> loadPdfFont(QString assetPath)
{
    const QByteArray data = readAsset(assetPath);
    const QRawFont face(data, 12);
    if (!face.isValid()) {
        throw store::FileSystemException(
            QStringLiteral("Plik aplikacji nie jest czcionką TrueType"), assetPath);
    }
    registerFontOnce(data, assetPath);
    co_return PdfFont{face.familyName(), face.weight() >= QFont::Bold};
}

std::optional<QImage> decodePdfImage(const QByteArray& bytes, int longSide)
{
    return decodeImage(bytes, [longSide](QSize upright) -> std::optional<QSize> {
        if (longSide > 0 && std::max(upright.width(), upright.height()) > longSide) {
            return upright.scaled(longSide, longSide, Qt::KeepAspectRatio);
        }
        return std::nullopt;
    });
}

QSize pdfPhotoPixelSize(QSize upright, QSizeF frame)
{
    // Guards the divisions below. The unchanged size makes decodePdfPhoto decode the picture as
    // stored.
    if (upright.isEmpty() || frame.isEmpty()) {
        return upright;
    }
    const double width = upright.width();
    const double height = upright.height();
    const double needWidth = frame.width() / 72.0 * kPdfPhotoPrintDpi;
    const double needHeight = frame.height() / 72.0 * kPdfPhotoPrintDpi;
    double scale = std::max(needWidth / width, needHeight / height);
    // The larger ratio covers the frame in both directions; the caps then win over covering. For a
    // frame of 168 x 108 pt (700 x 450 px), 4000 x 3000 gives max(0.175, 0.15) and 700 x 525,
    // while 8000 x 1000 is held to 0.2 and gives 1600 x 200.
    scale = std::min({scale, 1.0, kPdfPhotoLongSide / std::max(width, height)});
    // Rounded up, so that the picture still covers the frame.
    auto side = [scale](double pixels) {
        // The small subtraction keeps floating-point noise from lifting an exact 700 to 701; the
        // lower bound of 1 keeps a very thin picture from losing a side.
        return std::max(1, static_cast<int>(std::ceil(pixels * scale - 1e-6)));
    };
    return {std::min(side(width), upright.width()), std::min(side(height), upright.height())};
}

std::optional<QImage> decodePdfPhoto(const QByteArray& bytes, QSizeF frame)
{
    return decodeImage(bytes, [frame](QSize upright) -> std::optional<QSize> {
        const QSize wanted = pdfPhotoPixelSize(upright, frame);
        if (wanted == upright) {
            return std::nullopt;
        }
        return wanted;
    });
}

QCoro::Task<VehicleDiagramImages> loadVehicleDiagramImages()
{
    VehicleDiagramImages images = diagramImagesOnce();
    co_return images;
}

}  // namespace welmora::protocols
