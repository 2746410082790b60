#pragma once

#include "store/files/FileOps.h"
#include "store/records/StoreErrors.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace welmora::test {

// The real file system, with failures planted at chosen calls and a log of
// every call ("rename <from> -> <to>", "remove <path>", ...).
class FaultyFileOps final : public store::FileOps {
public:
    // Makes the `nth` call (1-based) of `kind` fail, counting only calls whose
    // log line contains `pathPart` (every call when it is empty). The failing
    // call does nothing.
    void failAt(store::FileOpKind kind, int nth, QString pathPart = {})
    {
        QMutexLocker lock(&mutex_);
        faults_.push_back(Fault{kind, nth, std::move(pathPart), 0});
    }

    QStringList log() const
    {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    // The index in the log of the first line that starts with `prefix`, or -1.
    qsizetype indexOf(const QString& prefix) const
    {
        const QStringList lines = log();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(prefix)) {
                return i;
            }
        }
        return -1;
    }
    // The index of the last line that starts with `prefix`, or -1.
    qsizetype lastIndexOf(const QString& prefix) const
    {
        const QStringList lines = log();
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].startsWith(prefix)) {
                return i;
            }
        }
        return -1;
    }
    void clearLog()
    {
        QMutexLocker lock(&mutex_);
        log_.clear();
    }
    int failures() const
    {
        QMutexLocker lock(&mutex_);
        return failures_;
    }

    void copyFile(const QString& from, const QString& to) override
    {
        enter(store::FileOpKind::Copy,
              QStringLiteral("copy ") + from + QStringLiteral(" -> ") + to);
        real_.copyFile(from, to);
    }
    void rename(const QString& from, const QString& to) override
    {
        enter(store::FileOpKind::Rename,
              QStringLiteral("rename ") + from + QStringLiteral(" -> ") + to);
        real_.rename(from, to);
    }
    void remove(const QString& path) override
    {
        enter(store::FileOpKind::Remove, QStringLiteral("remove ") + path);
        real_.remove(path);
    }
    void makePath(const QString& path) override
    {
        enter(store::FileOpKind::MakePath, QStringLiteral("mkpath ") + path);
        real_.makePath(path);
    }
    void writeFile(const QString& path, const QByteArray& content) override
    {
        enter(store::FileOpKind::Write, QStringLiteral("write ") + path);
        real_.writeFile(path, content);
    }
    QStringList listFiles(const QString& root) override
    {
        enter(store::FileOpKind::List, QStringLiteral("list ") + root);
        return real_.listFiles(root);
    }

private:
    struct Fault {
        store::FileOpKind kind;
        int nth;
        QString pathPart;
        int seen;
    };

    void enter(store::FileOpKind kind, const QString& line)
    {
        QMutexLocker lock(&mutex_);
        log_ << line;
        for (Fault& fault : faults_) {
            if (fault.kind != kind || !line.contains(fault.pathPart)) {
                continue;
            }
            if (++fault.seen == fault.nth) {
                ++failures_;
                log_.last() += QStringLiteral(" [failed]");
                throw store::FileSystemException(QStringLiteral("Planted failure"), line,
                                                 QStringLiteral("injected by the test"));
            }
        }
    }

    mutable QMutex mutex_;
    store::SystemFileOps real_;
    std::vector<Fault> faults_;
    QStringList log_;
    int failures_ = 0;
};

}  // namespace welmora::test
