#include "BenchData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace welmora;

namespace {

// A home for the program: its support directory (as the desktop's data
// folder makes it) holds a database with 10,000 closed protocols.
class ProgramHome {
public:
    ProgramHome()
    {
        const bench::BenchData data(0, 5000);
        const QString support = home_.filePath(QStringLiteral("data/Welmora/Welmora"));
        QDir().mkpath(support);
        QFile::copy(data.databasePath(), support + QStringLiteral("/app.db"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
        return env;
    }

private:
    QTemporaryDir home_;
};

// Starts `program` and waits for its first shown window; returns the
// milliseconds to it and the class of the window's widget.
std::pair<double, QString> timeToFirstWindow(const QString& program, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QString shown;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("shown "))) {
                shown = line.mid(6);
                break;
            }
            continue;
        }
        if (!process.waitForReadyRead(30000)) {
            break;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    return {ms, shown};
}

// Start-up to the first shown window (offscreen) of an empty Qt window and
// of the program over a support directory with 10,000 closed protocols,
// each started as a process of its own in the same environment.
void BM_StartupToFirstWindow(benchmark::State& state)
{
    const bool program = state.range(0) == 1;
    const ProgramHome home;
    const QProcessEnvironment env = home.environment();
    const QString path = QCoreApplication::applicationDirPath() +
                         (program ? QStringLiteral("/welmora_startup_probe")
                                  : QStringLiteral("/welmora_empty_window_probe"));
    const QString expected =
        program ? QStringLiteral("welmora::shell::MainWindow") : QStringLiteral("QWidget");
    timeToFirstWindow(path, env);  // the first run warms the file cache
    for (auto _ : state) {
        const auto [ms, shown] = timeToFirstWindow(path, env);
        if (shown != expected) {
            state.SkipWithError(("first window: " + shown).toStdString().c_str());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstWindow)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("program")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
