#pragma once

#include <QObject>

class QLayout;
class QScrollArea;

namespace welmora::settings {

// Keeps a column centred on the whole width of its scroll area: while the
// vertical scroll bar takes its strip, the right margin of `row` (`sideMargin`
// without the bar) gives that strip back, so the column stays where it stands
// on a tab without the bar.
class ScrollBarRoom : public QObject {
public:
    ScrollBarRoom(QScrollArea* scroll, QLayout* row, int sideMargin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* scroll_;
    QLayout* row_;
    int sideMargin_;
};

}  // namespace welmora::settings
