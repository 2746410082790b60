#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <system_error>

namespace welmora::store {

// The kinds of file operation, so that a test can make the Nth one of a kind fail.
enum class FileOpKind { Copy, Rename, Remove, MakePath, Write, List, Sync };

// The file operations of backup and restore. Every failure raises
// store::FileSystemException with the system's reason. Implementations must
// allow calls from any one thread at a time (the work runs on pool threads).
class FileOps {
public:
    virtual ~FileOps() = default;

    // Copies a file, replacing a file of that name at `to`. The copy is not
    // made durable here: that is `syncWritten`, once for many copies.
    virtual void copyFile(const QString& from, const QString& to) = 0;
    // Renames a file or folder in one step; fails when `to` exists.
    virtual void rename(const QString& from, const QString& to) = 0;
    // Removes a file, or a folder with all its content; a missing path is fine.
    virtual void remove(const QString& path) = 0;
    // Creates a folder with every missing parent.
    virtual void makePath(const QString& path) = 0;
    // Writes a whole file in one step and durably: a reader sees the old file
    // or the new one, also after a power cut.
    virtual void writeFile(const QString& path, const QByteArray& content) = 0;
    // The files below `root`, as paths relative to it, without following links
    // (links themselves are left out); empty when `root` does not exist.
    virtual QStringList listFiles(const QString& root) = 0;
    // Makes everything written below `root` durable, the copies `files` among
    // it, together with the renames done in `root` itself.
    virtual void syncWritten(const QString& root, const QStringList& files) = 0;
};

// The steps of SystemFileOps::copyFile at which a test can plant a failure.
enum class CopyStep { OpenSource, ReadSourceStatus, OpenTarget, CopyContent, CloseTarget };
// Asked after each step of a copy has run: an error makes that step fail with
// it, as though the system had answered so; none lets the copy go on.
using CopyFault = std::function<std::error_code(CopyStep)>;

// The real file system.
class SystemFileOps final : public FileOps {
public:
    SystemFileOps() = default;
    // With failures planted in the steps of the copy.
    explicit SystemFileOps(CopyFault fault) : copyFault_(std::move(fault)) {}

    void copyFile(const QString& from, const QString& to) override;
    void rename(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void makePath(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& content) override;
    QStringList listFiles(const QString& root) override;
    void syncWritten(const QString& root, const QStringList& files) override;

private:
    std::error_code planted(CopyStep step) const;

    CopyFault copyFault_;
};

// The reason of a failed file operation as a user reads it: a full disk (or
// quota) is "Brak miejsca na dysku"; a read-only disk, a missing permission,
// a locked file, a missing file and a failing disk have their Polish
// sentence too; anything else is the system's own text.
QString fileErrorReason(const std::error_code& error);

}  // namespace welmora::store
