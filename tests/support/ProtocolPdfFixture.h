/*
 * Builds handover documents in memory for tests of the PDF builder. The helpers fill companions
 * with fixed values, and recordOf turns them into records as a database read would, so no row is
 * ever inserted. The fixture gathers such records into one data object, which a test may change
 * before build hands it to the service. Pictures are real files, written below the same support
 * directory that the service is given.
 */
#pragma once

#include "protocols/core/ProtocolPdfData.h"
#include "protocols/core/ProtocolPdfService.h"
#include "protocols/core/pdf/PdfResources.h"
#include "store/records/Companions.h"
#include "support/Await.h"
#include "support/RecordFactory.h"
#include "support/TempDir.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <gtest/gtest.h>

namespace welmora::test {

// Records for protocol documents, made without a database.
namespace pdfsamples {

// The ids tie the records together: protocolValues refers to the same client and vehicle ids that
// client() and vehicle() carry. No database checks these links, so change them in step.
inline const QString kProtocolId = QStringLiteral("7c1f3e2a-5b4d-4e8f-9a6b-1d2c3e4f5a6b");
inline const QString kClientId = QStringLiteral("9e8d7c6b-5a49-4382-a716-f5e4d3c2b1a0");
inline const QString kVehicleId = QStringLiteral("5d3e8f1a-2b4c-4d6e-8f0a-1b2c3d4e5f60");
inline const store::DateTime kCreated = store::DateTime::local(2026, 3, 2, 9, 30);

inline store::Client client(const QString& name = QStringLiteral("Jan Kowalski"))
{
    return recordOf<store::Client>(
        store::ClientsCompanion::insert(kClientId, kCreated, kCreated, name));
}

inline store::Vehicle vehicle(const QString& registration = QStringLiteral("WX 12345"))
{
    return recordOf<store::Vehicle>(
        store::VehiclesCompanion::insert(kVehicleId, kCreated, kCreated, registration)
            .setMake(QStringLiteral("Skoda"))
            .setModel(QStringLiteral("Octavia")));
}

// Returns the companion and not a record, so a test can set or replace columns before sample()
// reads it. The number follows the kind: issue gives WYD/2026/0001-0A1B2C3D, any other kind the
// same with ZWR.
inline store::ProtocolsCompanion protocolValues(
    store::ProtocolKind kind = store::ProtocolKind::issue)
{
    return store::ProtocolsCompanion()
        .setId(kProtocolId)
        .setCreatedAt(kCreated)
        .setUpdatedAt(kCreated)
        .setVehicleId(kVehicleId)
        .setClientId(kClientId)
        .setKind(kind)
        .setStatus(store::ProtocolStatus::draft)
        .setDocumentNumber(kind == store::ProtocolKind::issue
                               ? QStringLiteral("WYD/2026/0001-0A1B2C3D")
                               : QStringLiteral("ZWR/2026/0001-0A1B2C3D"));
}

inline store::Photo photo(const QString& id, const QString& path, store::PhotoAngle angle,
                          store::PhotoSource source = store::PhotoSource::camera,
                          const QString& protocolId = kProtocolId)
{
    return recordOf<store::Photo>(store::PhotosCompanion::insert(id, kCreated, kCreated, protocolId,
                                                                 path, QStringLiteral("00"),
                                                                 kCreated)
                                      .setAngle(angle)
                                      .setSource(source));
}

inline store::DamageMarker marker(const QString& id, store::DamageView view, store::DamageKind kind,
                                  double x, double y, std::optional<QString> note = std::nullopt)
{
    auto values = store::DamageMarkersCompanion::insert(id, kCreated, kCreated, kProtocolId, view,
                                                        kind, x, y);
    // Without a note the column stays absent and recordOf gives it its SQL default or NULL. An
    // empty text that is passed in still counts as a note and is set.
    if (note) {
        values.setNote(*note);
    }
    return recordOf<store::DamageMarker>(values);
}

// Here an empty text means absent, unlike the note of marker(): the column is then left to
// recordOf. A profile with a tax id that is set but empty can't be made this way.
inline store::CompanyProfile profile(const QString& name, const QString& taxId = QString(),
                                     const QString& footerNote = QString())
{
    auto values = store::CompanyProfilesCompanion::insert(kCreated).setCompanyName(name);
    if (!taxId.isEmpty()) {
        values.setTaxId(taxId);
    }
    if (!footerNote.isEmpty()) {
        values.setPdfFooterNote(footerNote);
    }
    return recordOf<store::CompanyProfile>(values);
}

// A picture of one colour written as `format` into `folder`; returns its path.
inline QString writePicture(const QString& folder, const QString& name, QSize size,
                            const QColor& colour, const char* format = "jpg")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    // The explicit format decides the encoding, not the extension in `name`. The folder must exist
    // already, since the writer creates none.
    QImageWriter writer(path, format);
    writer.write(image);
    return path;
}

}  // namespace pdfsamples

// A handover draft with a company profile and the car drawings, and the
// service that builds its document over a temporary support directory.
class ProtocolPdfFixture : public ::testing::Test {
protected:
    // The client and vehicle are the fixed samples whatever ids `values` holds. Parts not assigned
    // here keep their defaults, so a test adds its own photos and markers to the result.
    protocols::ProtocolPdfData sample(
        const store::ProtocolsCompanion& values = pdfsamples::protocolValues()) const
    {
        using namespace pdfsamples;
        protocols::ProtocolPdfData data;
        data.protocol = recordOf<store::Protocol>(values);
        data.client = client();
        data.vehicle = vehicle();
        data.companyProfile = profile(QStringLiteral("Auto Serwis Nowak"),
                                      QStringLiteral("5252525252"), QStringLiteral("Serwis"));
        data.diagramImages = await(protocols::loadVehicleDiagramImages());
        return data;
    }

    // Waits for the service's task to end, so a test gets the finished bytes from a plain call.
    QByteArray build(const protocols::ProtocolPdfData& data) const
    {
        return await(service_.buildProtocolPdf(data));
    }

    // A one-colour JPEG in a protocol folder of the support directory (a
    // stored photo outside it is never read).
    QString picture(const QString& name, QSize size = {64, 48},
                    const QColor& colour = Qt::red) const
    {
        return pdfsamples::writePicture(photosFolder(), name, size, colour);
    }

    QString photosFolder() const
    {
        const QString folder = QDir(data_.dataDir().root()).filePath(QStringLiteral("photos/2026/pdf"));
        // Creates missing parents too and succeeds when the folder exists, so each picture can ask
        // for it again.
        QDir().mkpath(folder);
        return folder;
    }

    static QString photoId(int n) { return QStringLiteral("photo-%1").arg(n); }

    TempDataDir data_;
    // A folder outside the support directory, for files a test puts there.
    TempDataDir files_;
    // Must stay below data_: members are built in order of declaration, and this one takes its
    // directory from data_. They are destroyed in reverse, so the service goes before the
    // directory does.
    protocols::ProtocolPdfService service_{data_.dataDir()};
};

}  // namespace welmora::test
