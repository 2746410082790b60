#pragma once

#include <QWidget>

namespace welmora::protocols {

// The progress ring of the covered shots: animates from the value shown
// before to the new one in 420 ms; complete, it turns green with a check.
class ShotProgressRing : public QWidget {
    Q_OBJECT

public:
    ShotProgressRing(double from, double to, int covered, int total, QWidget* parent = nullptr);
    double shownValue() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
    int covered_;
    int total_;
};

}  // namespace welmora::protocols
