#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;

namespace welmora::views {
class StatusPill;
}

namespace welmora::protocols {

class ChoiceChip;

// The half dial of a car's fuel gauge. A tap or a drag anywhere on it sets
// the level under the pointer, to the nearest quarter.
class FuelGauge : public QWidget {
    Q_OBJECT

public:
    explicit FuelGauge(QWidget* parent = nullptr);

    std::optional<double> fraction() const { return fraction_; }
    // Repaints only when the fraction changes.
    void setFraction(std::optional<double> fraction);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The stored text of the level under the pointer.
    void levelPicked(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(QPointF pos);

    std::optional<double> fraction_;
};

// The fuel level of the condition step: the caption with its pill, the
// gauge and five chips. It shows and writes the text of the fuel field it is
// given, which may also be typed or received elsewhere: whatever is not one of
// the five levels shows no level.
class FuelLevelSelector : public QWidget {
    Q_OBJECT

public:
    explicit FuelLevelSelector(QLineEdit* fuelField, QWidget* parent = nullptr);

    FuelGauge* gauge() const { return gauge_; }
    views::StatusPill* pill() const { return pill_; }
    ChoiceChip* chip(int index) const;

private:
    // Replaces the whole text, as typing would (the field's listeners run).
    void setLevel(const QString& text);
    void showText(const QString& text);

    QLineEdit* field_;
    views::StatusPill* pill_;
    FuelGauge* gauge_;
    QList<ChoiceChip*> chips_;
};

}  // namespace welmora::protocols
