#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace welmora::views {

// An indeterminate progress ring: a three-quarter arc that turns while the
// widget is visible.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int size = 28, qreal stroke = 3, const QColor& color = {},
                           QWidget* parent = nullptr);

    bool isTurning() const;
    QSize sizeHint() const override { return {size_, size_}; }

    // One frame of the ring at `angle` degrees, for icons.
    static QPixmap frame(int size, qreal stroke, const QColor& color, qreal angle,
                         qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    qreal stroke_;
    QColor color_;
    qreal angle_ = 0;
    QVariantAnimation* turn_;
};

// Puts a small turning ring in place of a button's icon while busy and gives
// the icon back afterwards.
class ButtonBusyIcon : public QObject {
    Q_OBJECT

public:
    ButtonBusyIcon(QAbstractButton* button, const QColor& color, int size = 16, qreal stroke = 2);

    void setIdleIcon(const QIcon& icon);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

private:
    void showFrame(qreal angle);

    QPointer<QAbstractButton> button_;
    QColor color_;
    int size_;
    qreal stroke_;
    QIcon idle_;
    bool busy_ = false;
    QVariantAnimation* turn_;
};

}  // namespace welmora::views
