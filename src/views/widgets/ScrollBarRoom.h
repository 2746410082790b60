#pragma once

#include <QObject>

class QLayout;
class QScrollArea;

namespace welmora::views {

// Keeps what a scroll area shows from moving sideways when its vertical
// scroll bar comes and goes: while the bar takes its strip, the right margin
// of `row` (the layout that lays out the area's widget) gives that strip
// back, so a column centred in it stays where it stands without the bar.
// `rightMargin` is the margin the row has without the bar. Owned by the area.
class ScrollBarRoom : public QObject {
public:
    ScrollBarRoom(QScrollArea* scroll, QLayout* row, int rightMargin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QScrollArea* scroll_;
    QLayout* row_;
    int rightMargin_;
};

}  // namespace welmora::views
