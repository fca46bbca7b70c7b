#pragma once

#include <benchmark/benchmark.h>
#include <functional>

// Runs the benchmarks registered so far, and those the command line selects, under the Qt application
// object the caller made; done runs before the library shuts down, while that object still exists.
inline int runBenchmarks(int& argc, char** argv, const std::function<void()>& done = {})
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (done)
        done();
    benchmark::Shutdown();
    return 0;
}
