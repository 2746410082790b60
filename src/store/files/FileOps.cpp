/*
 * Copies, renames, removes, writes and lists files through the system's own calls, and raises
 * failures as FileSystemException, mostly with the reason from fileErrorReason(). Outside Windows,
 * copyFile() and writeFile() work on raw descriptors: the first error is carried along, later
 * steps are skipped, and the cleanup runs before the exception. A copied file is not yet durable;
 * the caller follows a batch of copies with syncWritten(). writeFile() instead syncs its own file
 * and folder before it returns.
 */
#include "store/files/FileOps.h"

#include "store/platform/DiskSync.h"
#include "store/records/StoreErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

#include <filesystem>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace welmora::store {
namespace {

const QString kNoSpace = QStringLiteral("Brak miejsca na dysku");

// Wide characters on Windows, Qt's file name encoding elsewhere, so that the std::filesystem calls
// reach the same file as the Qt calls.
std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// QFileInfo::exists() follows a link and answers false when its target is missing; the second test
// still finds the link itself.
bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

[[noreturn]] void fail(const QString& failure, const QString& path, const QString& detail)
{
    throw FileSystemException(failure, path, detail);
}

#ifndef Q_OS_WIN

// To be called straight after the failing call, since a later system call may overwrite errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    // A negative value means there is nothing to close; code that closes the descriptor itself
    // must set it back to -1.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// One write may take only part of the data: of 10 bytes it may accept 4, and the loop goes on with
// the remaining 6. On false, errno still holds the reason for the caller to read.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the whole content of `in` to `out`: in the kernel where it can,
// through a buffer where it cannot (another file system, a device).
std::error_code copyContent(int in, int out)
{
    bool kernel = true;
    while (kernel) {
        // The null offsets make the call use and advance the positions of both descriptors. Each
        // call asks for at most 1 GiB and may copy less, so the loop runs until a call returns 0
        // at the end of the input.
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (copied == 0) {
            return {};
        }
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            // These errors mean that the kernel copy does not work for this pair of files, not
            // that the disk failed, so they lead to the buffer. Others, such as a full disk, end
            // the copy.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF) {
                return lastError();
            }
            kernel = false;
        }
    }
    // Goes on from the current positions of both descriptors, so whatever the kernel has already
    // copied is neither repeated nor skipped.
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t read = ::read(in, buffer.data(), buffer.size());
        if (read == 0) {
            return {};
        }
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (!writeAll(out, buffer.data(), static_cast<size_t>(read))) {
            return lastError();
        }
    }
}

#endif

// Files of a folder removed a few at a time: a file system that discards
// freed blocks at once (SSDs, virtual disks) makes each removal wait, and
// removing 1,000 photos one after another costs seconds. Best effort: what
// is left is removed, or reported, by the caller.
void removeFilesOfFolder(const QString& folder)
{
    constexpr int kParallelRemovals = 6;
    constexpr int kWorthParallel = 32;
    // The list is complete before the first removal, so the iterator does not walk folders that
    // are changing. The tasks below refer to its elements, so it must neither change nor go away
    // until they are done.
    std::vector<std::filesystem::path> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.push_back(nativePath(it.next()));
    }
    // With 31 files nothing is removed here and the caller's remove_all() does all the work; from
    // 32 on the pool is used.
    if (files.size() < kWorthParallel) {
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(kParallelRemovals);
    for (const std::filesystem::path& file : files) {
        pool.start([&file] {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        });
    }
    pool.waitForDone();
}

}  // namespace

QString fileErrorReason(const std::error_code& error)
{
    if (error == std::errc::no_space_on_device) {
        return kNoSpace;
    }
#ifdef EDQUOT
    // std::errc has no constant for an exceeded quota, so the raw value is compared, and only in
    // the category where it is an errno.
    if (error.category() == std::generic_category() && error.value() == EDQUOT) {
        return kNoSpace;
    }
#endif
#ifdef Q_OS_WIN
    // ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL.
    if (error.category() == std::system_category() &&
        (error.value() == 39 || error.value() == 112)) {
        return kNoSpace;
    }
#endif
    if (error == std::errc::read_only_file_system) {
        return QStringLiteral("Dysk jest tylko do odczytu");
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return QStringLiteral("Brak uprawnień do pliku lub folderu");
    }
    if (error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy) {
        return QStringLiteral("Plik jest zablokowany przez inny program");
    }
    if (error == std::errc::no_such_file_or_directory) {
        return QStringLiteral("Nie ma takiego pliku ani folderu");
    }
    if (error == std::errc::io_error) {
        return QStringLiteral("Błąd odczytu lub zapisu na dysku");
    }
#ifdef Q_OS_WIN
    // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
    // ERROR_WRITE_PROTECT.
    if (error.category() == std::system_category()) {
        switch (error.value()) {
        case 5:
            return QStringLiteral("Brak uprawnień do pliku lub folderu");
        case 32:
        case 33:
            return QStringLiteral("Plik jest zablokowany przez inny program");
        case 19:
            return QStringLiteral("Dysk jest tylko do odczytu");
        default:
            break;
        }
    }
#endif
    return QString::fromLocal8Bit(error.message());
}

// Without a fault function, as in a default-made SystemFileOps, this gives no error and the copy
// goes on.
std::error_code SystemFileOps::planted(CopyStep step) const
{
    return copyFault_ ? copyFault_(step) : std::error_code();
}

void SystemFileOps::copyFile(const QString& from, const QString& to)
{
    const QString failure = QStringLiteral("Nie udało się skopiować pliku");
    // A link at the target is replaced, never written through.
    if (QFileInfo(to).isSymLink() && !QFile::remove(to)) {
        fail(failure, from, QStringLiteral("nie można zastąpić pliku %1").arg(to));
    }
#ifdef Q_OS_WIN
    std::error_code error;
    std::filesystem::copy_file(nativePath(from), nativePath(to),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        fail(failure, from, QStringLiteral("do %1: %2").arg(to, fileErrorReason(error)));
    }
#else
    // Both descriptors are closed on every way out: a target left open keeps
    // its disk from being unmounted and, once removed, its space taken.
    Descriptor in{::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC)};
    // A planted failure is asked for only when the real step succeeded, so a real error is not
    // replaced by a planted one.
    std::error_code error = in.fd < 0 ? lastError() : planted(CopyStep::OpenSource);
    struct stat source {};
    if (!error && ::fstat(in.fd, &source) != 0) {
        error = lastError();
    }
    if (!error) {
        error = planted(CopyStep::ReadSourceStatus);
    }
    if (error) {
        fail(failure, from, fileErrorReason(error));
    }
    const QByteArray target = QFile::encodeName(to);
    // The target gets the source's permission bits, less the umask, but only when it is created
    // here; an existing file keeps its own. O_NOFOLLOW makes the open fail if a link has appeared
    // at the target since the check above.
    Descriptor out{::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          source.st_mode & 0777)};
    error = out.fd < 0 ? lastError() : planted(CopyStep::OpenTarget);
    if (!error) {
        error = copyContent(in.fd, out.fd);
    }
    if (!error) {
        error = planted(CopyStep::CopyContent);
    }
    // Skipped when the target could not be opened, so a file that stands there is then not
    // unlinked. A failure planted at OpenTarget does come through here, because its descriptor is
    // open.
    if (out.fd >= 0) {
        // The close reports what the disk refused of the last writes.
        const bool closed = ::close(std::exchange(out.fd, -1)) == 0;
        if (!error && !closed) {
            error = lastError();
        }
        if (!error) {
            error = planted(CopyStep::CloseTarget);
        }
        if (error) {
            // After an error the incomplete copy is removed, but only if the name is a regular
            // file; a device opened as the target stays.
            struct stat written {};
            if (::lstat(target.constData(), &written) == 0 && S_ISREG(written.st_mode)) {
                ::unlink(target.constData());
            }
        }
    }
    if (error) {
        fail(failure, from, QStringLiteral("do %1: %2").arg(to, fileErrorReason(error)));
    }
#endif
}

void SystemFileOps::rename(const QString& from, const QString& to)
{
    const QString failure = QStringLiteral("Nie udało się zmienić nazwy");
    // On POSIX systems the rename below would silently replace an existing file, so a taken name
    // is refused first. A link with a missing target counts as taken too.
    if (existsOrIsLink(to)) {
        fail(failure, from, QStringLiteral("na %1: ta nazwa jest już zajęta").arg(to));
    }
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error) {
        fail(failure, from, QStringLiteral("na %1: %2").arg(to, fileErrorReason(error)));
    }
}

void SystemFileOps::remove(const QString& path)
{
    if (!existsOrIsLink(path)) {
        return;
    }
    const QFileInfo info(path);
    // A link to a folder must not get here: the files behind it would be emptied out, whereas
    // remove_all() removes just the link.
    if (info.isDir() && !info.isSymLink()) {
        removeFilesOfFolder(path);
    }
    std::error_code error;
    std::filesystem::remove_all(nativePath(path), error);
    if (error) {
        fail(QStringLiteral("Nie udało się usunąć"), path, fileErrorReason(error));
    }
}

void SystemFileOps::makePath(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (error) {
        fail(QStringLiteral("Nie udało się utworzyć katalogu"), path, fileErrorReason(error));
    }
    // Success is judged by what stands at the path in the end, so a file of that name is reported
    // whatever the call above answered.
    if (!QFileInfo(path).isDir()) {
        fail(QStringLiteral("Nie udało się utworzyć katalogu"), path,
             QStringLiteral("istnieje plik o tej nazwie"));
    }
}

void SystemFileOps::writeFile(const QString& path, const QByteArray& content)
{
    const QString failure = QStringLiteral("Nie udało się zapisać pliku");
#ifdef Q_OS_WIN
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    if (!written || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(failure, path, reason);
    }
#else
    // Written beside the target and renamed over it once it is on the disk.
    const QByteArray target = QFile::encodeName(path);
    // In the same folder as the target, so the rename stays within one file system. A leftover
    // from an interrupted write is unlinked first, because O_EXCL refuses an existing name.
    const QByteArray temporary = target + ".zapis";
    ::unlink(temporary.constData());
    Descriptor out{
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0) {
        fail(failure, path, fileErrorReason(lastError()));
    }
    std::error_code error;
    // The content must reach the disk before the rename; otherwise a power cut could leave the new
    // name with missing content.
    if (!writeAll(out.fd, content.constData(), static_cast<size_t>(content.size())) ||
        ::fdatasync(out.fd) != 0) {
        error = lastError();
    }
    if (::close(out.fd) != 0 && !error) {
        error = lastError();
    }
    // Closed above whatever the result, so the destructor must not close it again.
    out.fd = -1;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0) {
        error = lastError();
    }
    if (error) {
        ::unlink(temporary.constData());
        fail(failure, path, fileErrorReason(error));
    }
    // The rename is an entry of the folder and needs a sync of its own to survive a power cut. A
    // failure here is raised although the new content already stands under the target's name.
    error = syncFolderEntries(QFileInfo(path).absolutePath());
    if (error) {
        fail(failure, path, fileErrorReason(error));
    }
#endif
}

QStringList SystemFileOps::listFiles(const QString& root)
{
    QStringList files;
    const QDir base(root);
    // Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << base.relativeFilePath(it.next());
    }
    // The iterator gives no fixed order; sorting makes the result the same for the same set of
    // files.
    files.sort();
    return files;
}

void SystemFileOps::syncWritten(const QString& root, const QStringList& files)
{
    // The files come first and the entries of the root after them; when the first sync fails, the
    // second is not tried.
    std::error_code error = syncWrittenFiles(root, files);
    if (!error) {
        error = syncFolderEntries(root);
    }
    if (error) {
        fail(QStringLiteral("Nie udało się zapisać danych na dysku"), root, fileErrorReason(error));
    }
}

}  // namespace welmora::store
