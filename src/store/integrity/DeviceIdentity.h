#pragma once

#include "store/files/DataDir.h"
#include "store/sql/InFlight.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace welmora::store {

// This computer's device id, kept in "device-id.txt" of the support directory
// and made on first need. The file's trimmed content, when not empty, is the
// id as it stands; otherwise a new id from newId() replaces the file. The id
// is kept for the life of the object; a failure keeps nothing, so the next
// call tries again (FileSystemException).
//
// Overlapping first calls of one object share one reading; objects over the
// same file read and write it one at a time, so they agree on one id.
class DeviceIdentity {
public:
    static constexpr auto kFileName = "device-id.txt";

    explicit DeviceIdentity(DataDir dataDir) : dataDir_(std::move(dataDir)) {}

    QCoro::Task<QString> deviceId();

private:
    QCoro::Task<QString> readOrCreate();

    DataDir dataDir_;
    std::optional<QString> id_;
    InFlight<QString> loading_;
};

// The device tag of document numbers: the first 8 hexadecimal digits, in upper
// case, of the SHA-256 of the id's UTF-8 bytes.
QString deviceTag(const QString& deviceId);

}  // namespace welmora::store
