#pragma once

#include "store/Clock.h"
#include "store/DataDir.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

namespace welmora::store {
class AppDatabase;
}

namespace welmora::app {

class ErrorLog;
class TelemetryClient;

// What start-up takes from outside: the seams that tests replace.
struct StartupEnvironment {
    store::DataDir dataDir;
    std::shared_ptr<const store::Clock> clock;
};

// The current user's support directory and the real clock.
StartupEnvironment productionEnvironment();

// Everything start-up made; lives until the program ends.
struct Program {
    Program();
    ~Program();

    std::unique_ptr<ErrorLog> errorLog;
    std::unique_ptr<store::AppDatabase> database;
    std::unique_ptr<TelemetryClient> telemetry;
    std::unique_ptr<QWidget> window;
    // The message of the start-up error window, when that is what was shown.
    std::optional<QString> startupError;
};

// The start-up sequence: error log, handlers, database probe, then either the
// start-up error window or the main window. Shows its window before it ends.
QCoro::Task<void> startApp(Program& program, StartupEnvironment environment);

// Runs start-up in the guarded scope: an error that escapes it is logged with
// the source "zone" and shown in the start-up error window.
void runGuarded(Program& program, StartupEnvironment environment);

}  // namespace welmora::app
