#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QObject;

// Asynchronous work started by the user interface.
//
// A button or a timer never drops a task on the floor: it starts it with
// spawn(owner, task). The task runs on the UI thread; an exception that
// escapes it is sent to the zone error handler (the program's error log),
// never swallowed and never left to terminate the program.
//
// The rule for a coroutine that belongs to a widget: take a guard before the
// first co_await and test it after every co_await, because the widget may
// have been destroyed meanwhile (a closed dialog, a popped screen):
//
//     QCoro::Task<void> ClientCard::reload()
//     {
//         QPointer<ClientCard> self(this);
//         auto client = co_await repo_.getById(id_);
//         if (!self) {
//             co_return;  // gone: touch no member, show nothing
//         }
//         nameLabel_->setText(client.fullName);
//     }
//
//     connect(button, &QPushButton::clicked, this, [this] { spawn(this, reload()); });
//
// A coroutine lambda must not capture anything (its captures die with the
// closure at the first suspension): make it a member function or pass what
// it needs as parameters.
namespace welmora::views {

using ZoneErrorHandler = std::function<void(const QString& error, const QString& stack)>;

// Replaces where escaping errors go; an empty handler restores the default,
// which writes them to qWarning. Start-up points this at the error log with
// the source "zone".
void setZoneErrorHandler(ZoneErrorHandler handler);

// Sends one error to the current handler.
void reportZoneError(const QString& error, const QString& stack);

// The text of the exception being handled (for use inside a catch block).
QString currentExceptionText();

// Awaits `task` and reports an exception that escapes it. `owner` names the
// code that started it in the report; the task itself decides, through its
// own guard, whether the owner is still there.
void spawn(const QObject* owner, QCoro::Task<void> task);

}  // namespace welmora::views
