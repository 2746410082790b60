#include "app/ErrorLog.h"

#include "store/platform/Clock.h"
#include "store/platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace welmora::app {
namespace {

// One entry at a time in the whole process: the toolkit's message handler
// runs on whichever thread reports, and rotating while another thread
// appends would lose entries.
std::mutex g_appendMutex;
// Guards the installed log; held for the whole of an append through it, so
// that clearing it waits until no thread writes to it any more.
std::mutex g_installedMutex;
ErrorLog* g_log = nullptr;
// Set while this thread writes an entry: a message raised from inside the
// write would otherwise wait for itself.
thread_local bool t_writing = false;

class WritingFlag {
public:
    WritingFlag() { t_writing = true; }
    ~WritingFlag() { t_writing = false; }
    WritingFlag(const WritingFlag&) = delete;
    WritingFlag& operator=(const WritingFlag&) = delete;
};

}  // namespace

ErrorLog::ErrorLog(QString folder) : folder_(std::move(folder)) {}

QString ErrorLog::currentFile() const
{
    return folder_ + QStringLiteral("/errors.log");
}

QString ErrorLog::rotatedFile() const
{
    return folder_ + QStringLiteral("/errors.1.log");
}

void ErrorLog::append(const QString& source, const QString& error, const QString& stack) const
{
    if (t_writing) {
        return;
    }
    try {
        WritingFlag writing;
        const std::lock_guard<std::mutex> lock(g_appendMutex);
        if (!QDir().mkpath(folder_)) {
            return;
        }
        const QFileInfo current(currentFile());
        if (current.exists() && current.size() > kRotateAbove) {
            QFile::remove(rotatedFile());
            if (!QFile::rename(currentFile(), rotatedFile())) {
                return;
            }
        }
        const QString entry = QLatin1Char('[') + store::UtcClock().now().toLocal().toIsoString() +
                              QStringLiteral("] [") + source + QStringLiteral("] ") + error +
                              QLatin1Char('\n') + stack + QStringLiteral("\n\n");
        QFile file(currentFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            return;
        }
        file.write(entry.toUtf8());
        store::syncToDisk(file);
    } catch (...) {
        // Logging must never take the program down; the entry is lost.
    }
}

ErrorLog* installedErrorLog()
{
    const std::lock_guard<std::mutex> lock(g_installedMutex);
    return g_log;
}

void setInstalledErrorLog(ErrorLog* log)
{
    if (t_writing) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_installedMutex);
    g_log = log;
}

void appendToInstalledLog(const QString& source, const QString& error, const QString& stack)
{
    if (t_writing) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_installedMutex);
    if (g_log) {
        g_log->append(source, error, stack);
    }
}

}  // namespace welmora::app
