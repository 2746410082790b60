#pragma once

#include "shell/dashboard/TapArea.h"

#include <functional>

namespace welmora::shell {

// A protocol line of the recent protocols table: darker while the pointer is
// over it (140 ms), a pointing hand, a click anywhere calls the action.
class HoverRow : public TapArea {
    Q_OBJECT

public:
    HoverRow(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace welmora::shell
