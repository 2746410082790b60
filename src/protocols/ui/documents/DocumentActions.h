#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// The document operations that several screens share. Each reports its
// failure in a snack bar on `screen`, only while that screen still exists,
// and never passes it on.

// Builds the vehicle's QR label, writes it as a new file in the system's
// temporary folder and opens it in the viewer.
QCoro::Task<void> printVehicleQrLabel(QWidget* screen, services::AppServices& services,
                                      store::Vehicle vehicle);

// The snack bar texts of opening a stored PDF, which differ by screen.
struct PdfOpenTexts {
    QString failed;         // followed by the error's text
    QString missingBefore;  // followed by the path
    QString missingAfter;
};
// The protocol details screen's texts.
const PdfOpenTexts& detailsPdfOpenTexts();
// The texts of the screen shown after closing.
const PdfOpenTexts& securedPdfOpenTexts();

// Opens a protocol's stored PDF in the viewer. Nothing happens without a
// path. Only an existing ".pdf" file inside the support directory is opened;
// a missing file is reported with its path.
QCoro::Task<void> openProtocolPdf(QWidget* screen, services::AppServices& services,
                                  std::optional<QString> pdfPath, PdfOpenTexts texts);

// Sends a protocol's stored PDF with the subject "Protokół " and its number.
// `markOpening` is called before the file is read and `clearOpening` at the
// end, while the screen still exists; a missing file calls neither.
QCoro::Task<void> sendProtocolPdf(QWidget* screen, services::AppServices& services,
                                  store::Protocol protocol, std::function<void()> markOpening,
                                  std::function<void()> clearOpening);

}  // namespace welmora::protocols
