/*
 * Converts between a microsecond count since the epoch and Qt's date-times, which stop at
 * milliseconds. The factories all end in fromMicrosSinceEpoch, and coarser reads go through
 * floorDiv, so the microseconds left over are never negative. addDays and format rely on that when
 * they carry the remainder around QDateTime.
 */
#include "store/records/DateTime.h"

#include <QHashFunctions>
#include <QTimeZone>

namespace welmora::store {
namespace {

// C++ division truncates towards zero, so an inexact quotient of operands with opposite signs is
// lowered by one: -1 / 1000 gives 0, then -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace

DateTime DateTime::fromMicrosSinceEpoch(qint64 micros, bool utc)
{
    DateTime d;
    d.micros_ = micros;
    d.utc_ = utc;
    return d;
}

DateTime DateTime::fromMsecsSinceEpoch(qint64 msecs, bool utc)
{
    return fromMicrosSinceEpoch(msecs * 1000, utc);
}

DateTime DateTime::fromSecsSinceEpoch(qint64 secs, bool utc)
{
    return fromMicrosSinceEpoch(secs * 1'000'000, utc);
}

DateTime DateTime::fromQDateTime(const QDateTime& value)
{
    // Only Qt::UTC sets the flag; a value with another offset or zone keeps its instant but
    // becomes local.
    return fromMsecsSinceEpoch(value.toMSecsSinceEpoch(), value.timeSpec() == Qt::UTC);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return fromQDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::LocalTime));
}

DateTime DateTime::utcTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return fromQDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC));
}

qint64 DateTime::msecsSinceEpoch() const
{
    return floorDiv(micros_, 1000);
}

qint64 DateTime::secsSinceEpoch() const
{
    return floorDiv(micros_, 1'000'000);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

DateTime DateTime::addDays(int days) const
{
    // QDateTime would drop this part, so it is added back afterwards. It stays within 0 to 999:
    // for micros_ = -1 it is -1 - (-1 * 1000) = 999.
    const qint64 subMillis = micros_ - msecsSinceEpoch() * 1000;
    return fromQDateTime(toQDateTime().addDays(days)).addMicros(subMillis);
}

QString DateTime::format(QChar separator) const
{
    const QDateTime dt = toQDateTime();
    const qint64 microPart = micros_ - msecsSinceEpoch() * 1000;
    QString text = dt.toString(QStringLiteral("yyyy-MM-dd")) + separator +
                   dt.toString(QStringLiteral("HH:mm:ss.zzz"));
    // Zero padding keeps the digits in place: 7 microseconds after .123 reads .123007.
    if (microPart != 0) {
        text += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
    }
    if (utc_) {
        text += QLatin1Char('Z');
    }
    return text;
}

QString DateTime::toString() const
{
    return format(QLatin1Char(' '));
}

QString DateTime::toIsoString() const
{
    return format(QLatin1Char('T'));
}

size_t qHash(const DateTime& value, size_t seed)
{
    // Covers both fields that operator== compares, so equal values hash alike.
    return qHashMulti(seed, value.microsSinceEpoch(), value.isUtc());
}

}  // namespace welmora::store
