#pragma once

// The frame of a probe program: the program as src/main.cpp starts it, over a
// temporary home, and a check at its first shown window and one more on the
// next turn of the event loop. A probe is its own process, so what it finds
// loaded (/proc/self/maps) is what the program loaded.

#include "app/ErrorHandlers.h"
#include "app/ProductionSeams.h"
#include "app/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>

namespace welmora::test {

// Whether a library whose file name contains `library` is mapped into this
// process.
inline bool isLoaded(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

class FirstFrameProbe : public QObject {
public:
    int failures = 0;

    void expect(bool holds, const std::string& fault)
    {
        if (!holds) {
            std::fprintf(stderr, "FAILED: %s\n", fault.c_str());
            ++failures;
        }
    }

    void setProgram(app::Program& program) { program_ = &program; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!checked_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && program_->mainWindow()) {
                checked_ = true;
                atFirstFrame();
                QTimer::singleShot(0, this, [this] {
                    afterFirstFrame();
                    QCoreApplication::quit();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

protected:
    // What holds when the main window is first shown.
    virtual void atFirstFrame() = 0;
    // What holds on the next turn, once the program goes on from there.
    virtual void afterFirstFrame() = 0;

    app::Program& program() const { return *program_; }

private:
    app::Program* program_ = nullptr;
    bool checked_ = false;
};

// Runs the program with `probe` watching it; exits 0 and prints `passed`
// when every expectation held.
inline int runFirstFrameProbe(int& argc, char** argv, FirstFrameProbe& probe, const char* passed)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app::WelmoraApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Welmora"));
    QApplication::setApplicationName(QStringLiteral("Welmora"));

    app::Program program;
    probe.setProgram(program);
    application.installEventFilter(&probe);
    QTimer::singleShot(60000, &application, [&probe] {
        probe.expect(false, "the window did not show within 60 s");
        QCoreApplication::quit();
    });
    app::runGuarded(program, app::productionSeams());
    application.exec();
    if (probe.failures != 0) {
        return 1;
    }
    std::puts(passed);
    return 0;
}

}  // namespace welmora::test
