#include "store/files/InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>

namespace welmora::store {

namespace {

std::unique_ptr<QLockFile> lockFileOf(const DataDir& dataDir)
{
    auto file =
        std::make_unique<QLockFile>(dataDir.filePath(QString::fromLatin1(kInstanceLockFile)));
    // Only a lock whose process is gone is stale: the program runs for days,
    // and a lock of a running one must never be taken over for its age.
    file->setStaleLockTime(0);
    return file;
}

}  // namespace

InstanceLock::InstanceLock(const DataDir& dataDir) : file_(lockFileOf(dataDir))
{
    QDir().mkpath(dataDir.root());
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryTake()
{
    if (!held_) {
        held_ = file_->tryLock(0);
    }
    return held_;
}

bool instanceLockHeldElsewhere(const DataDir& dataDir)
{
    const std::unique_ptr<QLockFile> probe = lockFileOf(dataDir);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!probe->getLockInfo(&pid, &host, &application)) {
        // Unreadable, or written by a process that is still writing it.
        return probe->error() == QLockFile::LockFailedError;
    }
    return pid != QCoreApplication::applicationPid();
}

}  // namespace welmora::store
