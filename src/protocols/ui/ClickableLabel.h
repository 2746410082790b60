#pragma once

#include <QLabel>

#include <functional>

namespace welmora::protocols {

// A plain-text label that reports a click of the left button.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> onClick);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

}  // namespace welmora::protocols
