#pragma once

#include "store/records/Records.h"

#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace welmora::protocols {

// The short overlay after a closing: a small animation, "Pojazd wydany" or
// "Pojazd przyjęty" and the document number. Shown as a dialog route over
// the whole window; it closes its own route after 2.1 s, or earlier on a tap
// on it or beside it, and never anything else.
class ClosingSuccessBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kCloseAfterMs = 2100;
    static constexpr int kAnimationMs = 1100;

    explicit ClosingSuccessBanner(const store::Protocol& protocol, QWidget* parent = nullptr);

    // The timer that closes the banner; inactive once it has fired or stopped.
    QTimer* closeTimer() const { return closeTimer_; }
    QVariantAnimation* animation() const { return animation_; }
    qreal progress() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void closeBanner();

    QTimer* closeTimer_;
    QVariantAnimation* animation_;
    qreal progress_ = 0;
    bool started_ = false;
};

}  // namespace welmora::protocols
