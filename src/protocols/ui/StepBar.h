#pragma once

#include <QWidget>

namespace welmora::protocols {

// The fixed bar under a step's scrolling content.
class StepBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace welmora::protocols
