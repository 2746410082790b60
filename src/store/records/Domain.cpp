/*
 * Holds the text and identifier rules for records: a length limit that throws a Polish message,
 * trimming of white space, and random UUIDs drawn through libcrypto. trimToNull builds on trimmed,
 * which asks isTrimmedAway about code units from both ends inwards.
 */
#include "store/records/Domain.h"

#include "store/integrity/LibCrypto.h"
#include "store/records/PolishPlural.h"

#include <array>

namespace welmora::store {

QString DomainValidationException::toString() const
{
    return QStringLiteral("DomainValidationException: ") + message();
}

std::optional<QString> checkMaxLength(std::optional<QString> value, const QString& label, int limit)
{
    // A text of exactly `limit` units passes. A character outside the Basic Multilingual Plane
    // counts as two.
    if (value && value->size() > limit) {
        throw DomainValidationException(label + QStringLiteral(" jest za długie (maks. ") +
                                        QString::number(limit) + QLatin1Char(' ') +
                                        polishPlural(limit, QStringLiteral("znak"),
                                                     QStringLiteral("znaki"),
                                                     QStringLiteral("znaków")) +
                                        QStringLiteral(")."));
    }
    return value;
}

bool isTrimmedAway(char16_t c)
{
    // Testing single UTF-16 units is enough, since no White_Space character needs a surrogate
    // pair.
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAway(text[begin].unicode())) {
        ++begin;
    }
    // Stopping at `begin` makes a text of white space alone an empty slice, not one of negative
    // length.
    while (end > begin && isTrimmedAway(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

std::optional<QString> trimToNull(const QString& text)
{
    QString result = trimmed(text);
    if (result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

QString newId()
{
    std::array<unsigned char, 16> bytes{};
    // RAND_bytes reports success only as 1; throwing otherwise keeps the zero-filled array from
    // becoming an identifier.
    if (libCrypto().RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw DataException(QStringLiteral("Nie udało się wylosować nowego identyfikatora."));
    }
    // The masks keep the low bits random: 0xFF becomes 0x4F here and 0xBF in byte 8, leaving 122
    // random bits in all.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
    const QByteArray hex =
        QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex();
    // Cuts the 32 hex digits into groups of 8, 4, 4, 4 and 12.
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20));
}

}  // namespace welmora::store
