#pragma once

#include "store/platform/SecretStore.h"

#include <QHash>

namespace welmora::test {

// A secret store held in memory, for tests and tools. Reads and writes
// complete on a later turn of the event loop, as a real store's do, and can be
// told to fail.
class MemorySecretStore final : public store::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

    // From now on reads (writes) raise SecretStoreException(message); an
    // empty message ends the failing.
    void failReadsWith(QString message) { readError_ = std::move(message); }
    void failWritesWith(QString message) { writeError_ = std::move(message); }

    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value) { values_.insert(key, value); }
    int readCount() const { return reads_; }
    int writeCount() const { return writes_; }

private:
    QHash<QString, QString> values_;
    QString readError_;
    QString writeError_;
    int reads_ = 0;
    int writes_ = 0;
};

}  // namespace welmora::test
