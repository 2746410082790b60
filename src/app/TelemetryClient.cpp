/*
 * Leaves small marker files in the data folder, each holding the time it was first written. The
 * member and free functions differ only in the file name they hand to markOnce.
 */
#include "app/TelemetryClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace welmora::app {

// Nothing in the body suspends, and a QCoro task starts at once, so the file is written even when
// the caller drops the task.
QCoro::Task<void> TelemetryClient::markOnce(QString fileName) const
{
    try {
        const QString path = dataDir_.filePath(fileName);
        if (QFileInfo::exists(path)) {
            co_return;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // NewOnly: a marker that appeared meanwhile is kept as it is.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.write(clock_.now().toIsoString().toUtf8());
        }
    } catch (...) {
        // Markers are best effort.
    }
    co_return;
}

QCoro::Task<void> TelemetryClient::markFirstProtocolOnce()
{
    co_await markOnce(QString::fromLatin1(kFirstProtocolMarker));
}

QCoro::Task<void> markFirstLaunchOnce(const TelemetryClient& client)
{
    co_await client.markOnce(QString::fromLatin1(kFirstLaunchMarker));
}

QCoro::Task<void> markFirstProtocolOnce(const TelemetryClient& client)
{
    co_await client.markOnce(QString::fromLatin1(kFirstProtocolMarker));
}

}  // namespace welmora::app
