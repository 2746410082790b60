#include "store/integrity/SealChainService.h"

#include "store/repositories/CompanyProfileRepository.h"
#include "store/sql/RecordQueries.h"

#include "store/files/EarlierLogos.h"
#include "store/files/StoredPath.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/integrity/FileHasher.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/PolishPlural.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/RowWriter.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace welmora::store {
namespace {

const QString kSelectLivePhotos =
    QStringLiteral("SELECT * FROM photos WHERE protocol_id = ? AND is_deleted = 0");
const QString kSelectLiveMarkers =
    QStringLiteral("SELECT * FROM damage_markers WHERE protocol_id = ? AND is_deleted = 0");
const QString kSelectLastSeal = QStringLiteral(
    "SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence DESC LIMIT 1");
const QString kSelectChain = QStringLiteral(
    "SELECT * FROM protocol_seals WHERE protocol_id = ? ORDER BY sequence ASC, rowid ASC");
const QString kSelectAmendmentsOf = QStringLiteral(
    "SELECT * FROM amendments WHERE original_protocol_id = ? ORDER BY created_at ASC, rowid ASC");

const QString kIdKey = QStringLiteral("id = ");

const QString kNodePrefix = QStringLiteral("protocol-seal|v1|");
const QString kAmendmentLine = QStringLiteral("amendment");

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

const QString kUnreadableFile = QStringLiteral("Nie udało się odczytać pliku");

QString sha256Hex(QByteArrayView data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

const QString& emptyDigest()
{
    static const QString digest = sha256Hex(QByteArrayView());
    return digest;
}

QString digestOf(const std::optional<QByteArray>& bytes)
{
    return bytes ? sha256Hex(*bytes) : emptyDigest();
}

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? trimmed(*text) : QString();
}

// The payload text once every file is reduced to its digest.
QString payloadText(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                    QStringList photoDigests, const std::vector<DamageMarker>& markers,
                    const std::vector<DamageMarker>& additionalMarkers,
                    const QString& signatureDigest, const QString& logoDigest,
                    const std::optional<Amendment>& amendment)
{
    QStringList lines{
        protocol.id(),
        protocol.documentNumber(),
        enumName(protocol.kind()),
        enumName(protocol.status()),
        protocol.finalizedAt() ? sealTimestampText(*protocol.finalizedAt()) : QString(),
        protocol.mileageKm() ? QString::number(*protocol.mileageKm()) : QString(),
        trimmedOrEmpty(protocol.fuelLevel()),
        trimmedOrEmpty(protocol.equipmentNotes()),
        trimmedOrEmpty(protocol.damageNotes()),
        client.id(),
        vehicle.id(),
        vehicle.registrationNumber(),
    };

    // QString's operator< compares UTF-16 code units one by one.
    std::sort(photoDigests.begin(), photoDigests.end());
    lines += photoDigests;

    QStringList markerLines;
    for (const DamageMarker& marker : markers) {
        markerLines.append(markerPayloadLine(marker));
    }
    for (const DamageMarker& marker : additionalMarkers) {
        markerLines.append(markerPayloadLine(marker));
    }
    std::sort(markerLines.begin(), markerLines.end());
    lines += markerLines;

    lines.append(signatureDigest);
    lines.append(logoDigest);

    if (amendment) {
        lines.append(kAmendmentLine);
        lines.append(amendment->id());
        lines.append(sealTimestampText(amendment->createdAt()));
        lines.append(trimmed(amendment->reason()));
        lines.append(trimmed(amendment->changedByName()));
        lines.append(trimmed(amendment->changesDescription()));
    }

    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

QString payloadHashOf(const QString& text)
{
    return sha256Hex(text.toUtf8());
}

// The digest of a stored file's current content at its resolved place; a
// missing file (or none stored) counts as empty content. Runs on a worker.
QString digestOfStoredFile(const DataDir& dataDir, const std::optional<QString>& storedPath)
{
    if (!storedPath) {
        return emptyDigest();
    }
    const QString path = resolveStoredPath(dataDir, *storedPath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return emptyDigest();
    }
    try {
        return FileHasher::sha256OfFileNow(path);
    } catch (const FileSystemException&) {
        // Removed between the look and the read: as missing as before.
        if (!QFileInfo::exists(path)) {
            return emptyDigest();
        }
        throw;
    }
}

struct FileDigests {
    QStringList photos;  // in the order of the paths given
    QString signature;
    QString logo;
    QStringList earlierLogos;  // of the kept earlier logo files, when asked for
};

QCoro::Task<FileDigests> digestStoredFiles(DataDir dataDir, QStringList photoPaths,
                                           std::optional<QString> signaturePath,
                                           std::optional<QString> logoPath, bool earlierLogos)
{
    auto work = [dataDir = std::move(dataDir), photoPaths = std::move(photoPaths),
                 signaturePath = std::move(signaturePath), logoPath = std::move(logoPath),
                 earlierLogos] {
        FileDigests digests;
        for (const QString& path : photoPaths) {
            digests.photos.append(digestOfStoredFile(dataDir, path));
        }
        digests.signature = digestOfStoredFile(dataDir, signaturePath);
        digests.logo = digestOfStoredFile(dataDir, logoPath);
        if (earlierLogos) {
            for (const QString& file : earlierLogoFiles(dataDir)) {
                digests.earlierLogos.append(digestOfStoredFile(dataDir, file));
            }
        }
        return digests;
    };
    FileDigests digests = co_await runInBackground(std::move(work));
    co_return digests;
}

template <class R>
QCoro::Task<std::optional<R>> selectFirst(Executor& ex, QString sql, SqlArgs args)
{
    const SqlRows rows = co_await ex.select(std::move(sql), std::move(args));
    if (rows.empty()) {
        co_return std::nullopt;
    }
    co_return readRow<R>(rows.front());
}

// A row the chain needs, which must exist: its absence is a broken
// database, not a user's mistake.
template <class R>
QCoro::Task<R> requireRow(Executor& ex, QString id)
{
    std::optional<R> record = co_await findById<R>(ex, id);
    if (!record) {
        throw NoRowFoundException(R::table().sqlName, kIdKey + id);
    }
    R found = std::move(*record);
    co_return found;
}

IntegrityReport report(ProtocolIntegrityStatus status, QString message, int sealCount)
{
    return IntegrityReport{status, std::move(message), sealCount};
}

// 0.0001 in units of the fourth decimal: |value| = whole + units / 10000,
// rounded to the closest, with an exact tie going towards +infinity.
struct FourDecimals {
    double whole = 0;  // an integer value
    quint64 units = 0;
};

FourDecimals roundToFourDecimals(double magnitude, bool negative)
{
    double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;  // exact for every double
    int exponent = 0;
    const double mantissa = std::frexp(fraction, &exponent);  // fraction = mantissa * 2^exponent
    // fraction = m * 2^(exponent - 53) with m a whole number below 2^53, so
    // fraction * 10^4 = (m * 625) * 2^(exponent - 49), m * 625 below 2^63.
    const quint64 m = static_cast<quint64>(std::ldexp(mantissa, 53));
    const quint64 scaled = m * 625;
    const int shift = 49 - exponent;  // > 0 for every fraction below 1
    quint64 units = 0;
    quint64 remainder = scaled;
    bool aboveHalf = false;
    bool atHalf = false;
    if (fraction != 0) {
        if (shift < 64) {
            units = scaled >> shift;
            remainder = scaled - (units << shift);
            const quint64 half = quint64(1) << (shift - 1);
            aboveHalf = remainder > half;
            atHalf = remainder == half;
        }
        // With shift >= 64 the fraction is far below half a unit.
    }
    if (aboveHalf || (atHalf && !negative)) {
        ++units;
    }
    if (units == 10000) {
        units = 0;
        whole += 1;
    }
    return FourDecimals{whole, units};
}

QString wholeNumberText(double whole)
{
    if (whole < 9.2e18) {
        return QString::number(static_cast<quint64>(whole));
    }
    return QString::number(whole, 'f', 0);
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

QString formatMarkerCoordinate(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    const bool negative = std::signbit(value);
    const FourDecimals rounded = roundToFourDecimals(std::fabs(value), negative);
    QString text = wholeNumberText(rounded.whole) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(rounded.units, 4, 10, QLatin1Char('0'));
    // Zero has no sign: -0.0 and small negative values both read "0.0000".
    if (negative && (rounded.whole != 0 || rounded.units != 0)) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

QString markerPayloadLine(const DamageMarker& marker)
{
    return enumName(marker.view()) + QLatin1Char('|') + enumName(marker.kind()) + QLatin1Char('|') +
           formatMarkerCoordinate(marker.x()) + QLatin1Char('|') +
           formatMarkerCoordinate(marker.y());
}

QString sealTimestampText(const DateTime& moment)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(moment.msecsSinceEpoch(), Qt::UTC);
    const QDate date = utc.date();
    const QTime time = utc.time();
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero)
        .arg(time.hour(), 2, 10, zero)
        .arg(time.minute(), 2, 10, zero)
        .arg(time.second(), 2, 10, zero)
        .arg(time.msec(), 3, 10, zero);
}

QString sealNodeText(const QString& protocolId, qint64 sequence, SealKind kind,
                     const QString& prevHash, const QString& payloadHash,
                     const QString& timestampText, const QString& publicKeyBase64)
{
    const QStringList fields{
        protocolId,    QString::number(sequence), enumName(kind), prevHash, payloadHash,
        timestampText, publicKeyBase64,
    };
    return kNodePrefix + fields.join(QLatin1Char('|'));
}

QString protocolPayloadText(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                            const std::vector<Photo>& photos,
                            const std::vector<DamageMarker>& markers,
                            const std::optional<QByteArray>& signaturePng,
                            const std::optional<QByteArray>& logo,
                            const std::optional<Amendment>& amendment,
                            const std::vector<DamageMarker>& additionalMarkers)
{
    QStringList photoDigests;
    for (const Photo& photo : photos) {
        photoDigests.append(photo.sha256Hash());
    }
    return payloadText(client, vehicle, protocol, std::move(photoDigests), markers,
                       additionalMarkers, digestOf(signaturePng), digestOf(logo), amendment);
}

QString protocolPayloadHash(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                            const std::vector<Photo>& photos,
                            const std::vector<DamageMarker>& markers,
                            const std::optional<QByteArray>& signaturePng,
                            const std::optional<QByteArray>& logo,
                            const std::optional<Amendment>& amendment,
                            const std::vector<DamageMarker>& additionalMarkers)
{
    return payloadHashOf(protocolPayloadText(client, vehicle, protocol, photos, markers,
                                             signaturePng, logo, amendment, additionalMarkers));
}

std::optional<QByteArray> readFileIfExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) {
            return std::nullopt;
        }
        throw FileSystemException(kUnreadableFile, path, file.errorString());
    }
    return file.readAll();
}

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
    QString expectedPrev = QString::fromLatin1(kChainStartMarker);
    for (int j = 0; j < count; ++j) {
        const SqlRow& row = chainRows[static_cast<size_t>(j)];
        const qint64 sequence = row.integer(u"sequence", -1);
        if (sequence != j) {
            reading.verdict = tampered(kMissingLinkMessage.arg(j).arg(sequence));
            co_return reading;
        }
        // A kind that names nothing (or any other value that no seal can
        // hold) is a changed entry.
        std::optional<ProtocolSeal> read;
        try {
            read = readRow<ProtocolSeal>(row);
        } catch (const DataException&) {
        }
        if (!read) {
            reading.verdict = tampered(kChangedEntryMessage.arg(j));
            co_return reading;
        }
        const ProtocolSeal& seal = *read;
        if (seal.prevHash() != expectedPrev) {
            reading.verdict = tampered(kBrokenLinkMessage.arg(j));
            co_return reading;
        }
        const QString nodeText = sealNodeText(
            protocolId, seal.sequence(), seal.kind(), seal.prevHash(), seal.payloadHash(),
            sealTimestampText(seal.timestamp()), seal.devicePublicKey());
        const QByteArray nodeBytes = nodeText.toUtf8();
        expectedPrev = seal.nodeHash();
        if (sha256Hex(nodeBytes) != seal.nodeHash()) {
            reading.verdict = tampered(kChangedEntryMessage.arg(j));
            co_return reading;
        }
        if (!verifySignature(nodeBytes, seal.signature(), seal.devicePublicKey())) {
            reading.verdict = tampered(kBadSignatureMessage.arg(j));
            co_return reading;
        }
        seals.push_back(seal);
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
