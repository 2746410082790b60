#pragma once

class QWidget;

namespace welmora::views {

// A screen, or a part of one, that knows where the user starts on it: its
// first field or its main control. The navigator asks a pushed page, the
// wizard asks each step as it comes. While that control is not there yet
// (the content is still loading) the focus stays on the screen itself, so
// that keys such as Escape reach it at once; the screen gives the focus on
// when its content arrives and nothing else has taken it (focusIsFree).
class EntryFocus {
public:
    virtual ~EntryFocus() = default;

    virtual void focusEntry() = 0;
};

// Asks `widget` to focus its entry when it is an EntryFocus; false when not.
bool focusEntryOf(QWidget* widget);

}  // namespace welmora::views
