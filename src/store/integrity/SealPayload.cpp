/*
 * Turns a protocol and its files into one fixed text, hashes that text, and builds the separate
 * text that a seal signs. Files are reduced to SHA-256 digests on a worker by digestStoredFiles,
 * and payloadText lays these out with the row fields, one value to a line. The hash of the result
 * goes into sealNodeText beside the previous seal's hash. SealChainService builds the node text
 * once when sealing and again when checking, so a change to a line, its order or its number format
 * makes existing seals fail verification.
 */
#include "store/integrity/SealPayload.h"

#include "store/files/EarlierLogos.h"
#include "store/files/StoredPath.h"
#include "store/integrity/FileHasher.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Background.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace welmora::store {
namespace {

// Starts the bytes that are hashed and signed for each seal, so stored seals verify only while it
// stays exactly as it is.
const QString kNodePrefix = QStringLiteral("protocol-seal|v1|");
const QString kAmendmentLine = QStringLiteral("amendment");
const QString kUnreadableFile = QStringLiteral("Nie udało się odczytać pliku");

// Absent bytes and bytes of length zero give the same digest, so a payload cannot tell them apart.
QString digestOf(const std::optional<QByteArray>& bytes)
{
    return bytes ? sha256Hex(*bytes) : emptyDigest();
}

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? trimmed(*text) : QString();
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
        // A file that is still there but cannot be read must not pass for a missing one, or a new
        // seal would cover empty content in its place.
        throw;
    }
}

// 0.0001 in units of the fourth decimal: |value| = whole + units / 10000,
// rounded to the closest, with an exact tie going towards +infinity.
struct FourDecimals {
    double whole = 0;  // an integer value
    // From 0 to 9999 once roundToFourDecimals has carried a full 10000 into the whole part.
    quint64 units = 0;
};

// Takes a finite magnitude without its sign and works in integers, so no second floating-point
// rounding can shift a tie. For 0.03125 the mantissa is 0.5 and the exponent -4, so shift is 53,
// units 312 and the remainder exactly half: the positive value becomes 0.0313, the negative one
// -0.0312.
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
        // Shifting a 64-bit value by 64 or more is undefined in C++, so tinier fractions skip the
        // division and keep units at 0.
        if (shift < 64) {
            units = scaled >> shift;
            remainder = scaled - (units << shift);
            const quint64 half = quint64(1) << (shift - 1);
            aboveHalf = remainder > half;
            atHalf = remainder == half;
        }
        // With shift >= 64 the fraction is far below half a unit.
    }
    // The magnitude has lost its sign, so rounding a tie up is towards +infinity only for a
    // positive value; a negative tie keeps the smaller magnitude.
    if (aboveHalf || (atHalf && !negative)) {
        ++units;
    }
    // 0.99996 gives 9999 units with a remainder above half, hence 10000, which has to become
    // 1.0000 and not a five-digit fraction.
    if (units == 10000) {
        units = 0;
        whole += 1;
    }
    return FourDecimals{whole, units};
}

QString wholeNumberText(double whole)
{
    // The cast is defined only for values that fit in 64 bits, so larger ones are formatted as
    // doubles.
    if (whole < 9.2e18) {
        return QString::number(static_cast<quint64>(whole));
    }
    return QString::number(whole, 'f', 0);
}

}  // namespace

QString sha256Hex(QByteArrayView data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Computed on first use, which may be on a worker; the static is initialised once even then, and
// the reference stays valid afterwards.
const QString& emptyDigest()
{
    static const QString digest = sha256Hex(QByteArrayView());
    return digest;
}

QString payloadText(const Client& client, const Vehicle& vehicle, const Protocol& protocol,
                    QStringList photoDigests, const std::vector<DamageMarker>& markers,
                    const std::vector<DamageMarker>& additionalMarkers,
                    const QString& signatureDigest, const QString& logoDigest,
                    const std::optional<Amendment>& amendment)
{
    // An absent value still takes up its line, so later fields keep their places. Status and
    // closing time are included, so both must have their final values before the closing seal is
    // computed. Of the client only the id counts, and of the vehicle the id and registration
    // number.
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
    // Equal photos keep a line each, so the number of photos counts as well as their content.
    lines += photoDigests;

    // Both lists are sorted as one, so neither the order of the rows nor which list a marker came
    // in affects the hash.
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

    // Without an amendment nothing is added, not even empty lines, so a closing seal's text ends
    // at the logo digest.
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

QCoro::Task<FileDigests> digestStoredFiles(DataDir dataDir, QStringList photoPaths,
                                           std::optional<QString> signaturePath,
                                           std::optional<QString> logoPath, bool earlierLogos)
{
    // The worker owns its copies of the paths, so it does not depend on the caller's objects while
    // it runs.
    auto work = [dataDir = std::move(dataDir), photoPaths = std::move(photoPaths),
                 signaturePath = std::move(signaturePath), logoPath = std::move(logoPath),
                 earlierLogos] {
        FileDigests digests;
        for (const QString& path : photoPaths) {
            digests.photos.append(digestOfStoredFile(dataDir, path));
        }
        digests.signature = digestOfStoredFile(dataDir, signaturePath);
        digests.logo = digestOfStoredFile(dataDir, logoPath);
        // A check needs these because logoCandidates tries earlier logos against each seal; a new
        // seal covers just the current one.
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

QString formatMarkerCoordinate(double value)
{
    // NaN and the infinities are dealt with first, since the rounding below needs a finite number.
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    const bool negative = std::signbit(value);
    const FourDecimals rounded = roundToFourDecimals(std::fabs(value), negative);
    // The padding keeps the decimal places: 313 units must read .0313, not .313.
    QString text = wholeNumberText(rounded.whole) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(rounded.units, 4, 10, QLatin1Char('0'));
    // Zero has no sign: -0.0 and small negative values both read "0.0000".
    if (negative && (rounded.whole != 0 || rounded.units != 0)) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// Coordinates enter as rounded, so 0.12341 and 0.12342 both read 0.1234 and give the same line.
QString markerPayloadLine(const DamageMarker& marker)
{
    return enumName(marker.view()) + QLatin1Char('|') + enumName(marker.kind()) + QLatin1Char('|') +
           formatMarkerCoordinate(marker.x()) + QLatin1Char('|') +
           formatMarkerCoordinate(marker.y());
}

// Converts to UTC first, so the device's time zone cannot change a hash. One second after the
// epoch reads 1970-01-01T00:00:01.000Z.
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

// Both the node hash and the signature are taken over this text in UTF-8. The previous hash ties a
// seal to the one before it and the payload hash ties it to the protocol's data, so altering
// either field changes the node hash.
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
    // Uses the hashes stored in the photo rows and opens no photo file, so a photo changed on disk
    // does not show here; digestStoredFiles reads the files themselves.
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

// An empty path or a missing file gives no value, while an existing file of zero length gives an
// empty array.
std::optional<QByteArray> readFileIfExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file may vanish between the look above and the opening, which counts as missing;
        // other failures to open are raised.
        if (!QFileInfo::exists(path)) {
            return std::nullopt;
        }
        throw FileSystemException(kUnreadableFile, path, file.errorString());
    }
    return file.readAll();
}

}  // namespace welmora::store
