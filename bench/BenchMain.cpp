#include <benchmark/benchmark.h>

#include <QCoreApplication>

// The store's work finishes on the event loop, so every benchmark runs with
// an application object in place.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
