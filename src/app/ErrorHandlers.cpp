/*
 * Funnels errors from three sources into the installed error log: asynchronous work, event
 * handlers and the toolkit's own messages. Each path ends in the local append, which turns the
 * source label into a string; without an installed log the entry is dropped. The toolkit path also
 * passes messages of every type on to the handler that was there before.
 */
#include "app/ErrorHandlers.h"

#include "app/ErrorLog.h"
#include "store/records/ErrorText.h"

namespace welmora::app {
namespace {

QtMessageHandler g_previousHandler = nullptr;

void append(const char* source, const QString& error, const QString& stack)
{
    appendToInstalledLog(QString::fromLatin1(source), error, stack);
}

void toolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        QString where;
        // Qt leaves these fields null when the message carries no context, as in release builds by
        // default; the entry then has an empty stack.
        if (context.file) {
            where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
            if (context.function) {
                where += QStringLiteral(" (%1)").arg(QString::fromUtf8(context.function));
            }
        }
        append(kToolkitSource, message, where);
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    }
}

}  // namespace

void logZoneError(const QString& error, const QString& stack)
{
    append(kZoneSource, error, stack);
}

void logZoneError(std::exception_ptr error)
{
    logZoneError(store::errorText(error));
}

bool logPlatformError(const QString& error, const QString& stack)
{
    append(kPlatformSource, error, stack);
    return true;
}

void installToolkitErrorHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(toolkitMessage);
    // A second start-up in one process (tests) must not make the handler its
    // own predecessor: every message would then recurse without end.
    if (previous != toolkitMessage) {
        g_previousHandler = previous;
    }
}

WelmoraApplication::WelmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool WelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt does not support exceptions passing through its event loop, so they are stopped here; the
    // second branch takes thrown values not derived from std::exception. Either way the event
    // counts as handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        return logPlatformError(store::errorText(e));
    } catch (...) {
        return logPlatformError(QStringLiteral("Nieznany błąd"));
    }
}

}  // namespace welmora::app
