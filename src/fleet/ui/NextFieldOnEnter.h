#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace welmora::fleet {

// Takes Enter from a one-line field and moves the focus on to `next`, as the
// keyboard's next-field action does, so that the key does not press the
// dialog's default button.
class NextFieldOnEnter : public QObject {
public:
    NextFieldOnEnter(QWidget* next, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> next_;
};

}  // namespace welmora::fleet
