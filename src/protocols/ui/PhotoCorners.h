#pragma once

#include <QtGlobal>

namespace welmora::protocols {

// The rounding of a photo's box, and of the empty place that stands for one.
inline constexpr qreal kPhotoCornerRadius = 6;

}  // namespace welmora::protocols
