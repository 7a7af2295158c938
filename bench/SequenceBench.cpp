// Resuming 100,000 live sequences once per frame, against bare coroutines resumed in a loop.

#include "BenchSupport.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <coroutine>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kSequences = 100'000;

// The least a coroutine resumed once a frame can cost: no state, no bookkeeping.
struct BareTask {
    struct promise_type {
        BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

BareTask BareLoop() {
    while (true)
        co_await std::suspend_always{};
}

class SequenceHost final : public engine::Behaviour {
public:
    engine::Sequence Idle() {
        while (true)
            co_await engine::NextFrame();
    }
};

// perHost sequences on each of count / perHost behaviours, one behaviour per object.
bool StartIdleSequences(engine::World& world, int perHost, benchmark::State& state, int count = kSequences) {
    for (int h = 0; h < count / perHost; ++h) {
        auto* host = engine::SceneObject::Create("Host" + std::to_string(h))->AddComponent<SequenceHost>();
        for (int s = 0; s < perHost; ++s)
            host->StartSequence(host->Idle());
    }
    if (world.scheduler().liveCount() != static_cast<std::size_t>(count)) {
        state.SkipWithError("not every sequence started");
        return false;
    }
    return true;
}

void ResumeBare(benchmark::State& state, int count) {
    std::vector<std::coroutine_handle<>> handles;
    handles.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::coroutine_handle<> h = BareLoop().handle;
        h.resume(); // up to the first suspension, as a started sequence is
        handles.push_back(h);
    }
    for (auto _ : state)
        for (std::coroutine_handle<> h : handles)
            h.resume();
    bench::ReportPerItem(state, count);
    for (std::coroutine_handle<> h : handles)
        h.destroy();
}

void BareCoroutines(benchmark::State& state) {
    ResumeBare(state, kSequences);
}
void BareCoroutinesFew(benchmark::State& state) {
    ResumeBare(state, 1000);
}

// Only the scheduler's pass over the frame waits, nothing else of the frame.
void SchedulerResume(benchmark::State& state) {
    engine::World world;
    if (!StartIdleSequences(world, static_cast<int>(state.range(0)), state)) return;
    engine::Scheduler& scheduler = world.scheduler();
    std::uint64_t frame = world.time().frameCount;
    for (auto _ : state) {
        scheduler.BeginFrame(++frame, bench::kFrameTime, bench::kFrameTime);
        scheduler.ResumeFrameWaits();
    }
    bench::ReportPerItem(state, kSequences);
}

// A thousand sequences, about what a busy scene runs: states and frames stay in the cache.
void SchedulerResumeFew(benchmark::State& state) {
    constexpr int kFew = 1000;
    engine::World world;
    if (!StartIdleSequences(world, 100, state, kFew)) return;
    engine::Scheduler& scheduler = world.scheduler();
    std::uint64_t frame = world.time().frameCount;
    for (auto _ : state) {
        scheduler.BeginFrame(++frame, bench::kFrameTime, bench::kFrameTime);
        scheduler.ResumeFrameWaits();
    }
    bench::ReportPerItem(state, kFew);
}

// The whole frame with nothing but the sequences live.
void WorldStepWithSequences(benchmark::State& state) {
    engine::World world;
    if (!StartIdleSequences(world, static_cast<int>(state.range(0)), state)) return;
    for (auto _ : state)
        world.Step(bench::kFrameTime);
    bench::ReportPerItem(state, kSequences);
}

} // namespace

BENCHMARK(BareCoroutines)->Name("Sequences/BareCoroutine");
BENCHMARK(BareCoroutinesFew)->Name("Sequences/BareCoroutine/few");
BENCHMARK(SchedulerResumeFew)->Name("Sequences/Scheduler/few");
BENCHMARK(SchedulerResume)->Name("Sequences/Scheduler")->ArgName("perBehaviour")->Arg(100)->Arg(1);
BENCHMARK(WorldStepWithSequences)->Name("Sequences/WorldStep")->ArgName("perBehaviour")->Arg(100);
