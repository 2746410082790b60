#pragma once

#include <QString>

#include <exception>

namespace welmora::store {

// The text form of an error for logs and technical details: the program's own
// errors give their toString(), others their what().
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);

}  // namespace welmora::store
