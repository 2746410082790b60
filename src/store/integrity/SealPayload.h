#pragma once

#include "store/files/DataDir.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a seal covers, as text and digests: the canonical payload of a
// protocol, the text of a chain node, and the digests of the files they
// name. The chain itself (SealChainService) signs and checks them.
namespace welmora::store {

// "x.xxxx": the closest value with four decimals, ties to the larger one.
QString formatMarkerCoordinate(double value);
// "view|kind|x.xxxx|y.xxxx"; the note is not sealed.
QString markerPayloadLine(const DamageMarker& marker);
// "2026-03-05T09:41:07.000Z"
QString sealTimestampText(const DateTime& moment);
// "protocol-seal|v1|id|sequence|kind|prev|payload|timestamp|publicKey"
QString sealNodeText(const QString& protocolId, qint64 sequence, SealKind kind,
                     const QString& prevHash, const QString& payloadHash,
                     const QString& timestampText, const QString& publicKeyBase64);
// The canonical payload text and its SHA-256 (64 lower-case hex digits).
QString protocolPayloadText(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                            const std::vector<Photo>& photos,
                            const std::vector<DamageMarker>& markers,
                            const std::optional<QByteArray>& signaturePng,
                            const std::optional<QByteArray>& logo,
                            const std::optional<Amendment>& amendment = std::nullopt,
                            const std::vector<DamageMarker>& additionalMarkers = {});
QString protocolPayloadHash(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                            const std::vector<Photo>& photos,
                            const std::vector<DamageMarker>& markers,
                            const std::optional<QByteArray>& signaturePng,
                            const std::optional<QByteArray>& logo,
                            const std::optional<Amendment>& amendment = std::nullopt,
                            const std::vector<DamageMarker>& additionalMarkers = {});

// The whole content of the file when it exists, else none. Reads on the
// calling thread; a file that exists but cannot be read raises
// FileSystemException.
std::optional<QByteArray> readFileIfExists(const QString& path);

// ---- Shared with the chain ----

// 64 lower-case hex digits of the SHA-256 of `data`.
QString sha256Hex(QByteArrayView data);
// The digest of no content: what a missing file counts as.
const QString& emptyDigest();
// The payload text once every file is reduced to its digest.
QString payloadText(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                    QStringList photoDigests, const std::vector<DamageMarker>& markers,
                    const std::vector<DamageMarker>& additionalMarkers,
                    const QString& signatureDigest, const QString& logoDigest,
                    const std::optional<Amendment>& amendment);
QString payloadHashOf(const QString& text);

// The digests of a protocol's stored files as they are now.
struct FileDigests {
    QStringList photos;  // in the order of the paths given
    QString signature;
    QString logo;
    QStringList earlierLogos;  // of the kept earlier logo files, when asked for
};

// Hashes the files on a worker thread; a missing file (or none stored)
// counts as empty content. With `earlierLogos`, the kept earlier logo files too.
QCoro::Task<FileDigests> digestStoredFiles(DataDir dataDir, QStringList photoPaths,
                                           std::optional<QString> signaturePath,
                                           std::optional<QString> logoPath, bool earlierLogos);

}  // namespace welmora::store
