#include "protocols/core/ProtocolPdfService.h"

#include "protocols/core/pdf/PdfResources.h"
#include "protocols/core/pdf/ProtocolDocument.h"
#include "protocols/core/pdf/VehicleLabelDocument.h"
#include "store/sql/Background.h"

namespace welmora::protocols {

QCoro::Task<QByteArray> ProtocolPdfService::buildProtocolPdf(ProtocolPdfData data) const
{
    co_await loadPdfFont(QString::fromLatin1(kRegularFontAsset));
    co_await loadPdfFont(QString::fromLatin1(kBoldFontAsset));
    auto work = [dataDir = dataDir_, data = std::move(data)] {
        const pdf::PreparedPhotos photos = pdf::preparePhotos(dataDir, data);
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
