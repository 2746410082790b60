#include "app/Startup.h"

#include "app/BackupService.h"
#include "app/ErrorHandlers.h"
#include "app/ErrorLog.h"
#include "app/StartupErrorWindow.h"
#include "app/TelemetryClient.h"
#include "store/AppDatabase.h"
#include "store/ErrorText.h"

#include <QMainWindow>

namespace welmora::app {

Program::Program() = default;
Program::~Program() = default;

StartupEnvironment productionEnvironment()
{
    return StartupEnvironment{store::DataDir::standard(), std::make_shared<store::UtcClock>()};
}

namespace {

void showStartupError(Program& program, const QString& message)
{
    program.startupError = message;
    program.window = std::make_unique<StartupErrorWindow>(message);
    program.window->show();
}

}  // namespace

QCoro::Task<void> startApp(Program& program, StartupEnvironment env)
{
    // The error log first, so that everything after it can be logged.
    try {
        program.errorLog = std::make_unique<ErrorLog>(env.dataDir.filePath(QStringLiteral("logs")));
        setInstalledErrorLog(program.errorLog.get());
    } catch (...) {
        program.errorLog.reset();
    }
    installToolkitErrorHandler();

    // Before the database opens: a restore interrupted halfway may have left
    // the previous "app.db" under its work name, and opening would otherwise
    // create an empty file in its place.
    try {
        BackupService(env.dataDir, *env.clock).repairInterruptedRestore();
    } catch (...) {
        // The next restore tries again.
    }

    program.database = std::make_unique<store::AppDatabase>(env.dataDir);
    const std::optional<QString> problem = co_await store::probeDatabase(*program.database);
    if (problem) {
        showStartupError(program, *problem);
        co_return;
    }
    co_await finishPendingRestore(*program.database, env.dataDir, *env.clock);

    program.telemetry = std::make_unique<TelemetryClient>(env.dataDir, *env.clock);
    markFirstLaunchOnce(*program.telemetry);

    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->setWindowTitle(QStringLiteral("Welmora — protokoły wydania i zwrotu"));
    window->resize(1280, 800);
    program.window = std::move(window);
    program.window->show();
}

namespace {

QCoro::Task<void> guarded(Program& program, StartupEnvironment env)
{
    std::exception_ptr error;
    try {
        co_await startApp(program, std::move(env));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        logZoneError(error);
        if (!program.window) {
            showStartupError(program,
                             QStringLiteral("Nie udało się uruchomić programu.\n\nSzczegóły: ") +
                                 store::errorText(error));
        }
    }
}

}  // namespace

void runGuarded(Program& program, StartupEnvironment environment)
{
    guarded(program, std::move(environment));
}

}  // namespace welmora::app
