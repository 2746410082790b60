#pragma once

#include "store/records/DateTime.h"
#include "store/records/RowValues.h"

#include <QString>

#include <ostream>

// Lets GoogleTest print Qt texts and store values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace welmora::store {

inline void PrintTo(const DateTime& moment, std::ostream* os)
{
    *os << moment.toString().toStdString();
}

inline void PrintTo(const ValidationFailure& failure, std::ostream* os)
{
    *os << failure.describe().toStdString();
}

}  // namespace welmora::store
