#include "BenchData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <iterator>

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

// Starts `program` with `arguments` and waits for its first shown window;
// returns the milliseconds to it and the class of the window's widget.
std::pair<double, QString> timeToFirstWindow(const QString& program, const QStringList& arguments,
                                             const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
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
        if (!process.waitForReadyRead(bench::kWaitMs)) {
            break;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(bench::kWaitMs);
    return {ms, shown};
}

// Start-up to the first shown window (offscreen) of the program over a
// support directory with `protocols` closed protocols, beside two peers in
// the same environment, each started as a process of its own: an empty Qt
// window, and the same window with one line of text (the first text alone
// loads the desktop's font configuration and a font). The three take turns
// start by start, each iteration beginning one further along, so that a
// change of the machine's load reaches them alike. The time of an iteration
// is the program's start; empty_ms and label_ms are the peers', ratio and
// label_ratio the program's over each, all averaged over the iterations.
void BM_StartupToFirstWindow(benchmark::State& state)
{
    const ProgramHome home(int(state.range(0)));
    const QProcessEnvironment env = home.environment();
    const QString dir = QCoreApplication::applicationDirPath();
    const QString emptyWindow = dir + QStringLiteral("/welmora_empty_window_probe");
    struct Starter {
        QString program;
        QStringList arguments;
        QString window;
        double ms = 0;
    };
    Starter starters[] = {
        {dir + QStringLiteral("/welmora_startup_probe"),
         {},
         QStringLiteral("welmora::shell::MainWindow")},
        {emptyWindow, {}, QStringLiteral("QWidget")},
        {emptyWindow, {QStringLiteral("--label")}, QStringLiteral("QWidget")},
    };
    constexpr int count = int(std::size(starters));
    // The first runs warm the file cache.
    for (const Starter& starter : starters) {
        timeToFirstWindow(starter.program, starter.arguments, env);
    }
    int first = 0;
    bool failed = false;
    for (auto _ : state) {
        double programMs = 0;
        for (int turn = 0; turn < count && !failed; ++turn) {
            Starter& starter = starters[(first + turn) % count];
            auto [took, window] = timeToFirstWindow(starter.program, starter.arguments, env);
            if (window.isEmpty()) {
                state.SkipWithError(
                    bench::notWithinWait(starter.program.toStdString() + " showed no window")
                        .c_str());
                failed = true;
            } else if (window != starter.window) {
                state.SkipWithError(
                    ("first window of " + starter.program + ": " + window).toStdString().c_str());
                failed = true;
            }
            starter.ms += took;
            if (&starter == &starters[0]) {
                programMs = took;
            }
        }
        if (failed) {
            break;
        }
        first = (first + 1) % count;
        state.SetIterationTime(programMs / 1000.0);
    }
    const double program = starters[0].ms;
    const double empty = starters[1].ms;
    const double label = starters[2].ms;
    state.counters["empty_ms"] = benchmark::Counter(empty, benchmark::Counter::kAvgIterations);
    state.counters["label_ms"] = benchmark::Counter(label, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = empty > 0 ? program / empty : 0;
    state.counters["label_ratio"] = label > 0 ? program / label : 0;
}
BENCHMARK(BM_StartupToFirstWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(10));

}  // namespace
