#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace welmora::shell {

// Where the main window opens when no remembered place serves.
struct Placement {
    QRect geometry;
    bool maximized = false;
};

// The default size centred in `available` (a screen's available geometry),
// or the whole of it, maximized, when that is smaller than the default in
// either direction.
Placement defaultPlacement(const QRect& available, const QSize& defaultSize);

// Whether `geometry` lies wholly inside one of `available` (the available
// geometries of the connected screens).
bool fitsAScreen(const QRect& geometry, const QList<QRect>& available);

// The window's remembered geometry (QWidget::saveGeometry) in the file
// "window.ini" of the support directory; empty when there is none or it
// cannot be read.
QByteArray readRememberedGeometry(const QString& supportDir);
// Writes it; a failure is left unsaid (the next start opens at the default).
void rememberGeometry(const QString& supportDir, const QByteArray& geometry);

}  // namespace welmora::shell
