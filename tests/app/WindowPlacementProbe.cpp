// The program as src/main.cpp starts it, on screens of a given size (the
// offscreen platform's screen configuration). Run by ctest without
// arguments, it is the driver: it starts itself ("open") on one 1366 x 768
// screen, where the window must open maximized and wholly on the screen,
// and there moves and resizes the window and closes it; started again it
// must come back where and as large as it was left; then, started on a
// screen too small for that place, it must open within that screen.
// Exits 0 when all of that holds.

#include "app/ErrorHandlers.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using welmora::app::Program;

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Started as the program: prints "<frame>|<geometry>|<maximized>|<screen>" once the
// main window is shown, then, when given a place, puts the window there and
// closes it as a user would.
int runProgram(int argc, char** argv, const QString& moveTo)
{
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));
    Program program;
    welmora::app::runGuarded(program, welmora::app::productionSeams());
    QTimer poll;
    QElapsedTimer shownFor;
    QRect lastFrame;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        welmora::shell::MainWindow* window = program.mainWindow();
        if (!window || !window->isVisible()) {
            return;
        }
        // The platform applies the maximized state after the first show:
        // the place is read once it holds still (or after five seconds).
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (!shownFor.isValid()) {
            shownFor.start();
        }
        const bool settled = frame == lastFrame && (!window->isMaximized() || frame == screen);
        lastFrame = frame;
        if (!settled && shownFor.elapsed() < 5000) {
            return;
        }
        poll.stop();
        std::printf("%s|%s|%d|%s\n", rectText(window->frameGeometry()).toUtf8().constData(),
                    rectText(window->geometry()).toUtf8().constData(),
                    window->isMaximized() ? 1 : 0, rectText(screen).toUtf8().constData());
        std::fflush(stdout);
        // "x:" moves the window from outside, through the X server, as a
        // user's tool does where no window manager runs: the window still
        // holds itself maximized.
        const bool fromOutside = moveTo.startsWith(QStringLiteral("x:"));
        const QStringList n = QString(moveTo).remove(QStringLiteral("x:")).split(QLatin1Char(','));
        if (n.size() == 4 && fromOutside) {
            const QString id = QString::number(window->winId());
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowsize"), id, n[2], n[3]});
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowmove"), id, n[0], n[1]});
        } else if (n.size() == 4) {
            window->setGeometry(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        }
        // Closed once the window stands where it was put (or after five seconds).
        const QRect target = n.size() == 4
                                 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())
                                 : window->geometry();
        auto* settle = new QTimer(window);
        auto* waited = new QElapsedTimer;
        waited->start();
        QObject::connect(settle, &QTimer::timeout, window, [window, settle, waited, target] {
            if (window->geometry() != target && waited->elapsed() < 5000) {
                return;
            }
            settle->stop();
            delete waited;
            window->close();
            QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        });
        settle->start(20);
    });
    poll.start(20);
    return app.exec();
}

int failures = 0;

void expect(bool holds, const QString& what)
{
    if (!holds) {
        std::fprintf(stderr, "FAILED: %s\n", what.toUtf8().constData());
        ++failures;
    }
}

// A configuration of one screen of `width` x `height` for the offscreen platform.
QString screenConfig(const QTemporaryDir& home, int width, int height)
{
    const QString path = home.filePath(QStringLiteral("screen-%1x%2.json").arg(width).arg(height));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"ekran\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
    }
    return path;
}

struct Shown {
    QRect frame;
    QRect geometry;
    bool maximized = false;
    QRect screen;
};

QRect parseRect(const QString& text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[, x]")));
    if (parts.size() != 4) {
        return {};
    }
    return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

// Starts the program on one screen of that size; what it showed.
// Starts the program once with `env`; what it showed.
Shown startOn(const QProcessEnvironment& env, const QString& self, const QString& moveTo)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(self, {QStringLiteral("run"), moveTo});
    expect(program.waitForFinished(60000), QStringLiteral("a start did not end"));
    const QString out = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    expect(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
           QStringLiteral("a start did not end normally: ") +
               QString::fromUtf8(program.readAllStandardError()));
    const QStringList fields = out.split(QLatin1Char('|'));
    if (fields.size() != 4) {
        expect(false, QStringLiteral("a start showed no main window: ") + out);
        return {};
    }
    return {parseRect(fields[0]), parseRect(fields[1]), fields[2] == QStringLiteral("1"),
            parseRect(fields[3])};
}

// Starts the program on one offscreen screen of that size.
Shown start(const QTemporaryDir& home, const QString& self, QSize screen,
            const QString& moveTo = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") +
                   screenConfig(home, screen.width(), screen.height()));
    return startOn(env, self, moveTo);
}

// A real X server of 1366 x 768 with no window manager, where the maximized
// state is only what the window asked for: moved and resized by the user, it
// must come back as it was seen.
void checkWithoutAWindowManager(const QString& self)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::puts("no Xvfb here: the check without a window manager is left out");
        return;
    }
    QTemporaryDir home;
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QString number;
    while (number.isEmpty() && server.waitForReadyRead(10000)) {
        number = QString::fromUtf8(server.readAllStandardOutput()).trimmed();
    }
    expect(!number.isEmpty(), QStringLiteral("Xvfb gave no display"));
    if (number.isEmpty()) {
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    }
    const Shown first = startOn(env, self, QStringLiteral("x:150,40,1150,690"));
    expect(first.screen.contains(first.frame),
           QStringLiteral("without a window manager the window opened past the screen: ") +
               rectText(first.frame));
    const Shown again = startOn(env, self, {});
    expect(again.geometry == QRect(150, 40, 1150, 690),
           QStringLiteral("without a window manager the window came back at ") +
               rectText(again.geometry));
    server.terminate();
    server.waitForFinished(5000);
}

int drive(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    // The commonest laptop screen is smaller than the default size.
    const Shown first = start(home, self, {1366, 768}, QStringLiteral("120,50,1150,700"));
    expect(first.maximized, QStringLiteral("the window did not open maximized on 1366 x 768"));
    expect(first.screen.contains(first.frame),
           QStringLiteral("the window opened past the screen: ") + rectText(first.frame));

    const Shown again = start(home, self, {1366, 768});
    expect(!again.maximized, QStringLiteral("the window came back maximized"));
    expect(again.geometry == QRect(120, 50, 1150, 700) && again.screen.contains(again.frame),
           QStringLiteral("the window did not come back where and as large as it was left: ") +
               rectText(again.geometry));

    // Where it was left lies past the bottom of a smaller screen.
    const Shown smaller = start(home, self, {1280, 720});
    expect(smaller.screen.contains(smaller.frame),
           QStringLiteral("on a smaller screen the window opened past it: ") +
               rectText(smaller.frame));

    // A large screen: the default size, centred.
    QFile::remove(home.filePath(QStringLiteral("XDG_DATA_HOME/Welmora/Welmora/window.ini")));
    const Shown large = start(home, self, {1920, 1080});
    expect(!large.maximized && large.frame.width() >= 1280 && large.frame.height() >= 800 &&
               large.screen.contains(large.frame),
           QStringLiteral("on 1920 x 1080 the window did not open at its default size: ") +
               rectText(large.frame));

    checkWithoutAWindowManager(self);

    if (failures != 0) {
        return 1;
    }
    std::puts("the window opens on the screen and comes back where it was left");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "run") == 0) {
        return runProgram(argc, argv, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    }
    return drive(argc, argv);
}
