#include "store/integrity/SealPayloadInputs.h"

#include "store/repositories/CompanyProfileRepository.h"

namespace welmora::store {
namespace {

const QString kSelectLivePhotos =
    QStringLiteral("SELECT * FROM photos WHERE protocol_id = ? AND is_deleted = 0");
const QString kSelectLiveMarkers =
    QStringLiteral("SELECT * FROM damage_markers WHERE protocol_id = ? AND is_deleted = 0");

}  // namespace

// The protocol's client and vehicle (NoRowFoundException when one is
// missing), the paths of its live photos, its live markers, its signature
// image and the company logo.
QCoro::Task<PayloadRows> readPayloadRows(Executor& ex, Protocol protocol)
{
    Client client = co_await requireRow<Client>(ex, protocol.clientId());
    Vehicle vehicle = co_await requireRow<Vehicle>(ex, protocol.vehicleId());

    SqlArgs photoArgs{protocol.id()};
    const SqlRows photoRows = co_await ex.select(kSelectLivePhotos, photoArgs);
    const std::vector<Photo> photos = readRows<Photo>(photoRows);

    SqlArgs markerArgs{protocol.id()};
    const SqlRows markerRows = co_await ex.select(kSelectLiveMarkers, markerArgs);
    std::vector<DamageMarker> markers = readRows<DamageMarker>(markerRows);

    const std::optional<CompanyProfile> profile = co_await CompanyProfileRepository::get(ex);

    QStringList photoPaths;
    for (const Photo& photo : photos) {
        photoPaths.append(photo.filePath());
    }
    std::optional<QString> logoPath = profile ? profile->logoPath() : std::nullopt;
    std::optional<QString> signaturePath = protocol.signaturePngPath();
    co_return PayloadRows{std::move(client),  std::move(vehicle),    std::move(protocol),
                          std::move(markers), std::move(photoPaths), std::move(signaturePath),
                          std::move(logoPath)};
}

// The files the rows name, hashed now on a worker; with `earlierLogos`, the
// kept earlier logos too.
QCoro::Task<PayloadInputs> hashPayloadFiles(DataDir dataDir, PayloadRows rows, bool earlierLogos)
{
    FileDigests digests = co_await digestStoredFiles(
        std::move(dataDir), rows.photoPaths, rows.signaturePath, rows.logoPath, earlierLogos);
    co_return PayloadInputs{std::move(rows.client), std::move(rows.vehicle),
                            std::move(rows.protocol), std::move(rows.markers), std::move(digests)};
}

// The rows and, inside the same transaction, the files: a seal covers the
// files as they are while its row is written.
QCoro::Task<PayloadInputs> readPayloadInputs(Executor& ex, DataDir dataDir, Protocol protocol,
                                             bool earlierLogos)
{
    PayloadRows rows = co_await readPayloadRows(ex, std::move(protocol));
    // The transaction waits while a worker reads the files.
    PayloadInputs inputs =
        co_await hashPayloadFiles(std::move(dataDir), std::move(rows), earlierLogos);
    co_return inputs;
}

}  // namespace welmora::store
