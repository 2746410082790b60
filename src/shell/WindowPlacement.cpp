/*
 * Works out where the main window may open and stores its geometry in an INI file. The placement
 * functions are plain arithmetic on rectangles, while reading and writing share one path and one
 * key, so that each finds what the other left.
 */
#include "shell/WindowPlacement.h"

#include <QDir>
#include <QSettings>

namespace welmora::shell {

namespace {

constexpr auto kFileName = "window.ini";
constexpr auto kGeometryKey = "mainWindow/geometry";

QString settingsPath(const QString& supportDir)
{
    return QDir(supportDir).filePath(QString::fromLatin1(kFileName));
}

}  // namespace

Placement defaultPlacement(const QRect& available, const QSize& defaultSize)
{
    if (available.width() < defaultSize.width() || available.height() < defaultSize.height()) {
        return {available, true};
    }
    QRect geometry(QPoint(), defaultSize);
    // In an area of 1920 x 1040 at the origin, a window of 1200 x 800 lands with its top left
    // corner at (360, 120).
    geometry.moveCenter(available.center());
    return {geometry, false};
}

bool fitsAScreen(const QRect& geometry, const QList<QRect>& available)
{
    // An empty rectangle is refused before the screens are looked at.
    if (geometry.isEmpty()) {
        return false;
    }
    for (const QRect& screen : available) {
        if (screen.contains(geometry)) {
            return true;
        }
    }
    return false;
}

QByteArray readRememberedGeometry(const QString& supportDir)
{
    const QSettings settings(settingsPath(supportDir), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(kGeometryKey)).toByteArray();
}

void rememberGeometry(const QString& supportDir, const QByteArray& geometry)
{
    QSettings settings(settingsPath(supportDir), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kGeometryKey), geometry);
    settings.sync();
}

}  // namespace welmora::shell
