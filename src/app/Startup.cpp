#include "app/Startup.h"

#include "app/Entrances.h"
#include "app/ErrorHandlers.h"
#include "app/ErrorLog.h"
#include "app/FontConfigWarmUp.h"
#include "app/Pages.h"
#include "app/SecondInstanceWindow.h"
#include "app/StartupErrorWindow.h"
#include "app/TelemetryClient.h"
#include "services/AppServices.h"
#include "settings/core/BackupService.h"
#include "shell/MainWindow.h"
#include "store/files/InstanceLock.h"
#include "store/files/ProtocolFileStore.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"
#include "views/theme/PolishLocale.h"
#include "views/theme/Theme.h"
#include "views/widgets/BrandLogoTile.h"

#include <QApplication>

#include <stdexcept>
#include <string>
#include <utility>

namespace welmora::app {

Program::Program() = default;
Program::~Program()
{
    // The handlers must not write to a log that is gone.
    if (errorLog && installedErrorLog() == errorLog.get()) {
        setInstalledErrorLog(nullptr);
    }
    if (errorLog) {
        store::setErrorDetailsSink({});
    }
}

shell::MainWindow* Program::mainWindow() const
{
    return qobject_cast<shell::MainWindow*>(window.get());
}

namespace {

QApplication& application()
{
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// The theme and the program's icon, for whichever window start-up shows;
// once a run.
void applyLook(Program& program)
{
    if (program.lookApplied) {
        return;
    }
    // The theme asks for the first fonts.
    FontConfigWarmUp::waitUntilLoaded();
    views::buildAppTheme(application());
    QApplication::setWindowIcon(views::BrandLogoTile::applicationIcon());
    program.lookApplied = true;
}

// The start-up error window has the theme but keeps the toolkit's own texts
// in their default language.
void showStartupError(Program& program, const QString& message, const QString& details = {})
{
    program.startupError = message;
    applyLook(program);
    program.window = std::make_unique<StartupErrorWindow>(message, details);
    program.window->show();
}

void showSecondInstance(Program& program)
{
    program.secondInstance = true;
    applyLook(program);
    program.window = std::make_unique<SecondInstanceWindow>();
    program.window->show();
}

// Once per process: each call would add another translator.
void installPolishLocaleOnce()
{
    static bool installed = false;
    if (!installed) {
        views::installPolishLocale(application());
        installed = true;
    }
}

void showMainWindow(Program& program)
{
    applyLook(program);
    installPolishLocaleOnce();
    program.window =
        std::make_unique<shell::MainWindow>(*program.services, pageFactory(*program.database));
    program.window->show();
}

}  // namespace

namespace {

// Every later step relies on all of them; a missing one ends start-up here,
// with a reason, instead of at its first use.
void requireEverySeam(const services::AppSeams& seams)
{
    const std::pair<bool, const char*> given[] = {
        {bool(seams.clock), "zegar"},
        {bool(seams.secretStore), "bezpieczny magazyn kluczy"},
        {bool(seams.fileDialogs), "okna wyboru plików"},
        {bool(seams.documentOpener), "otwieranie dokumentów"},
        {bool(seams.appExit), "zamykanie programu"},
    };
    for (const auto& [present, name] : given) {
        if (!present) {
            throw std::invalid_argument(std::string("Brak usługi platformy: ") + name + ".");
        }
    }
}

}  // namespace

QCoro::Task<void> startApp(Program& program, services::AppSeams appSeams)
{
    program.seams.emplace(std::move(appSeams));
    const services::AppSeams& seams = *program.seams;
    // Before anything is written: a program already running on this folder
    // keeps it to itself, and this start only says so.
    program.instanceLock = std::make_unique<store::InstanceLock>(seams.dataDir);
    if (!program.instanceLock->tryTake()) {
        showSecondInstance(program);
        co_return;
    }
    // The error log first, so that everything after it can be logged.
    try {
        program.errorLog =
            std::make_unique<ErrorLog>(seams.dataDir.filePath(QStringLiteral("logs")));
        setInstalledErrorLog(program.errorLog.get());
    } catch (...) {
        program.errorLog.reset();
    }
    // The technical text of a failure a screen shows in Polish.
    if (ErrorLog* log = program.errorLog.get()) {
        store::setErrorDetailsSink(
            [log](const QString& technical) { log->append(QStringLiteral("details"), technical); });
    } else {
        store::setErrorDetailsSink({});
    }
    installToolkitErrorHandler();
    views::setZoneErrorHandler(
        [](const QString& error, const QString& stack) { logZoneError(error, stack); });
    requireEverySeam(seams);

    // Before the database opens: a restore cut short in its swap is finished
    // or undone (opening would otherwise create an empty "app.db" in place of
    // one moved aside), and the work copies of a restore or a backup go.
    try {
        settings::BackupService(seams.dataDir, *seams.clock).recoverInterruptedWork();
    } catch (...) {
        // The next restore tries again.
    }

    // A folder or a database file that cannot be written is said now, with
    // its path, not at the first thing the user saves.
    if (std::optional<store::StartupProblem> problem = store::checkWritable(seams.dataDir)) {
        showStartupError(program, problem->message, problem->details);
        co_return;
    }
    // Photos whose receiving a previous run left unfinished, removed while
    // the database opens; nothing receives photos before start-up ends.
    QCoro::Task<int> leftovers = store::runInBackground([dataDir = seams.dataDir] {
        return store::ProtocolFileStore::removeUnfinishedReceipts(dataDir);
    });

    program.database = std::make_unique<store::AppDatabase>(seams.dataDir);
    // A statement stuck behind an open transaction is written down, so that a
    // hang (a statement sent past its own transaction) can be found.
    if (ErrorLog* log = program.errorLog.get()) {
        program.database->setStallReporter(
            [log](const QString& message) { log->append(QStringLiteral("database"), message); });
    }
    // The probe opens the file on the database worker; the theme, which
    // either window needs, is built here in the meantime.
    QCoro::Task<std::optional<store::StartupProblem>> probing =
        store::probeDatabase(*program.database);
    applyLook(program);
    const std::optional<store::StartupProblem> problem = co_await std::move(probing);
    co_await std::move(leftovers);
    if (problem) {
        showStartupError(program, problem->message, problem->details);
        co_return;
    }
    co_await settings::finishPendingRestore(*program.database, seams.dataDir, *seams.clock);

    program.telemetry = std::make_unique<TelemetryClient>(seams.dataDir, *seams.clock);
    markFirstLaunchOnce(*program.telemetry);

    program.services =
        std::make_unique<services::AppServices>(*program.database, seams, *program.telemetry);
    wireEntrances(*program.services);
    showMainWindow(program);
}

namespace {

QCoro::Task<void> guarded(Program& program, services::AppSeams seams)
{
    std::exception_ptr error;
    try {
        co_await startApp(program, std::move(seams));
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

void runGuarded(Program& program, services::AppSeams seams)
{
    guarded(program, std::move(seams));
}

}  // namespace welmora::app
