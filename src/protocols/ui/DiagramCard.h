#pragma once

#include "protocols/core/DamageVocabulary.h"

#include <QWidget>

namespace welmora::protocols {

class DamageDiagram;

// The white card that holds the drawing of the selected view: 20 of padding,
// as wide as the drawing and centred in the panel. The drawing keeps its
// natural height unless the width inside the card is too small for it.
class DiagramCard : public QWidget {
public:
    static constexpr int kPadding = 20;

    DiagramCard(DamageView view, QWidget* parent);

    DamageDiagram* diagram() const { return diagram_; }

    void setView(DamageView view);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, height()}; }

    // The card's rectangle inside this full-width holder.
    QRectF cardRect() const;

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF naturalSize() const;
    QSizeF drawingSize(int holderWidth) const;
    void relayout();

    DamageDiagram* diagram_;
};

}  // namespace welmora::protocols
