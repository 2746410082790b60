#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace welmora::views {

// Writes a Windows icon file (.ico) holding `images` (square, at most 256
// pixels a side), each stored as PNG, which Windows reads from Vista on. The
// build makes the executable's icon with it. False when the file could not
// be written or an image does not fit.
bool writeIconFile(const QList<QImage>& images, const QString& path);

}  // namespace welmora::views
