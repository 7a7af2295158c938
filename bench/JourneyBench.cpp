// The journey's VR scenes on a 90 Hz display at their busiest: the real build with the scene
// started as `storybook play --start SCENE` starts it, the gazes given by calling the bound
// operations, then World steps of 1/90 s. Monster volleyball is timed while the ball flies to
// the camera, dolphin surfing with the whole wave up, the fireworks with both sides and every
// character's firework in the air. A last run keeps the fireworks going for ten simulated
// minutes and reports the peak count of live objects, early and late, which must not grow.

#include "BenchSupport.h"

#include "app/activities/fireworks/VR_Fireworks_Looper.h"
#include "app/activities/surfing/WaveGenerator.h"
#include "app/activities/volleyball/MonsterVolleyballSceneController.h"
#include "app/core/GameData.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kFramesPerSecond = 90;
constexpr float kFrame = 1.0f / kFramesPerSecond;

using bench::CountingSink;
using bench::SceneRun;
using bench::ThreadCpuSeconds;

void TimeFrames(benchmark::State& state, SceneRun& run) {
    double cpuSeconds = 0.0;
    CountingSink log = run.TimeQuietly([&] {
        const double start = ThreadCpuSeconds();
        for (auto _ : state)
            run.world().Step(kFrame);
        cpuSeconds = ThreadCpuSeconds() - start;
    });
    if (!log.firstError.empty())
        return state.SkipWithError(("error logged while timed: " + log.firstError).c_str());
    bench::ReportPerItem(state, 1);
    state.counters["pct_of_90Hz"] =
        100.0 * kFramesPerSecond * cpuSeconds / static_cast<double>(state.iterations());
    state.counters["log_lines"] =
        benchmark::Counter(static_cast<double>(log.lines), benchmark::Counter::kAvgIterations);
}

// The ball's flight lasts about 0.94 s: 80 frames fit inside it.
constexpr int kFlightFrames = 80;

void VolleyballFlightFrame(benchmark::State& state) {
    SceneRun run;
    if (std::string error = run.Open("MonsterVolleyball"); !error.empty())
        return state.SkipWithError(error.c_str());
    auto* game = run.First<MonsterVolleyballSceneController>();
    if (!game) return state.SkipWithError("MonsterVolleyball has no controller");
    game->GazeOnMummy();
    run.StepSeconds(1.0f);
    game->GazeOnFenna();
    run.StepSeconds(0.5f);
    game->GazeOnGrom();
    for (int i = 0; i < kFramesPerSecond && !run.Logged(std::string(79, 'G')); ++i)
        run.Step(1);
    if (!run.Logged(std::string(79, 'G'))) return state.SkipWithError("the ball never took off");
    TimeFrames(state, run);
    if (GameData::NextScene != SceneName::None) state.SkipWithError("the flight ended while timed");
}

void SurfingWaveUpFrame(benchmark::State& state) {
    SceneRun run;
    if (std::string error = run.Open("DolphinSurfing"); !error.empty())
        return state.SkipWithError(error.c_str());
    run.StepSeconds(18.0f); // every segment started, edges, mist and lights on
    auto* generator = run.First<WaveGenerator>();
    if (!generator || generator->waveSegs.size() != 20) return state.SkipWithError("the wave is not up");
    TimeFrames(state, run);
}

// Both sides' rockets are up from 7 s and remove themselves at 16 s; the characters' fireworks
// last 5 s.
constexpr int kFireworkFrames = 4 * kFramesPerSecond;

void LaunchCharacterFireworks(VR_Fireworks_Looper& looper) {
    looper.TriggerFireworkVorn();
    looper.TriggerFireworkGrom();
    looper.TriggerFireworkGloop();
    looper.TriggerFireworkSelka();
    looper.TriggerFireworkOzzo();
}

void FireworksBothSidesFrame(benchmark::State& state) {
    SceneRun run;
    if (std::string error = run.Open("Fireworks"); !error.empty()) return state.SkipWithError(error.c_str());
    auto* looper = run.First<VR_Fireworks_Looper>();
    if (!looper) return state.SkipWithError("Fireworks has no looper");
    run.StepSeconds(7.5f);
    LaunchCharacterFireworks(*looper);
    run.StepSeconds(0.5f);
    if (looper->launches() != 7) return state.SkipWithError("not every firework went up");
    TimeFrames(state, run);
}

// Ten simulated minutes of the finale with every character asked for a firework each second.
void FireworksTenMinutes(benchmark::State& state) {
    std::int64_t earlyPeak = 0, latePeak = 0, launches = 0;
    for (auto _ : state) {
        SceneRun run;
        if (std::string error = run.Open("Fireworks"); !error.empty())
            return state.SkipWithError(error.c_str());
        auto* looper = run.First<VR_Fireworks_Looper>();
        if (!looper) return state.SkipWithError("Fireworks has no looper");
        earlyPeak = latePeak = 0;
        CountingSink log = run.TimeQuietly([&] {
            for (int second = 0; second < 600; ++second) {
                LaunchCharacterFireworks(*looper);
                for (int f = 0; f < kFramesPerSecond; ++f) {
                    run.world().Step(kFrame);
                    const std::int64_t n = run.ObjectCount();
                    (second < 120 ? earlyPeak : latePeak) = std::max(second < 120 ? earlyPeak : latePeak, n);
                }
            }
        });
        if (!log.firstError.empty()) return state.SkipWithError(log.firstError.c_str());
        launches = looper->launches();
    }
    state.counters["peak_objects_first_2_min"] = static_cast<double>(earlyPeak);
    state.counters["peak_objects_last_8_min"] = static_cast<double>(latePeak);
    state.counters["launches"] = static_cast<double>(launches);
    if (latePeak > earlyPeak) state.SkipWithError("live objects grew after the first two minutes");
}

} // namespace

BENCHMARK(VolleyballFlightFrame)
    ->Name("VR/Frame/VolleyballInFlight")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFlightFrames);
BENCHMARK(SurfingWaveUpFrame)
    ->Name("VR/Frame/SurfingWaveUp")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1800);
BENCHMARK(FireworksBothSidesFrame)
    ->Name("VR/Frame/FireworksBothSides")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFireworkFrames);
BENCHMARK(FireworksTenMinutes)
    ->Name("VR/Fireworks/TenMinutes")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(1);
