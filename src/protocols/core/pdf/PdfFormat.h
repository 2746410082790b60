#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"

#include <QLocale>
#include <QString>

#include <optional>

// Small text helpers of the protocol document.
namespace welmora::protocols::pdf {

// A local time with the Polish locale: "dd.MM.yyyy", "d MMMM yyyy".
inline QString localText(const store::DateTime& moment, const QString& pattern)
{
    static const QLocale polish(QLocale::Polish, QLocale::Poland);
    return polish.toString(moment.toLocal().toQDateTime(), pattern);
}

inline QString trimmedOf(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// Present and not empty; a text of spaces counts.
inline bool isFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The make, a space and the model, trimmed; an absent one counts as empty.
inline QString makeAndModel(const store::Vehicle& vehicle)
{
    return (vehicle.make().value_or(QString()) + QLatin1Char(' ') +
            vehicle.model().value_or(QString()))
        .trimmed();
}

}  // namespace welmora::protocols::pdf
