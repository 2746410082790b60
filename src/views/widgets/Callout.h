#pragma once

#include "views/theme/StatusTone.h"

#include <QWidget>

namespace welmora::views {

// A rounded framed note on the tone's dark fill, bordered 1 px in the tone's
// colour: a warning, a notice, the outcome of an action. Whoever shows it lays
// its content out on it.
class Callout : public QWidget {
public:
    static constexpr qreal kRadius = 6;
    static constexpr qreal kEdgeAlpha = 0.35;

    explicit Callout(StatusTone tone, QWidget* parent = nullptr)
        : Callout(tone, kRadius, kEdgeAlpha, parent)
    {
    }
    // `edgeAlpha`: the border's opacity, 0 to 1.
    Callout(StatusTone tone, qreal radius, qreal edgeAlpha, QWidget* parent = nullptr);

    StatusTone tone() const { return tone_; }
    void setTone(StatusTone tone);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StatusTone tone_;
    qreal radius_;
    qreal edgeAlpha_;
};

}  // namespace welmora::views
