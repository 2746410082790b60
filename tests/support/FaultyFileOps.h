#pragma once

#include "store/files/FileOps.h"
#include "store/records/StoreErrors.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <optional>

#include <system_error>
#include <utility>
#include <vector>

namespace welmora::test {

// Thrown by FaultyFileOps once the process it stands for has ended.
struct ProcessEnded {};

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
        faults_.push_back(Fault{kind, nth, std::move(pathPart), 0, {}});
    }
    // The same, failing as the system does with `reason` (a full disk:
    // std::errc::no_space_on_device), its reason worded as the real file
    // operations word it. A copy fails inside the real one, once its content
    // is written: with both files open, as when the disk fills up.
    void failWith(store::FileOpKind kind, int nth, std::error_code reason, QString pathPart = {})
    {
        QMutexLocker lock(&mutex_);
        faults_.push_back(Fault{kind, nth, std::move(pathPart), 0, reason});
    }

    // Stands for the end of the process (a kill, a power cut) at the `nth`
    // call of any kind (1-based): before that call does anything, or right
    // after it is done. From then on every call does nothing and throws
    // ProcessEnded, so the disk stays as the end left it.
    void endProcessAt(int nth, bool afterTheCall)
    {
        QMutexLocker lock(&mutex_);
        endAt_ = nth;
        endAfter_ = afterTheCall;
    }
    // Holds the first call of `kind` whose log line contains `pathPart` before
    // it does anything, until resume(); the calls of other threads go on.
    void pauseAt(store::FileOpKind kind, QString pathPart)
    {
        QMutexLocker lock(&mutex_);
        pause_ = Pause{kind, std::move(pathPart), false, false};
    }
    // Whether a call waits at the pause now.
    bool paused() const
    {
        QMutexLocker lock(&mutex_);
        return pause_ && pause_->waiting;
    }
    void resume()
    {
        QMutexLocker lock(&mutex_);
        if (pause_) {
            pause_->released = true;
        }
        resumed_.wakeAll();
    }

    // Whether syncWritten reaches the disk (it does unless a test says otherwise).
    void setRealSync(bool real)
    {
        QMutexLocker lock(&mutex_);
        realSync_ = real;
    }
    bool processEnded() const
    {
        QMutexLocker lock(&mutex_);
        return ended_;
    }
    // Calls made so far (of any kind, ended ones not counted).
    int calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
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
    // Clears the log and starts counting calls afresh.
    void clearLog()
    {
        QMutexLocker lock(&mutex_);
        log_.clear();
        calls_ = 0;
    }
    int failures() const
    {
        QMutexLocker lock(&mutex_);
        return failures_;
    }

    void copyFile(const QString& from, const QString& to) override
    {
        const bool endAfter = enter(store::FileOpKind::Copy,
                                    QStringLiteral("copy ") + from + QStringLiteral(" -> ") + to);
        try {
            real_.copyFile(from, to);
        } catch (...) {
            takeCopyFault(store::CopyStep::CopyContent);  // one that an earlier step preempted
            throw;
        }
        leave(endAfter);
    }
    void rename(const QString& from, const QString& to) override
    {
        const bool endAfter = enter(store::FileOpKind::Rename,
                                    QStringLiteral("rename ") + from + QStringLiteral(" -> ") + to);
        real_.rename(from, to);
        leave(endAfter);
    }
    void remove(const QString& path) override
    {
        const bool endAfter = enter(store::FileOpKind::Remove, QStringLiteral("remove ") + path);
        real_.remove(path);
        leave(endAfter);
    }
    void makePath(const QString& path) override
    {
        const bool endAfter = enter(store::FileOpKind::MakePath, QStringLiteral("mkpath ") + path);
        real_.makePath(path);
        leave(endAfter);
    }
    void writeFile(const QString& path, const QByteArray& content) override
    {
        const bool endAfter = enter(store::FileOpKind::Write, QStringLiteral("write ") + path);
        real_.writeFile(path, content);
        leave(endAfter);
    }
    QStringList listFiles(const QString& root) override
    {
        const bool endAfter = enter(store::FileOpKind::List, QStringLiteral("list ") + root);
        QStringList files = real_.listFiles(root);
        leave(endAfter);
        return files;
    }
    void syncWritten(const QString& root, const QStringList& files) override
    {
        const bool endAfter = enter(store::FileOpKind::Sync, QStringLiteral("sync ") + root);
        // The real sync flushes the whole file system, other programs' data
        // too: the tests that run hundreds of backups leave it out.
        if (realSync_) {
            real_.syncWritten(root, files);
        }
        leave(endAfter);
    }

private:
    struct Fault {
        store::FileOpKind kind;
        int nth;
        QString pathPart;
        int seen;
        std::error_code reason;
    };

    // Logs the call and plants what is due; true when the process ends right
    // after this call.
    bool enter(store::FileOpKind kind, const QString& line)
    {
        QMutexLocker lock(&mutex_);
        if (ended_) {
            throw ProcessEnded{};
        }
        ++calls_;
        log_ << line;
        if (pause_ && !pause_->released && pause_->kind == kind &&
            line.contains(pause_->pathPart)) {
            pause_->waiting = true;
            while (!pause_->released) {
                resumed_.wait(&mutex_);
            }
            pause_->waiting = false;
        }
        if (calls_ == endAt_) {
            if (!endAfter_) {
                ended_ = true;
                log_.last() += QStringLiteral(" [ended before]");
                throw ProcessEnded{};
            }
            log_.last() += QStringLiteral(" [ended after]");
            return true;
        }
        for (Fault& fault : faults_) {
            if (fault.kind != kind || !line.contains(fault.pathPart)) {
                continue;
            }
            if (++fault.seen == fault.nth) {
                ++failures_;
                log_.last() += QStringLiteral(" [failed]");
                if (fault.reason && kind == store::FileOpKind::Copy) {
                    copyFault_ = fault.reason;
                    return false;
                }
                if (fault.reason) {
                    throw store::FileSystemException(QStringLiteral("Planted failure"), line,
                                                     store::fileErrorReason(fault.reason));
                }
                throw store::FileSystemException(QStringLiteral("Planted failure"), line,
                                                 QStringLiteral("injected by the test"));
            }
        }
        return false;
    }

    void leave(bool endAfter)
    {
        if (!endAfter) {
            return;
        }
        QMutexLocker lock(&mutex_);
        ended_ = true;
        throw ProcessEnded{};
    }

    // The failure the real copy under way meets once its content is written.
    std::error_code takeCopyFault(store::CopyStep step)
    {
        QMutexLocker lock(&mutex_);
        if (step != store::CopyStep::CopyContent) {
            return {};
        }
        return std::exchange(copyFault_, {});
    }

    struct Pause {
        store::FileOpKind kind;
        QString pathPart;
        bool waiting;
        bool released;
    };

    mutable QMutex mutex_;
    QWaitCondition resumed_;
    std::optional<Pause> pause_;
    std::error_code copyFault_;
    store::SystemFileOps real_{[this](store::CopyStep step) {
        return takeCopyFault(step);
    }};
    std::vector<Fault> faults_;
    QStringList log_;
    int failures_ = 0;
    int calls_ = 0;
    int endAt_ = 0;
    bool endAfter_ = false;
    bool ended_ = false;
    bool realSync_ = true;
};

}  // namespace welmora::test
