#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace welmora::store {

// An instant with microsecond resolution that is either a local or a UTC
// date-time. Two values are equal only when they denote the same microsecond
// and are both local or both UTC; use isBefore/isAfter/isAtSameMomentAs to
// compare instants alone.
class DateTime {
public:
    DateTime() = default;

    static DateTime fromMicrosSinceEpoch(qint64 micros, bool utc = false);
    static DateTime fromMsecsSinceEpoch(qint64 msecs, bool utc = false);
    static DateTime fromSecsSinceEpoch(qint64 secs, bool utc = false);
    // Keeps the instant and whether the value is UTC (milliseconds precision).
    static DateTime fromQDateTime(const QDateTime& value);
    // A local wall-clock time (calendar fields in this computer's time zone).
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int msec = 0);
    static DateTime utcTime(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int msec = 0);

    qint64 microsSinceEpoch() const { return micros_; }
    // Rounded towards the earlier instant, also before the epoch.
    qint64 msecsSinceEpoch() const;
    qint64 secsSinceEpoch() const;
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return fromMicrosSinceEpoch(micros_, true); }
    DateTime toLocal() const { return fromMicrosSinceEpoch(micros_, false); }
    // Milliseconds precision, in local time or UTC as this value is.
    QDateTime toQDateTime() const;

    DateTime addMicros(qint64 micros) const { return fromMicrosSinceEpoch(micros_ + micros, utc_); }
    DateTime addSecs(qint64 secs) const { return addMicros(secs * 1'000'000); }
    // Calendar days in this value's own zone (keeps the wall-clock time).
    DateTime addDays(int days) const;

    bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
    bool isAfter(const DateTime& other) const { return micros_ > other.micros_; }
    bool isAtSameMomentAs(const DateTime& other) const { return micros_ == other.micros_; }

    bool operator==(const DateTime& other) const = default;

    // "2026-03-14 09:05:17.123" (+ "456" when the microseconds are not zero, + "Z" for UTC).
    QString toString() const;
    // "2026-03-14T09:05:17.123" (+ "456" when the microseconds are not zero, + "Z" for UTC).
    QString toIsoString() const;

private:
    QString format(QChar separator) const;

    qint64 micros_ = 0;
    bool utc_ = false;
};

size_t qHash(const DateTime& value, size_t seed = 0);

}  // namespace welmora::store
