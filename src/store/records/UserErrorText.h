#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace welmora::store {

// The one mapping from a failure to what the user reads. The disk's and the
// database engine's failures (full disk, read-only or locked file, no
// permission, a file that is not a database, one written by a newer
// program) become a Polish sentence; the program's own errors keep their
// Polish text. The engine's own text (errorText) is for "Szczegóły
// techniczne" and the error log only.
QString userErrorText(const std::exception& error);
QString userErrorText(std::exception_ptr error);

// The Polish reason of an SQLite result code of the kinds above; empty for
// any other code.
QString sqliteErrorReason(int code);

// Where the technical text of a failure shown through userErrorTextLogged
// goes (start-up points it at the error log); empty drops it.
using ErrorDetailsSink = std::function<void(const QString& technical)>;
void setErrorDetailsSink(ErrorDetailsSink sink);

// userErrorText, sending the technical text to the sink when it says more
// than the user's sentence. For messages that have no details of their own
// to show (a snack bar, an error line). Call on the window thread.
QString userErrorTextLogged(std::exception_ptr error);
QString userErrorTextLogged(const std::exception& error);

}  // namespace welmora::store
