#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace welmora::app {

// Source labels of the error log.
inline constexpr const char* kZoneSource = "zone";
inline constexpr const char* kPlatformSource = "platform";
inline constexpr const char* kToolkitSource = "qt";

// Errors that escaped asynchronous work of the program.
void logZoneError(const QString& error, const QString& stack = {});
void logZoneError(std::exception_ptr error);
// Errors that escaped an event handler; always counted as handled.
bool logPlatformError(const QString& error, const QString& stack = {});

// Routes the toolkit's critical and fatal messages to the error log (source
// "qt"), then on to the handler that was installed before; remembers that one.
void installToolkitErrorHandler();

// The program's application object: an exception escaping an event handler
// is logged as a platform error instead of ending the program.
class WelmoraApplication : public QApplication {
public:
    WelmoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace welmora::app
