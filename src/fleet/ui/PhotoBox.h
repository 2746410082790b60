#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace welmora::services {
class Thumbnails;
}

namespace welmora::fleet {

// A rounded image of the file scaled to cover w x h (decoded off the window
// thread at that size), or a placeholder icon when there is no such file.
QWidget* photoBox(services::Thumbnails& thumbnails, const std::optional<QString>& path, int width,
                  int height, int radius, int iconSize, QWidget* parent = nullptr);

}  // namespace welmora::fleet
