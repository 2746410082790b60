#pragma once

#include <QString>

#include <exception>

namespace welmora::sync {

// The Polish description of a failure of a request, as the sync page's event
// log shows it: what went wrong and why, in words, and never the values that
// were being written (a value set's text form holds a client's personal data).
QString describeFailure(std::exception_ptr error);

}  // namespace welmora::sync
