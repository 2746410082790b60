#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

namespace welmora::views {

// A list item that fades in and slides up into place when it first appears:
// item i starts after i x 22 ms; items from `cap` on appear at once, without
// animation, so a long list is not kept waiting. Once visible, it stays so.
class StaggeredEntrance : public QWidget {
    Q_OBJECT

public:
    static constexpr int stepMs = 22;
    static constexpr int defaultCap = 14;
    static constexpr int durationMs = 220;

    StaggeredEntrance(int index, QWidget* child, int cap = defaultCap, QWidget* parent = nullptr);

    // The delay of item `index`, or -1 when it is shown at once.
    static int delayFor(int index, int cap = defaultCap);

    QWidget* child() const { return child_; }
    // Whether the item has been switched on (its animation may still run).
    bool isEntered() const { return entered_; }
    // The timer that switches the item on; null for an item shown at once.
    QTimer* entranceTimer() const { return timer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void enter();
    void apply(qreal progress);

    QWidget* child_;
    bool entered_ = false;
    qreal progress_ = 0;
    QTimer* timer_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
};

}  // namespace welmora::views
