#pragma once

#include <QString>

#include <exception>

namespace welmora::store {

// The text form of an error as the program shows it: the message of the data
// layer's errors (an SQLite error reads "SqliteException(<code>): <message>"),
// what() of any other standard error, a fixed text for anything else.
QString describeError(const std::exception_ptr& error);

}  // namespace welmora::store
