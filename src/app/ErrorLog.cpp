#include "app/ErrorLog.h"

#include "store/platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace welmora::app {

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
    try {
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
        file.flush();
        ::fsync(file.handle());
    } catch (...) {
        // Logging must never take the program down; the entry is lost.
    }
}

namespace {
ErrorLog* g_log = nullptr;
}

ErrorLog* installedErrorLog()
{
    return g_log;
}

void setInstalledErrorLog(ErrorLog* log)
{
    g_log = log;
}

}  // namespace welmora::app
