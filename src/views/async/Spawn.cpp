/*
 * Runs coroutines that nobody awaits and routes their escaped exceptions to one replaceable
 * handler. spawn() wraps the task in guard(), which awaits it and passes a failure to
 * reportZoneError().
 */
#include "views/async/Spawn.h"

#include "store/records/ErrorText.h"

#include <QDebug>
#include <QObject>
#include <QPointer>

#include <exception>

namespace welmora::views {

namespace {

// A local static is created on first use, so the handler can be set or read at any point of
// start-up.
ZoneErrorHandler& handler()
{
    static ZoneErrorHandler h;
    return h;
}

// For a QPushButton named "save" the text is: started by: QPushButton "save".
QString describeOwner(const QObject* owner)
{
    if (!owner) {
        return QStringLiteral("started by: (none)");
    }
    QString text =
        QStringLiteral("started by: ") + QString::fromLatin1(owner->metaObject()->className());
    if (!owner->objectName().isEmpty()) {
        text += QStringLiteral(" \"") + owner->objectName() + QLatin1Char('"');
    }
    return text;
}

// The owner comes as finished text, not as a pointer, because it may be destroyed before the task
// fails. Both parameters live in the coroutine's frame until it ends.
QCoro::Task<void> guard(QCoro::Task<void> task, QString ownerText)
{
    bool failed = false;
    QString error;
    try {
        co_await std::move(task);
    } catch (...) {
        failed = true;
        // Must be read inside the catch block, where std::current_exception() still refers to this
        // exception.
        error = currentExceptionText();
    }
    if (failed) {
        reportZoneError(error, ownerText);
    }
}

}  // namespace

void setZoneErrorHandler(ZoneErrorHandler h)
{
    handler() = std::move(h);
}

void reportZoneError(const QString& error, const QString& stack)
{
    if (handler()) {
        handler()(error, stack);
        return;
    }
    qWarning().noquote() << "Uncaught error:" << error << "|" << stack;
}

QString currentExceptionText()
{
    return store::errorText(std::current_exception());
}

void spawn(const QObject* owner, QCoro::Task<void> task)
{
    // The guard's own task is dropped at once; its frame ends when it finishes.
    guard(std::move(task), describeOwner(owner));
}

}  // namespace welmora::views
