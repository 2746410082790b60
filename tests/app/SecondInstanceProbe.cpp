// The program as src/main.cpp starts it, twice on one support folder. Run
// by ctest without arguments, it is the driver: it starts itself as the
// first program ("hold": runs until its input closes), then as a second one
// ("once"), which must show only its window saying the program is already
// running and write nothing, and after the first has ended as a third,
// which must start normally. Exits 0 when all of that holds.

#include "app/ErrorHandlers.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"
#include "shell/MainWindow.h"
#include "store/files/DataDir.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

using welmora::app::Program;

// What the started program shows, once start-up has ended: "main", or
// "second: " and the message of the second-instance window.
QString shownState(const Program& program)
{
    if (program.mainWindow()) {
        return QStringLiteral("main");
    }
    if (program.secondInstance && program.window) {
        const auto* message =
            program.window->findChild<QLabel*>(QStringLiteral("secondInstanceMessage"));
        return QStringLiteral("second: ") + (message ? message->text() : QString());
    }
    return QStringLiteral("other: ") + program.startupError.value_or(QString());
}

int runProgram(int argc, char** argv, bool hold)
{
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    Program program;
    welmora::app::runGuarded(program, welmora::app::productionSeams());
    auto report = [&program] {
        if (!program.window) {
            return false;
        }
        std::printf("%s\n", shownState(program).toUtf8().constData());
        std::fflush(stdout);
        return true;
    };
    QTimer poll;
    QSocketNotifier input(0, QSocketNotifier::Read);
    input.setEnabled(false);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char buffer[64];
        if (std::fread(buffer, 1, sizeof buffer, stdin) == 0) {
            QCoreApplication::quit();
        }
    });
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!report()) {
            return;
        }
        poll.stop();
        if (hold) {
            input.setEnabled(true);
        } else {
            QCoreApplication::quit();
        }
    });
    poll.start(20);
    return app.exec();
}

// Every file below `root` with its size and time of change.
QStringList snapshot(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << info.filePath() + QStringLiteral(" ") + QString::number(info.size()) +
                     QStringLiteral(" ") + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

int failures = 0;

void expect(bool holds, const QString& what)
{
    if (!holds) {
        std::fprintf(stderr, "FAILED: %s\n", what.toUtf8().constData());
        ++failures;
    }
}

QString firstLine(QProcess& process, int timeoutMs)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs)) {
            return QString::fromUtf8(process.readAllStandardError());
        }
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Starts the program once, to its end; what it showed.
QString startOnce(const QString& self)
{
    QProcess once;
    once.start(self, {QStringLiteral("once")});
    const QString shown = firstLine(once, 60000);
    expect(once.waitForFinished(30000), QStringLiteral("a start did not end: ") + shown);
    expect(once.exitStatus() == QProcess::NormalExit && once.exitCode() == 0,
           QStringLiteral("a start did not end normally"));
    return shown;
}

int drive(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString support = home.filePath(QStringLiteral("XDG_DATA_HOME/Welmora/Welmora"));

    QProcess first;
    first.start(self, {QStringLiteral("hold")});
    expect(firstLine(first, 60000) == QStringLiteral("main"),
           QStringLiteral("the first start did not show the main window"));
    // Start-up's own late write, the first-launch marker, is done.
    for (int i = 0;
         i < 500 && !QFile::exists(support + QStringLiteral("/telemetry-first-launch-sent.flag"));
         ++i) {
        QThread::msleep(10);
    }
    // The first program goes on with work after its first window (pages
    // built in idle turns, their first reads); its folder is taken once it
    // has stayed the same for half a second, so that only the second start
    // could change it after that.
    QStringList before = snapshot(support);
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(500);
        QStringList now = snapshot(support);
        if (now == before) {
            break;
        }
        before = std::move(now);
    }
    expect(!before.isEmpty(), QStringLiteral("the first start wrote no support folder"));

    const QString second = startOnce(self);
    expect(second.startsWith(QStringLiteral(
               "second: Program Welmora jest już uruchomiony na tym komputerze dla tego "
               "użytkownika.")),
           QStringLiteral("the second start showed: ") + second);
    const QStringList after = snapshot(support);
    QStringList changed;
    for (const QString& line : after) {
        if (!before.contains(line)) {
            changed << line;
        }
    }
    for (const QString& line : before) {
        if (!after.contains(line)) {
            changed << QStringLiteral("(gone) ") + line;
        }
    }
    expect(changed.isEmpty(), QStringLiteral("the second start changed the folder: ") +
                                  changed.join(QStringLiteral("; ")));
    expect(first.state() == QProcess::Running, QStringLiteral("the first start ended"));

    first.closeWriteChannel();
    expect(first.waitForFinished(30000) && first.exitCode() == 0,
           QStringLiteral("the first start did not end when asked"));

    const QString third = startOnce(self);
    expect(third == QStringLiteral("main"),
           QStringLiteral("a start after the first ended showed: ") + third);

    if (failures != 0) {
        return 1;
    }
    std::puts("a second start on one support folder only says so");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "hold") == 0) {
        return runProgram(argc, argv, true);
    }
    if (argc > 1 && qstrcmp(argv[1], "once") == 0) {
        return runProgram(argc, argv, false);
    }
    return drive(argc, argv);
}
