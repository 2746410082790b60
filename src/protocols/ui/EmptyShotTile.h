#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace welmora::protocols {

// The empty place of a recommended angle: a dashed box with an icon and the
// angle's label; a click adds photos when there is an action.
class EmptyShotTile : public QAbstractButton {
    Q_OBJECT

public:
    EmptyShotTile(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {132, 99}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QVariantAnimation* hover_;
    qreal hoverAmount_ = 0;
};

}  // namespace welmora::protocols
