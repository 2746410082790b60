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
// folder makes it) holds a database with `protocols` closed protocols.
class ProgramHome {
public:
    explicit ProgramHome(int protocols)
    {
        const bench::BenchData data(0, protocols / 2);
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

// Start-up to the first shown window (offscreen) of the program over a
// support directory with `protocols` closed protocols, and of an empty Qt
// window in the same environment, each started as a process of its own. The
// two alternate start by start (the program first in one iteration, the
// empty window first in the next), so that a change of the machine's load
// reaches both alike. The time of an iteration is the program's start;
// empty_ms is the empty window's and ratio the program's over it, both
// averaged over the iterations.
void BM_StartupToFirstWindow(benchmark::State& state)
{
    const ProgramHome home(int(state.range(0)));
    const QProcessEnvironment env = home.environment();
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = dir + QStringLiteral("/welmora_startup_probe");
    const QString empty = dir + QStringLiteral("/welmora_empty_window_probe");
    // The first runs warm the file cache.
    timeToFirstWindow(program, env);
    timeToFirstWindow(empty, env);
    double programMs = 0;
    double emptyMs = 0;
    bool programFirst = true;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        QString shown[2];
        for (int turn = 0; turn < 2; ++turn) {
            const bool isProgram = (turn == 0) == programFirst;
            auto [took, window] = timeToFirstWindow(isProgram ? program : empty, env);
            ms[isProgram ? 0 : 1] = took;
            shown[isProgram ? 0 : 1] = window;
        }
        programFirst = !programFirst;
        if (shown[0] != QStringLiteral("welmora::shell::MainWindow") ||
            shown[1] != QStringLiteral("QWidget")) {
            state.SkipWithError(
                ("first windows: " + shown[0] + " / " + shown[1]).toStdString().c_str());
            break;
        }
        programMs += ms[0];
        emptyMs += ms[1];
        state.SetIterationTime(ms[0] / 1000.0);
    }
    state.counters["empty_ms"] = benchmark::Counter(emptyMs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = emptyMs > 0 ? programMs / emptyMs : 0;
}
BENCHMARK(BM_StartupToFirstWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
