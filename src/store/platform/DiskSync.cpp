/*
 * Forces data already written out to the disk and returns the system's error, or an empty code on
 * success. Off Windows, both functions pass their sync call to one helper that opens the path,
 * runs the call and closes the descriptor.
 */
#include "store/platform/DiskSync.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace welmora::store {
namespace {

#ifndef Q_OS_WIN
// Opens `path` for reading only: enough for syncfs() and for fsync() of a folder.
std::error_code withReadHandle(const QString& path, int (*call)(int))
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code result;
    if (call(fd) != 0) {
        // Taken before close(), which may overwrite errno.
        result = {errno, std::generic_category()};
    }
    ::close(fd);
    return result;
}
#endif

}  // namespace

std::error_code syncWrittenFiles(const QString& root, const QStringList& files)
{
#ifdef Q_OS_WIN
    Q_UNUSED(root);
    for (const QString& file : files) {
        const std::wstring name = QDir::toNativeSeparators(file).toStdWString();
        // FlushFileBuffers() needs a handle with write access; the sharing flags admit handles
        // still open for reading or writing.
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // The first failure ends the loop: files later in the list are not flushed.
            return {static_cast<int>(GetLastError()), std::system_category()};
        }
        const bool flushed = FlushFileBuffers(handle);
        // Read before CloseHandle(), which may replace the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (!flushed) {
            return {static_cast<int>(error), std::system_category()};
        }
    }
    return {};
#else
    Q_UNUSED(files);
    return withReadHandle(root, [](int fd) { return ::syncfs(fd); });
#endif
}

std::error_code syncFolderEntries(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return {};
#else
    return withReadHandle(folder, [](int fd) { return ::fsync(fd); });
#endif
}

}  // namespace welmora::store
