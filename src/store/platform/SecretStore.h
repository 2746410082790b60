#pragma once

#include "store/sql/SqlErrors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace welmora::store {

// The secure store could not be used (locked, unavailable, access refused, a
// failed write). `message()` is what the store said.
class SecretStoreException : public DataException {
public:
    using DataException::DataException;
};

// The current user's store of small secrets (the signing key's seed).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The value stored under `key`; none when there is no such entry. Every
    // other failure raises SecretStoreException.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores `value` under `key`, replacing an earlier one; completes once
    // stored. A failure raises SecretStoreException.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
};

}  // namespace welmora::store
