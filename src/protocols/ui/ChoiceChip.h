#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace welmora::protocols {

// A rounded chip with a label that shows whether it is the chosen one. The
// program decides what a click means, so the chip never checks itself:
// setSelected tells it.
//  - filled: selected, it is filled and bordered with the accent and shows a
//    check before its white label; otherwise the dark surface, a neutral
//    border and the light label. The change is animated over 200 ms.
//  - outlined: selected, an accent border and a semi-bold label; otherwise a
//    grey border and a regular label.
class ChoiceChip : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { filled, outlined };

    explicit ChoiceChip(const QString& label, Look look = Look::filled, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    Look look_;
    bool selected_ = false;
    bool hovered_ = false;
    qreal amount_ = 0;  // 0 unselected, 1 selected
    QVariantAnimation* animation_;
};

}  // namespace welmora::protocols
