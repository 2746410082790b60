#pragma once

#include "settings/core/BackupService.h"
#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "support/Await.h"
#include "support/FaultyFileOps.h"
#include "support/Printers.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace welmora::test {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// "action|entity_id|details" of every audit entry in a database file.
inline QStringList auditOfFile(const QString& path)
{
    return joinRows(queryFile(
        path,
        QStringLiteral("SELECT action, entity_id, details FROM audit_events ORDER BY rowid")));
}

// A support directory with its open database, a folder outside it for the
// backups, a clock that stands still and the file operations that tests can
// make fail.
struct BackupFixture {
    TempDataDir dir;
    QTemporaryDir outside;
    store::ManualClock clock{store::DateTime::utcTime(2026, 3, 14, 9, 20, 30)};
    std::shared_ptr<FaultyFileOps> files = std::make_shared<FaultyFileOps>();
    settings::BackupService service{dir.dataDir(), clock, files};
    std::unique_ptr<store::AppDatabase> db = std::make_unique<store::AppDatabase>(dir.dataDir());

    BackupFixture() { EXPECT_FALSE(await(store::probeDatabase(*db))); }
    // A restore's leftovers go on their own thread: not into a removed folder.
    ~BackupFixture() { settings::BackupService::waitForLeftoverRemoval(); }

    QString live(const QString& relative) const { return dir.filePath(relative); }
    QString target(const QString& name = QStringLiteral("kopia")) const
    {
        return QDir(outside.path()).filePath(name);
    }

    // An audit entry as the data that a backup carries.
    void record(const QString& entityId)
    {
        store::AuditLog log(*db, clock);
        await(log.record(*db, store::AuditAction::created, QStringLiteral("Protocol"), entityId));
    }

    settings::BackupResult backup(const QString& to)
    {
        return await(service.createBackup(to, *db));
    }

    // Protocol files of two years, a signature and a logo.
    void putLiveFiles()
    {
        writeBytes(live("photos/2026/p1/a.jpg"), "photo a");
        writeBytes(live("photos/2026/p1/podpis.png"), "signature");
        writeBytes(live("photos/2025/p0/b.jpg"), "photo bb");
        writeBytes(live("branding/logo.png"), "logo");
    }

    void closeDatabase() { await(db->close()); }
};

// Ends the process at every point of an operation of `calls` file calls,
// each time on a fresh fixture from `make`: before the first call and after
// each call (nothing happens on disk between two calls, so ending before a
// later call is ending after the one before it). `run` runs the operation,
// which may throw when cut; `check` then looks at the fixture, given the call
// the end came at (the log's last line, also put in the failure trace).
template <class Make, class Run, class Check>
void endProcessAtEveryCall(int calls, Make make, Run run, Check check)
{
    for (int n = 1; n <= calls; ++n) {
        for (const bool after : {false, true}) {
            if (!after && n > 1) {
                continue;
            }
            auto f = make();
            f.files->endProcessAt(n, after);
            try {
                run(f);
            } catch (...) {
            }
            ASSERT_TRUE(f.files->processEnded());
            const QString step = f.files->log().last();
            SCOPED_TRACE(step.toStdString());
            check(f, step);
        }
    }
}

}  // namespace welmora::test
