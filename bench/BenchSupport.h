#pragma once
// Shared helpers of the benchmarks: every benchmark reports seconds per item, so that the
// summary at the end can divide a subject by its baseline from the same run.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

inline constexpr float kFrameTime = 1.0f / 60.0f;

// The counter the ratio summary reads: CPU seconds per item (per sequence, per behaviour...).
inline constexpr const char* kPerItemCounter = "per_item";

inline void ReportPerItem(benchmark::State& state, std::int64_t itemsPerIteration) {
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
    state.counters[kPerItemCounter] =
        benchmark::Counter(static_cast<double>(itemsPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace bench
