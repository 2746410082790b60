#pragma once

#include "store/files/DataDir.h"
#include "store/integrity/SealPayload.h"
#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace welmora::store {

class Database;
class DeviceIdentity;
class DeviceKeyStore;
class Executor;
class Transaction;

// The fixed previous hash of the first seal of every chain.
inline constexpr const char* kChainStartMarker = "GENESIS";

// The verdict on one protocol's seal chain.
struct IntegrityReport {
    ProtocolIntegrityStatus status;
    QString message;  // a Polish sentence
    int sealCount = 0;
    // The payload hash that the first seal stores, as stored; none without
    // seals. The protocol's PDF prints its beginning as the content signature.
    std::optional<QString> firstPayloadHash;
};

// Appends signed seals to a protocol's hash chain and verifies the chain
// against the protocol's current data and files.
class SealChainService {
public:
    SealChainService(Database& db, DeviceKeyStore& keys, DeviceIdentity& identity,
                     const Clock& clock, DataDir dataDir);

    // Loads or makes the signing key and the device id, so that appending a
    // seal inside a transaction touches neither the secure store nor the file.
    QCoro::Task<void> prepareSigning();

    // Inside the caller's transaction (or a short one of its own when the
    // executor is the database): the closing seal, or an amendment's. The
    // payload is computed from the rows as the transaction sees them, the
    // amendment included, never from the records passed in. Any error (a
    // missing row, a file that cannot be read, signing) propagates, so the
    // caller's transaction is rolled back. Returns the seal as read back.
    QCoro::Task<ProtocolSeal> sealProtocol(Executor& tx, QString protocolId);
    QCoro::Task<ProtocolSeal> sealAmendment(Executor& tx, QString protocolId, Amendment amendment);
    QCoro::Task<ProtocolSeal> appendSeal(Executor& tx, QString protocolId, SealKind kind,
                                         std::optional<Amendment> amendment);

    // The payload hash of the protocol's current rows and files: its client
    // and vehicle (NoRowFoundException when one is missing), its live photos
    // hashed now, its live markers, its signature image and the company logo.
    // Files are read at their resolved stored paths on a worker thread; a
    // missing file counts as empty content.
    QCoro::Task<QString> currentPayloadHash(Executor& ex, Protocol protocol,
                                            std::optional<Amendment> amendment);

    // Reads the chain and the protocol's rows in a transaction of its own (so
    // never call it inside one), then hashes the files after it has ended;
    // every finding is in the report. An unknown id raises
    // NoRowFoundException.
    QCoro::Task<IntegrityReport> verifyProtocol(QString protocolId);

    // The protocol row, deleted or not; NoRowFoundException when there is none.
    QCoro::Task<Protocol> loadProtocol(Executor& ex, QString protocolId);

private:
    QCoro::Task<ProtocolSeal> appendIn(Transaction& tx, QString protocolId, SealKind kind,
                                       std::optional<Amendment> amendment);

    Database& db_;
    DeviceKeyStore& keys_;
    DeviceIdentity& identity_;
    const Clock& clock_;
    DataDir dataDir_;
};

}  // namespace welmora::store
