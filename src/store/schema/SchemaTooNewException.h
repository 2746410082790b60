#pragma once

#include "store/sql/SqlErrors.h"

namespace welmora::store {

// The database file was written by a newer program: its schema version is
// above the one this program knows. The file has not been touched.
class SchemaTooNewException : public DataException {
public:
    SchemaTooNewException(qint64 storedVersion, qint64 supportedVersion);

    qint64 storedVersion() const { return storedVersion_; }
    qint64 supportedVersion() const { return supportedVersion_; }

    static QString messageFor(qint64 storedVersion, qint64 supportedVersion);

private:
    qint64 storedVersion_;
    qint64 supportedVersion_;
};

}  // namespace welmora::store
