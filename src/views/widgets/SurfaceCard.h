#pragma once

#include "views/widgets/TapSurface.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>

class QGraphicsDropShadowEffect;
class QVBoxLayout;
class QVariantAnimation;

namespace welmora::views {

// The card that frames every panel: card fill, 1 px border, corner radius 6.
// An accent colour draws a 3 px stripe down the left edge (the content moves
// right by as much). Content goes into body().
class SurfaceCard : public QWidget {
    Q_OBJECT

public:
    explicit SurfaceCard(QWidget* child = nullptr, QMargins padding = QMargins(16, 16, 16, 16),
                         const QColor& accent = {}, QWidget* parent = nullptr);
    SurfaceCard(QWidget* child, int padding, const QColor& accent = {}, QWidget* parent = nullptr)
        : SurfaceCard(child, QMargins(padding, padding, padding, padding), accent, parent)
    {
    }

    QVBoxLayout* body() const { return body_; }
    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);
    // 0 to 1: how far the blue focus border of a tappable card is shown.
    void setFocusRing(qreal amount);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPadding();

    QVBoxLayout* body_;
    QMargins padding_;
    QColor accent_;
    qreal focusRing_ = 0;
};

// A card that reacts to the pointer and the keyboard and runs an action on a
// click, Enter or Space (TapSurface). Hovered or focused (by the keyboard),
// the card is lifted by 1 px and casts a larger shadow; focused, it also gets
// a 2 px blue border. Both change over 140 ms.
class TappableCard : public TapSurface {
    Q_OBJECT

public:
    TappableCard(SurfaceCard* card, std::function<void()> onTap, QWidget* parent = nullptr);

    SurfaceCard* card() const { return card_; }
    // Whether the card stands lifted (hovered or focused, never both at once).
    bool isLifted() const { return isHovered() || isFocused(); }
    // The card's current offset upwards in pixels (0 or 1).
    int liftOffset() const;

protected:
    void stateChanged() override;

private:
    void applyLift(qreal amount);
    void applyRing(qreal amount);

    SurfaceCard* card_;
    qreal lift_ = 0;
    qreal ring_ = 0;
    QVariantAnimation* liftAnimation_;
    QVariantAnimation* ringAnimation_;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};

// A SurfaceCard around `child`, wrapped in a TappableCard when there is a tap action.
QWidget* makeSurfaceCard(QWidget* child, int padding, std::function<void()> onTap = {},
                         const QColor& accent = {});

}  // namespace welmora::views
