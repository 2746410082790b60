#pragma once

#include "BenchLimits.h"
#include "store/files/DataDir.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

#include <memory>

namespace welmora::bench {

// A support directory with a database that has been in use for years:
// `openIssues` closed handovers still out, and `pairs` closed handovers with
// their closed returns, each protocol with its three audit entries and a seal.
class BenchData {
public:
    BenchData(int openIssues, int pairs);

    const store::DataDir& dataDir() const { return dataDir_; }
    QString databasePath() const { return dataDir_.filePath(QStringLiteral("app.db")); }
    // A fresh database object over the generated file.
    std::unique_ptr<store::AppDatabase> open() const;

private:
    QTemporaryDir dir_;
    store::DataDir dataDir_;
};

// CPU time of the calling thread so far.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process's resident memory in MB, from /proc.
inline double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Processes events, sleeping in between, until `done` holds (`timeoutMs` at most).
template <class F>
bool waitFor(F done, int timeoutMs = kWaitMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(2);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    if (!done()) {
        loop.exec();
    }
    return done();
}

}  // namespace welmora::bench
