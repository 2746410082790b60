// The program as src/main.cpp starts it, over a temporary home: the network
// libraries are not loaded when its window first shows, and the sync page,
// built from the module beside it, is the real page and loads them. Run by
// ctest; exits 0 when all of that holds.

#include "app/ErrorHandlers.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"
#include "services/Pages.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

bool networkLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Network");
}

class Probe : public QObject {
public:
    explicit Probe(welmora::app::Program& program) : program_(program) {}

    int failures = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!checked_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && program_.mainWindow()) {
                checked_ = true;
                expect(!networkLoaded(), "the network library is loaded at the first frame");
                QTimer::singleShot(0, this, [this] { checkPage(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void checkPage()
    {
        QWidget* page = program_.mainWindow()->shell()->page(welmora::services::pages::sync);
        expect(page && qstrcmp(page->metaObject()->className(), "welmora::sync::SyncPage") == 0,
               "the sync page is not the module's page");
        expect(page && page->findChild<QPushButton*>(QStringLiteral("stopSyncButton")),
               "the sync page has no stop button");
        expect(networkLoaded(), "the network library is not loaded with the sync page");
        QCoreApplication::quit();
    }

    void expect(bool holds, const char* what)
    {
        if (!holds) {
            std::fprintf(stderr, "FAILED: %s\n", what);
            ++failures;
        }
    }

    welmora::app::Program& program_;
    bool checked_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    welmora::app::WelmoraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));

    welmora::app::Program program;
    Probe probe(program);
    app.installEventFilter(&probe);
    QTimer::singleShot(60000, &app, [&probe] {
        std::fprintf(stderr, "FAILED: the window did not show within 60 s\n");
        ++probe.failures;
        QCoreApplication::quit();
    });
    welmora::app::runGuarded(program, welmora::app::productionSeams());
    app.exec();
    if (probe.failures != 0) {
        return 1;
    }
    std::puts("the sync module loads into the program");
    return 0;
}
