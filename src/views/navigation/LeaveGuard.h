#pragma once

#include <QCoro/QCoroTask>

namespace welmora::views {

// A page of the main window that may hold edits not saved yet. Before the
// window shows another page or closes, it asks the page, which may put a
// question to the user first.
class LeaveGuard {
public:
    virtual ~LeaveGuard() = default;

    // Whether anything would be lost if the page were left now.
    virtual bool hasUnsavedChanges() const = 0;
    // Settles the unsaved edits (asking the user to save, discard or stay);
    // true when the page may be left now.
    virtual QCoro::Task<bool> confirmLeave() = 0;
};

}  // namespace welmora::views
