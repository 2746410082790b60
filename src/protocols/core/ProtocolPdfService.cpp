#include "protocols/core/ProtocolPdfService.h"

#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/ProtocolDocument.h"
#include "protocols/core/pdf/VehicleLabelDocument.h"
#include "store/sql/Background.h"

#include <vector>

namespace welmora::protocols {

QCoro::Task<QByteArray> ProtocolPdfService::buildProtocolPdf(ProtocolPdfData data) const
{
    co_await loadPdfFont(QString::fromLatin1(kRegularFontAsset));
    co_await loadPdfFont(QString::fromLatin1(kBoldFontAsset));
    // One task per photo on the global pool, awaited here: every core
    // decodes, and no pool thread ever waits for another (with one CPU the
    // pool has a single thread, and the decoder's scaling uses it too).
    const std::vector<pdf::PhotoFile> files = pdf::photoFilesOf(dataDir_, data);
    const QSizeF frame =
        pdf::ProtocolDocument::largestPhotoFrame(data, pdf::ProtocolDocument::a4PageSize());
    std::vector<QCoro::Task<pdf::PreparedPhoto>> decoding;
    decoding.reserve(files.size());
    for (const pdf::PhotoFile& file : files) {
        decoding.push_back(store::runInBackground(
            [path = file.path, frame] { return pdf::preparePhoto(path, frame); }));
    }
    pdf::PreparedPhotos photos;
    for (size_t i = 0; i < files.size(); ++i) {
        pdf::PreparedPhoto photo = co_await std::move(decoding[i]);
        photos.emplace(files[i].id, std::move(photo));
    }
    auto work = [data = std::move(data), photos = std::move(photos)] {
        return pdf::renderProtocolPdf(data, photos);
    };
    QByteArray pdf = co_await store::runInBackground(std::move(work));
    co_return pdf;
}

QCoro::Task<QByteArray> ProtocolPdfService::buildVehicleQrLabelPdf(store::Vehicle vehicle) const
{
    co_await loadPdfFont(QString::fromLatin1(kRegularFontAsset));
    co_await loadPdfFont(QString::fromLatin1(kBoldFontAsset));
    auto work = [vehicle = std::move(vehicle)] {
        return pdf::renderVehicleQrLabel(vehicle);
    };
    QByteArray pdf = co_await store::runInBackground(std::move(work));
    co_return pdf;
}

}  // namespace welmora::protocols
