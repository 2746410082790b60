#include "views/theme/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>

// The benchmarks of screens paint real widgets, so they run with a widget
// application and the program's theme, on the offscreen platform unless
// another one is asked for.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    welmora::views::buildAppTheme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
