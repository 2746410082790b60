#pragma once

#include "services/AppSeams.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

namespace welmora::services {
class AppServices;
}
namespace welmora::shell {
class MainWindow;
}

namespace welmora::store {
class AppDatabase;
class InstanceLock;
}  // namespace welmora::store

namespace welmora::app {

class ErrorLog;
class TelemetryClient;

// Everything start-up made; lives until the program ends. The members are
// destroyed in reverse order: the window before the services it shows, the
// services before the database.
struct Program {
    Program();
    ~Program();

    // The seams of this run; the services and the telemetry client use them.
    std::optional<services::AppSeams> seams;
    // Held for the whole run, so that a second start on the same support
    // folder stops before it writes anything; released last.
    std::unique_ptr<store::InstanceLock> instanceLock;
    std::unique_ptr<ErrorLog> errorLog;
    std::unique_ptr<store::AppDatabase> database;
    std::unique_ptr<TelemetryClient> telemetry;
    std::unique_ptr<services::AppServices> services;
    std::unique_ptr<QWidget> window;
    // The message of the start-up error window, when that is what was shown.
    std::optional<QString> startupError;
    // Whether start-up found the program already running on this support
    // folder and showed only the window that says so.
    bool secondInstance = false;
    // Whether the theme and the program's icon are in place (once a run).
    bool lookApplied = false;

    // The main window, or null when start-up showed the error window instead.
    shell::MainWindow* mainWindow() const;
};

// The start-up sequence: error log, handlers, database probe, then either the
// start-up error window or the services and the main window over them. Shows
// its window before it ends.
QCoro::Task<void> startApp(Program& program, services::AppSeams seams);

// Runs start-up in the guarded scope: an error that escapes it is logged with
// the source "zone" and shown in the start-up error window.
void runGuarded(Program& program, services::AppSeams seams);

}  // namespace welmora::app
