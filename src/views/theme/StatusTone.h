#pragma once

#include "store/records/Enums.h"

#include <QColor>

namespace welmora::views {

// The meaning of a status colour; the same tone means the same state on every screen.
using StatusTone = store::StatusTone;

struct ToneColors {
    QColor foreground;  // text, dot and icon
    QColor fill;
};

ToneColors toneColors(StatusTone tone);

}  // namespace welmora::views
