#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace welmora::views {

// The busy state of a card or screen whose controls go off (or away) while
// one of its actions runs, and the keyboard focus over it: going busy moves a
// focus inside `scope` onto `scope` itself, so that it neither jumps to
// whatever control follows the disabled one nor is lost; the end gives it back
// to the control that had it, else to the control of that name in whatever
// content the action left, else to `scope` (only while `scope` is shown and
// the focus has not gone elsewhere meanwhile, another route say). `apply(busy)`
// turns the controls off and on. Lives as long as `scope` (a member of it).
class BusyAction {
public:
    BusyAction(QWidget* scope, std::function<void(bool busy)> apply);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    // Runs `action` busy, one at a time (nothing while another runs). The
    // busy state ends also when the action fails; the failure goes on after.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);

private:
    void giveFocusBack();

    QWidget* scope_;
    std::function<void(bool)> apply_;
    bool busy_ = false;
    bool held_ = false;
    QPointer<QWidget> focused_;
    QString focusedName_;
};

}  // namespace welmora::views
