/*
 * Runs each access to the keychain as a QtKeychain job: the coroutine starts it, suspends until
 * its finished signal, then turns the job's error into a result or an exception.
 */
#include "store/platform/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>

#include <memory>

namespace welmora::store {
namespace {

// The coroutine can resume from within the job's own finished signal, so the job is deleted later
// by the event loop, not while it is still emitting.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <class Job>
std::unique_ptr<Job, LaterDeleter> makeJob(const QString& key)
{
    std::unique_ptr<Job, LaterDeleter> job(
        new Job(QString::fromLatin1(KeychainSecretStore::kServiceName)));
    // The unique_ptr owns the job; self-deletion would free it twice, and error() and textData()
    // are read after it finishes.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    QKeychain::ReadPasswordJob* raw = job.get();
    raw->start();
    co_await qCoro(raw, &QKeychain::Job::finished);
    if (raw->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (raw->error() != QKeychain::NoError) {
        throw SecretStoreException(raw->errorString());
    }
    co_return raw->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    QKeychain::WritePasswordJob* raw = job.get();
    raw->setTextData(value);
    raw->start();
    co_await qCoro(raw, &QKeychain::Job::finished);
    if (raw->error() != QKeychain::NoError) {
        throw SecretStoreException(raw->errorString());
    }
}

}  // namespace welmora::store
