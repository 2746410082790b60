#include "store/integrity/SealChainService.h"

#include "store/sql/RecordQueries.h"

#include "store/files/EarlierLogos.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/integrity/SealPayloadInputs.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/PolishPlural.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Database.h"
#include "store/sql/RowWriter.h"

#include <QHash>

#include <algorithm>

namespace welmora::store {
namespace {

const QString kSelectLastSeal = QStringLiteral(
    "SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence DESC LIMIT 1");
const QString kSelectChain = QStringLiteral(
    "SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence ASC, rowid ASC");
const QString kSelectAmendmentsOf = QStringLiteral(
    "SELECT * FROM amendments WHERE original_protocol_id = ? ORDER BY created_at ASC, rowid ASC");

const QString kDraftMessage =
    QStringLiteral("Protokół jest wciąż szkicem — nic nie zostało jeszcze zapieczętowane.");
const QString kLegacyMessage = QStringLiteral(
    "Protokół zamknięto przed wdrożeniem podpisu cyfrowego — integralność nie jest "
    "kryptograficznie zweryfikowana.");
const QString kMissingLinkMessage = QStringLiteral(
    "Brakujące ogniwo łańcucha integralności (oczekiwano pozycji %1, znaleziono %2) — ktoś "
    "usunął lub wstawił wpis poza aplikacją.");
const QString kBrokenLinkMessage =
    QStringLiteral("Łańcuch integralności jest przerwany na pozycji %1.");
const QString kChangedEntryMessage = QStringLiteral(
    "Wpis integralności na pozycji %1 został zmieniony po zapisaniu — przeliczony hash się nie "
    "zgadza z zapisanym.");
const QString kBadSignatureMessage =
    QStringLiteral("Podpis cyfrowy wpisu na pozycji %1 jest nieprawidłowy.");
const QString kMissingAmendmentMessage = QStringLiteral(
    "Ostatni wpis integralności odwołuje się do korekty, której nie ma już w bazie.");
const QString kPayloadMismatchMessage = QStringLiteral(
    "Dane protokołu nie zgadzają się z ostatnim podpisanym zapisem — treść została zmieniona "
    "po zapieczętowaniu.");
const QString kValidMessage =
    QStringLiteral("Łańcuch integralności kompletny i zweryfikowany (%1 %2).");
const QString kEntryOne = QStringLiteral("wpis");
const QString kEntryFew = QStringLiteral("wpisy");
const QString kEntryMany = QStringLiteral("wpisów");

const QString kKindArgument = QStringLiteral("kind");
const QString kKindMismatchMessage = QStringLiteral(
    "Pieczęć korekty wymaga korekty, a pieczęć zamknięcia protokołu nie może jej dotyczyć.");
const QString kAmendmentArgument = QStringLiteral("amendment");
const QString kForeignAmendmentMessage = QStringLiteral("Korekta %1 nie należy do protokołu %2.");

template <class R>
QCoro::Task<std::optional<R>> selectFirst(Executor& ex, QString sql, SqlArgs args)
{
    const SqlRows rows = co_await ex.select(std::move(sql), std::move(args));
    if (rows.empty()) {
        co_return std::nullopt;
    }
    co_return readRow<R>(rows.front());
}

IntegrityReport report(ProtocolIntegrityStatus status, QString message, int sealCount)
{
    return IntegrityReport{status, std::move(message), sealCount};
}

std::optional<Amendment> amendmentById(const std::vector<Amendment>& amendments, const QString& id)
{
    for (const Amendment& amendment : amendments) {
        if (amendment.id() == id) {
            return amendment;
        }
    }
    return std::nullopt;
}

// Once a protocol has seals, every amendment made from its first seal on is
// named by exactly one amendment seal; a chain cut short at its end, or one
// with an amendment sealed twice, otherwise still walks cleanly. The
// missing-link message of the first such finding, or none. `amendments` are
// in the order they were made.
std::optional<QString> findUnsealedAmendment(const std::vector<ProtocolSeal>& seals,
                                             const std::vector<Amendment>& amendments)
{
    const qint64 firstSealSecs = seals.front().timestamp().secsSinceEpoch();
    const auto rankOf = [&amendments](const QString& id) -> qsizetype {
        for (size_t i = 0; i < amendments.size(); ++i) {
            if (amendments[i].id() == id) {
                return static_cast<qsizetype>(i);
            }
        }
        return -1;
    };
    const qint64 last = seals.back().sequence();

    // A second seal of one amendment: its only place is the first one.
    QHash<QString, qint64> sealedAt;
    for (const ProtocolSeal& seal : seals) {
        if (seal.kind() != SealKind::amendment || !seal.amendmentId()) {
            continue;
        }
        const auto earlier = sealedAt.constFind(*seal.amendmentId());
        if (earlier != sealedAt.constEnd()) {
            return kMissingLinkMessage.arg(*earlier).arg(seal.sequence());
        }
        sealedAt.insert(*seal.amendmentId(), seal.sequence());
    }

    for (size_t i = 0; i < amendments.size(); ++i) {
        const Amendment& amendment = amendments[i];
        if (amendment.createdAt().secsSinceEpoch() < firstSealSecs ||
            sealedAt.contains(amendment.id())) {
            continue;
        }
        // It would stand after the closing seal and the seals of the
        // amendments made before it; what stands there instead is reported
        // as found, or the chain's last entry when it ends earlier.
        qint64 position = 0;
        for (const ProtocolSeal& seal : seals) {
            const bool before = seal.kind() != SealKind::amendment ||
                                (seal.amendmentId() && rankOf(*seal.amendmentId()) >= 0 &&
                                 rankOf(*seal.amendmentId()) < static_cast<qsizetype>(i));
            if (before) {
                ++position;
            }
        }
        const qint64 found = position <= last ? position : last;
        return kMissingLinkMessage.arg(position).arg(found);
    }
    return std::nullopt;
}

// The logo digests a seal may have covered, most likely first: the current
// logo, each kept earlier one, and no logo at all.
QStringList logoCandidates(const FileDigests& digests)
{
    QStringList candidates{digests.logo};
    for (const QString& digest : digests.earlierLogos) {
        if (!candidates.contains(digest)) {
            candidates.append(digest);
        }
    }
    if (!candidates.contains(emptyDigest())) {
        candidates.append(emptyDigest());
    }
    return candidates;
}

}  // namespace

SealChainService::SealChainService(Database& db, DeviceKeyStore& keys, DeviceIdentity& identity,
                                   const Clock& clock, DataDir dataDir)
    : db_(db), keys_(keys), identity_(identity), clock_(clock), dataDir_(std::move(dataDir))
{
}

QCoro::Task<void> SealChainService::prepareSigning()
{
    const QString publicKey = co_await keys_.publicKeyBase64();
    const QString deviceId = co_await identity_.deviceId();
    Q_UNUSED(publicKey);
    Q_UNUSED(deviceId);
}

QCoro::Task<ProtocolSeal> SealChainService::sealProtocol(Executor& tx, QString protocolId)
{
    return appendSeal(tx, std::move(protocolId), SealKind::seal, std::nullopt);
}

QCoro::Task<ProtocolSeal> SealChainService::sealAmendment(Executor& tx, QString protocolId,
                                                          Amendment amendment)
{
    return appendSeal(tx, std::move(protocolId), SealKind::amendment, std::move(amendment));
}

QCoro::Task<ProtocolSeal> SealChainService::appendSeal(Executor& tx, QString protocolId,
                                                       SealKind kind,
                                                       std::optional<Amendment> amendment)
{
    // Reading the last sequence and inserting the next must not interleave
    // with another seal: join the caller's transaction, or open one.
    return inTransaction(
        tx, [this, protocolId = std::move(protocolId), kind, amendment = std::move(amendment)](
                Transaction& t) { return appendIn(t, protocolId, kind, amendment); });
}

QCoro::Task<ProtocolSeal> SealChainService::appendIn(Transaction& tx, QString protocolId,
                                                     SealKind kind,
                                                     std::optional<Amendment> amendment)
{
    if ((kind == SealKind::amendment) != amendment.has_value()) {
        throw InvalidArgumentException(kKindArgument, enumName(kind), kKindMismatchMessage);
    }

    const Protocol protocol = co_await loadProtocol(tx, protocolId);

    // The amendment as this transaction sees it, with its times as stored.
    std::optional<Amendment> stored;
    if (amendment) {
        Amendment row = co_await requireRow<Amendment>(tx, amendment->id());
        if (row.originalProtocolId() != protocolId) {
            throw InvalidArgumentException(kAmendmentArgument, row.id(),
                                           kForeignAmendmentMessage.arg(row.id(), protocolId));
        }
        stored = std::move(row);
    }

    const QString payloadHash = co_await currentPayloadHash(tx, protocol, stored);

    SqlArgs lastArgs{protocolId};
    const std::optional<ProtocolSeal> last =
        co_await selectFirst<ProtocolSeal>(tx, kSelectLastSeal, lastArgs);
    const qint64 sequence = last ? last->sequence() + 1 : 0;
    const QString prevHash = last ? last->nodeHash() : QString::fromLatin1(kChainStartMarker);

    const DateTime timestamp = DateTime::fromSecsSinceEpoch(clock_.now().secsSinceEpoch(), true);
    const QString publicKey = co_await keys_.publicKeyBase64();
    const QString nodeText = sealNodeText(protocolId, sequence, kind, prevHash, payloadHash,
                                          sealTimestampText(timestamp), publicKey);
    const QByteArray nodeBytes = nodeText.toUtf8();
    const QString nodeHash = sha256Hex(nodeBytes);
    const QString signature = co_await keys_.sign(nodeBytes);
    const QString deviceId = co_await identity_.deviceId();
    const QString id = newId();

    auto row = ProtocolSealsCompanion::insert(id, protocolId, sequence, kind, prevHash, payloadHash,
                                              nodeHash, signature, publicKey, timestamp);
    row.setDeviceId(deviceId);
    if (stored) {
        row.setAmendmentId(stored->id());
    }
    co_await insertRow(tx, row);

    ProtocolSeal seal = co_await requireRow<ProtocolSeal>(tx, id);
    co_return seal;
}

QCoro::Task<QString> SealChainService::currentPayloadHash(Executor& ex, Protocol protocol,
                                                          std::optional<Amendment> amendment)
{
    const PayloadInputs inputs = co_await readPayloadInputs(ex, dataDir_, protocol, false);
    co_return payloadHashOf(inputs.textWith(inputs.digests.logo, amendment));
}

QCoro::Task<Protocol> SealChainService::loadProtocol(Executor& ex, QString protocolId)
{
    Protocol protocol = co_await requireRow<Protocol>(ex, std::move(protocolId));
    co_return protocol;
}

namespace {

// What a check reads in its transaction: a verdict when the rows alone give
// one, else the seals, the amendments and the rows of the payload.
struct ChainReading {
    std::optional<IntegrityReport> verdict;
    std::vector<ProtocolSeal> seals;
    std::vector<Amendment> amendments;
    std::optional<PayloadRows> rows;
    // Seal 0's payload hash, when the chain starts with it.
    std::optional<QString> firstPayload;
};

// Reads the chain's rows in order into `seals`, each checked against the one
// before it: its place, its fields, its link, its hash and its signature. The
// first fault ends it with the sentence that names it; none when every link holds.
std::optional<QString> readLinks(const QString& protocolId, const SqlRows& chainRows,
                                 std::vector<ProtocolSeal>& seals)
{
    QString expectedPrev = QString::fromLatin1(kChainStartMarker);
    for (int j = 0; j < static_cast<int>(chainRows.size()); ++j) {
        const SqlRow& row = chainRows[static_cast<size_t>(j)];
        const qint64 sequence = row.integer(u"sequence", -1);
        if (sequence != j) {
            return kMissingLinkMessage.arg(j).arg(sequence);
        }
        // A kind that names nothing (or any other value that no seal can
        // hold) is a changed entry.
        std::optional<ProtocolSeal> read;
        try {
            read = readRow<ProtocolSeal>(row);
        } catch (const DataException&) {
        }
        if (!read) {
            return kChangedEntryMessage.arg(j);
        }
        const ProtocolSeal& seal = *read;
        if (seal.prevHash() != expectedPrev) {
            return kBrokenLinkMessage.arg(j);
        }
        const QString nodeText = sealNodeText(
            protocolId, seal.sequence(), seal.kind(), seal.prevHash(), seal.payloadHash(),
            sealTimestampText(seal.timestamp()), seal.devicePublicKey());
        const QByteArray nodeBytes = nodeText.toUtf8();
        expectedPrev = seal.nodeHash();
        if (sha256Hex(nodeBytes) != seal.nodeHash()) {
            return kChangedEntryMessage.arg(j);
        }
        if (!verifySignature(nodeBytes, seal.signature(), seal.devicePublicKey())) {
            return kBadSignatureMessage.arg(j);
        }
        seals.push_back(seal);
    }
    return std::nullopt;
}

QCoro::Task<ChainReading> readChainIn(Transaction& tx, QString protocolId)
{
    ChainReading reading;
    const Protocol protocol = co_await requireRow<Protocol>(tx, protocolId);

    SqlArgs chainArgs{protocolId};
    const SqlRows chainRows = co_await tx.select(kSelectChain, chainArgs);
    // A protocol with seals is closed whatever its status says: a status set
    // back to draft is checked like any other change.
    if (chainRows.empty()) {
        if (protocol.status() != ProtocolStatus::finalized) {
            reading.verdict = report(ProtocolIntegrityStatus::draft, kDraftMessage, 0);
            co_return reading;
        }
        reading.verdict = report(ProtocolIntegrityStatus::legacySealed, kLegacyMessage, 0);
        co_return reading;
    }

    const int count = static_cast<int>(chainRows.size());
    std::optional<QString> firstPayload;
    if (chainRows.front().integer(u"sequence", -1) == 0) {
        firstPayload = chainRows.front().text(u"payload_hash");
    }
    reading.firstPayload = firstPayload;
    const auto withFirst = [&firstPayload](IntegrityReport verdict) {
        verdict.firstPayloadHash = firstPayload;
        return verdict;
    };
    const auto tampered = [count, &withFirst](QString message) {
        return withFirst(report(ProtocolIntegrityStatus::tampered, std::move(message), count));
    };

    std::vector<ProtocolSeal>& seals = reading.seals;
    if (const std::optional<QString> broken = readLinks(protocolId, chainRows, seals)) {
        reading.verdict = tampered(*broken);
        co_return reading;
    }

    SqlArgs amendmentArgs{protocolId};
    const SqlRows amendmentRows = co_await tx.select(kSelectAmendmentsOf, amendmentArgs);
    reading.amendments = readRows<Amendment>(amendmentRows);
    const std::vector<Amendment>& amendments = reading.amendments;
    if (const std::optional<QString> gap = findUnsealedAmendment(seals, amendments)) {
        reading.verdict = tampered(*gap);
        co_return reading;
    }

    reading.rows = co_await readPayloadRows(tx, protocol);
    co_return reading;
}

// Hashes the files the rows name and compares every seal's payload.
QCoro::Task<IntegrityReport> checkPayloads(DataDir dataDir, ChainReading reading)
{
    const std::vector<ProtocolSeal>& seals = reading.seals;
    const std::vector<Amendment>& amendments = reading.amendments;
    const int count = static_cast<int>(seals.size());
    const std::optional<QString> firstPayload = reading.firstPayload;
    const auto withFirst = [&firstPayload](IntegrityReport verdict) {
        verdict.firstPayloadHash = firstPayload;
        return verdict;
    };
    const auto tampered = [count, &withFirst](QString message) {
        return withFirst(report(ProtocolIntegrityStatus::tampered, std::move(message), count));
    };
    // Every seal's payload, not only the last one's: the protocol's own data
    // cannot change after closing, so each seal must match it with its own
    // amendment, under the logo it covered.
    const PayloadInputs inputs =
        co_await hashPayloadFiles(std::move(dataDir), std::move(*reading.rows), true);
    const QStringList logos = logoCandidates(inputs.digests);
    for (int j = 0; j < count; ++j) {
        const ProtocolSeal& seal = seals[static_cast<size_t>(j)];
        std::optional<Amendment> amendment;
        if (seal.amendmentId()) {
            amendment = amendmentById(amendments, *seal.amendmentId());
            if (!amendment) {
                co_return tampered(j == count - 1 ? kMissingAmendmentMessage
                                                  : kPayloadMismatchMessage);
            }
        }
        if (seal.kind() != SealKind::amendment) {
            amendment.reset();
        }
        const bool matches = std::any_of(logos.begin(), logos.end(), [&](const QString& logo) {
            return payloadHashOf(inputs.textWith(logo, amendment)) == seal.payloadHash();
        });
        if (!matches) {
            co_return tampered(kPayloadMismatchMessage);
        }
    }
    const QString word = polishPlural(count, kEntryOne, kEntryFew, kEntryMany);
    co_return withFirst(
        report(ProtocolIntegrityStatus::valid, kValidMessage.arg(count).arg(word), count));
}

}  // namespace

QCoro::Task<IntegrityReport> SealChainService::verifyProtocol(QString protocolId)
{
    // The rows in one reader's transaction, so a seal appended meanwhile
    // cannot make the chain and the data disagree for a moment; the files
    // are hashed after it has ended, since every other statement of the
    // program waits while a transaction is open, and hashing a protocol's
    // photos takes long. A file changed in between is a finding either way.
    QCoro::Task<ChainReading> reading =
        db_.transaction([protocolId](Transaction& tx) { return readChainIn(tx, protocolId); },
                        TransactionMode::read);
    ChainReading read = co_await std::move(reading);
    if (read.verdict) {
        co_return *read.verdict;
    }
    IntegrityReport verdict = co_await checkPayloads(dataDir_, std::move(read));
    co_return verdict;
}

}  // namespace welmora::store
