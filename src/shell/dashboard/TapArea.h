#pragma once

#include "views/widgets/TapSurface.h"

#include <QColor>
#include <functional>

class QVariantAnimation;

namespace welmora::shell {

// A surface that reacts to the pointer and to clicks over its whole area
// with a soft highlight, and to the keyboard as every clickable surface does
// (views::TapSurface): Tab reaches it, a blue ring shows the keyboard focus,
// Enter and Space run its action as a click does.
class TapArea : public views::TapSurface {
    Q_OBJECT

public:
    TapArea(std::function<void()> onTap, qreal radius, QColor hoverFill = {},
            QWidget* parent = nullptr);
    qreal highlight() const { return highlight_; }

protected:
    void stateChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor hoverFill_;
    qreal highlight_ = 0;
    QVariantAnimation* fade_;
};

}  // namespace welmora::shell
