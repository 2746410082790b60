/*
 * Finds the EntryFocus side of a widget by a cross-cast; a null widget gives false.
 */
#include "views/navigation/EntryFocus.h"

#include <QWidget>

namespace welmora::views {

bool focusEntryOf(QWidget* widget)
{
    auto* entry = dynamic_cast<EntryFocus*>(widget);
    if (!entry) {
        return false;
    }
    entry->focusEntry();
    return true;
}

}  // namespace welmora::views
