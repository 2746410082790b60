/*
 * Turns a status tone into its pair of theme colours, one for text and one for the fill behind it.
 */
#include "views/theme/StatusTone.h"

#include "views/theme/ThemeColors.h"

namespace welmora::views {

ToneColors toneColors(StatusTone tone)
{
    namespace c = theme::colors;
    switch (tone) {
    case StatusTone::info:
        return {c::accent, c::accentContainer};
    case StatusTone::success:
        return {c::success, c::successContainer};
    case StatusTone::warning:
        return {c::warning, c::warningContainer};
    case StatusTone::danger:
        return {c::error, c::dangerContainer};
    // Leaves the switch for the final return, which also covers a value without a case.
    case StatusTone::neutral:
        break;
    }
    return {c::textSecondary, c::background};
}

}  // namespace welmora::views
