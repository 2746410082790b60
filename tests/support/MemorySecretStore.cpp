/*
 * Keeps secrets in a hash, where reads and writes first yield to the event loop, then check their
 * error text, and only then touch the values.
 */
#include "support/MemorySecretStore.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace welmora::test {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Counted before the error check, so a failing read still raises readCount(), while a failing
    // write changes neither writeCount() nor the stored values.
    ++reads_;
    if (!readError_.isEmpty()) {
        throw store::SecretStoreException(readError_);
    }
    co_return value(key);
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString value)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!writeError_.isEmpty()) {
        throw store::SecretStoreException(writeError_);
    }
    ++writes_;
    values_.insert(key, value);
}

std::optional<QString> MemorySecretStore::value(const QString& key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace welmora::test
