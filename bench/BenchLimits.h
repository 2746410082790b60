#pragma once

#include <cstdlib>
#include <string>

namespace welmora::bench {

// The longest a benchmark waits for something to happen (a delivery, a page
// loaded, a program's first window) before it fails with what it waited for.
constexpr int kWaitMs = 5000;

// "<what> within 5 s": the reason of a benchmark that waited in vain.
inline std::string notWithinWait(const std::string& what)
{
    return what + " within " + std::to_string(kWaitMs / 1000) + " s";
}

// WELMORA_BENCH_SMOKE set (scripts/bench-smoke.sh): a benchmark that fixes its
// number of iterations or its shortest time runs once, and the backup's data
// set is small; enough to show that each benchmark runs and ends.
inline bool smokeRun()
{
    static const bool on = std::getenv("WELMORA_BENCH_SMOKE") != nullptr;
    return on;
}

// The fixed number of iterations of a benchmark, one in a smoke run.
inline int iterations(int measured)
{
    return smokeRun() ? 1 : measured;
}

// The fixed shortest time of a benchmark in seconds, next to none in a smoke run.
inline double minTime(double measured)
{
    return smokeRun() ? 0.001 : measured;
}

}  // namespace welmora::bench
