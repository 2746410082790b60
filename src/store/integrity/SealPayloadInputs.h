#pragma once

#include "store/files/DataDir.h"
#include "store/integrity/SealPayload.h"
#include "store/records/Records.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Executor.h"
#include "store/sql/RecordQueries.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the seal chain reads of a protocol to build its payload: the rows, in
// the caller's transaction, and the digests of the files they name.
namespace welmora::store {

// A row the chain needs, which must exist: its absence is a broken
// database, not a user's mistake.
template <class R>
QCoro::Task<R> requireRow(Executor& ex, QString id)
{
    std::optional<R> record = co_await findById<R>(ex, id);
    if (!record) {
        throw NoRowFoundException(R::table().sqlName, QStringLiteral("id = ") + id);
    }
    R found = std::move(*record);
    co_return found;
}

// Everything a payload is made of but the logo and the amendment, read once
// and used for every seal of a chain.
struct PayloadInputs {
    Client client;
    Vehicle vehicle;
    Protocol protocol;
    std::vector<DamageMarker> markers;
    FileDigests digests;

    QString textWith(const QString& logoDigest, const std::optional<Amendment>& amendment) const
    {
        // The stored sha256_hash of a photo is not used: the file's content now counts.
        static const std::vector<DamageMarker> noMarkers;
        return payloadText(client, vehicle, protocol, digests.photos, markers, noMarkers,
                           digests.signature, logoDigest, amendment);
    }
};

// The rows a payload is made of, read in one transaction; the files they
// name are hashed later (`hashPayloadFiles`).
struct PayloadRows {
    Client client;
    Vehicle vehicle;
    Protocol protocol;
    std::vector<DamageMarker> markers;
    QStringList photoPaths;
    std::optional<QString> signaturePath;
    std::optional<QString> logoPath;
};

// The protocol's client and vehicle (NoRowFoundException when one is
// missing), the paths of its live photos, its live markers, its signature
// image and the company logo.
QCoro::Task<PayloadRows> readPayloadRows(Executor& ex, Protocol protocol);

// The files the rows name, hashed now on a worker; with `earlierLogos`, the
// kept earlier logos too.
QCoro::Task<PayloadInputs> hashPayloadFiles(DataDir dataDir, PayloadRows rows, bool earlierLogos);

// The rows and, inside the same transaction, the files: a seal covers the
// files as they are while its row is written.
QCoro::Task<PayloadInputs> readPayloadInputs(Executor& ex, DataDir dataDir, Protocol protocol,
                                             bool earlierLogos);

}  // namespace welmora::store
