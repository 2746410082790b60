#include "store/platform/FileSync.h"

#include <QFileDevice>

#ifdef Q_OS_WIN
#include <windows.h>
#include <QDir>
#else
#include <unistd.h>
#endif

namespace welmora::store {

bool syncToDisk(QFileDevice& file)
{
    if (!file.isOpen() || !file.flush()) {
        return false;
    }
#ifdef Q_OS_WIN
    // The buffers belong to the file, not to one handle: a handle of our own
    // with write access flushes what the file's handle wrote.
    const std::wstring path = QDir::toNativeSeparators(file.fileName()).toStdWString();
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    CloseHandle(handle);
    return flushed;
#else
    const int descriptor = file.handle();
    return descriptor >= 0 && ::fsync(descriptor) == 0;
#endif
}

}  // namespace welmora::store
