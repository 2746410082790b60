#pragma once

#include "store/sql/SqlErrors.h"

namespace welmora::sync {

// A request body or an item that the desktop refuses; the Polish message goes
// to the phone unchanged (an item result, or a 400 reply to the plan).
class SyncRejection : public store::DataException {
public:
    using DataException::DataException;
};

// An envelope that is too short, fails authentication or cannot be opened;
// the message goes to the phone unchanged.
class SyncCryptoError : public store::DataException {
public:
    using DataException::DataException;
};

// A received message that is well-formed JSON but not what the protocol
// expects (a missing key, a value of the wrong kind, an unknown name, a date
// that does not parse). The server answers it with its generic failure.
class SyncFormatError : public store::DataException {
public:
    using DataException::DataException;
};

}  // namespace welmora::sync
