// SPDX-License-Identifier: GPL-3.0-or-later
// ExtractTitle on a page whose title is N bytes of hostile text, N from 64 KiB to 4 MiB: runs of
// "&amp;" (every one removed), and the same runs broken so that each removal joins a new "&amp;"
// that must not be searched again. The fitted complexity should read O(N); the 1 MiB rows give the
// time the window's thread spends on such a page (bar: 50 ms).
// Usage: parse_bench [Google Benchmark options]. Build with optimisation.
#include "parse/watch_page.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string pageWithTitleOf(std::string_view run, std::size_t size)
{
    std::string title;
    title.reserve(size + run.size());
    while (title.size() < size)
        title += run;
    title.resize(size);
    return "<title>" + title + "</title>";
}

void extract(benchmark::State& state, std::string_view run)
{
    const std::string page = pageWithTitleOf(run, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(drevolk::ExtractTitle(page));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void runsOfAmp(benchmark::State& state)
{
    extract(state, "&amp;");
}

void joinedAmp(benchmark::State& state)
{
    extract(state, "&am&amp;p;");
}

} // namespace

BENCHMARK(runsOfAmp)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(joinedAmp)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
