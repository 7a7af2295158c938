// Whole 1280 x 720 stereo frames of the VR scenes as a viewer shows them: a World step of 1/90 s,
// both eyes drawn and bent by the lens, and the software rasteriser finished, wall time against
// the 11.1 ms of a 90 Hz display. Each reports the draw calls and triangles of its frame, and the
// frame thread's CPU (which, on the software rasteriser, includes its vertex and binning work;
// with --no_raster it is logic, UI and draw submission alone).

#include "BenchSupport.h"

#include "app/activities/fireworks/VR_Fireworks_Looper.h"
#include "app/activities/surfing/WaveGenerator.h"

#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/xr/XRSettings.h"

#include <functional>
#include <string>

namespace {

using bench::SceneRun;

// Opens `scene`, brings it to its busy moment with `ready` ("" when there), turns the viewer on
// and times whole frames.
void TimeStereoFrames(benchmark::State& state, const char* scene,
                      const std::function<std::string(SceneRun&)>& ready) {
    SceneRun run;
    if (std::string error = run.Open(scene); !error.empty()) return state.SkipWithError(error.c_str());
    if (std::string error = ready(run); !error.empty()) return state.SkipWithError(error.c_str());
    engine::XRSettings::LoadDeviceByName("cardboard");
    run.Step(1);
    engine::XRSettings::SetEnabled(true);
    if (!engine::XRSettings::enabled()) return state.SkipWithError("stereo could not be turned on");
    const int width = engine::Screen::width(), height = engine::Screen::height();
    std::string error;
    for (int i = 0; i < 10 && error.empty(); ++i) { // warm-up: shader variants compile on first use
        run.Step(1);
        error = engine::FrameRenderer::DrawOnly(width, height);
        engine::FrameRenderer::Finish();
    }
    if (!error.empty()) return state.SkipWithError(("frames cannot be drawn: " + error).c_str());
    double cpuSeconds = 0.0;
    bench::CountingSink log = run.TimeQuietly([&] {
        for (auto _ : state) {
            const double start = bench::ThreadCpuSeconds();
            run.Step(1);
            if (error.empty()) error = engine::FrameRenderer::DrawOnly(width, height);
            cpuSeconds += bench::ThreadCpuSeconds() - start;
            engine::FrameRenderer::Finish();
        }
    });
    if (!error.empty()) return state.SkipWithError(("frames cannot be drawn: " + error).c_str());
    if (!log.firstError.empty())
        return state.SkipWithError(("error logged while timed: " + log.firstError).c_str());
    bench::ReportPerItem(state, 1);
    const double frames = static_cast<double>(state.iterations());
    state.counters["cpu_us"] = 1e6 * cpuSeconds / frames;
    state.counters["draw_calls"] = engine::FrameRenderer::lastStats().drawCalls;
    state.counters["triangles"] = static_cast<double>(engine::FrameRenderer::lastStats().triangles);
}

std::string Settle(SceneRun& run, float seconds) {
    run.StepSeconds(seconds);
    return {};
}

// Both sides' rockets and every character's firework in the air.
void Fireworks(benchmark::State& state) {
    TimeStereoFrames(state, "Fireworks", [](SceneRun& run) -> std::string {
        auto* looper = run.First<VR_Fireworks_Looper>();
        if (!looper) return "Fireworks has no looper";
        run.StepSeconds(7.5f);
        looper->TriggerFireworkVorn();
        looper->TriggerFireworkGrom();
        looper->TriggerFireworkGloop();
        looper->TriggerFireworkSelka();
        looper->TriggerFireworkOzzo();
        run.StepSeconds(0.5f);
        return looper->launches() == 7 ? "" : "not every firework went up";
    });
}

// The whole wave up: every segment, edges, mist and lights.
void Surfing(benchmark::State& state) {
    TimeStereoFrames(state, "DolphinSurfing", [](SceneRun& run) -> std::string {
        run.StepSeconds(18.0f);
        auto* generator = run.First<WaveGenerator>();
        return generator && generator->waveSegs.size() == 20 ? "" : "the wave is not up";
    });
}

void Deck(benchmark::State& state) {
    TimeStereoFrames(state, "LetsGetCruising", [](SceneRun& run) { return Settle(run, 2.0f); });
}

void DJBook(benchmark::State& state) {
    TimeStereoFrames(state, "DJBook", [](SceneRun& run) { return Settle(run, 3.0f); });
}

void Fetch(benchmark::State& state) {
    TimeStereoFrames(state, "Fetch", [](SceneRun& run) { return Settle(run, 6.0f); });
}

void Volleyball(benchmark::State& state) {
    TimeStereoFrames(state, "MonsterVolleyball", [](SceneRun& run) { return Settle(run, 2.0f); });
}

} // namespace

BENCHMARK(Fireworks)
    ->Name("VR/WholeFrame/Fireworks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);
BENCHMARK(Surfing)
    ->Name("VR/WholeFrame/Surfing")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);
BENCHMARK(Deck)->Name("VR/WholeFrame/Deck")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(DJBook)
    ->Name("VR/WholeFrame/DJBook")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);
BENCHMARK(Fetch)->Name("VR/WholeFrame/Fetch")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(Volleyball)
    ->Name("VR/WholeFrame/Volleyball")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);
