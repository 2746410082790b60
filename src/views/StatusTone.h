#pragma once

#include <QColor>

namespace welmora::views {

// The meaning of a status colour; the same tone means the same state on every screen.
enum class StatusTone { neutral, info, success, warning, danger };

struct ToneColors {
    QColor foreground;  // text, dot and icon
    QColor fill;
};

ToneColors toneColors(StatusTone tone);

}  // namespace welmora::views
