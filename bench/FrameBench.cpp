// The fixed cost of one frame: a world with its empty start-up scene and nothing live.

#include "BenchSupport.h"

#include "engine/core/World.h"

namespace {

void EmptyFrame(benchmark::State& state) {
    engine::World world;
    for (auto _ : state)
        world.Step(bench::kFrameTime);
    bench::ReportPerItem(state, 1);
}

} // namespace

BENCHMARK(EmptyFrame)->Name("Frame/EmptyScene");
