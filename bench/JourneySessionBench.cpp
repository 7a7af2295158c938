// The journey session end to end, played in-process through the player's command line as
// `storybook play tests/sessions/journey.session` plays it: the AR book's volleyball page, then
// volleyball, surfing and the fireworks finale with three passes through the loading scene,
// about 174 s of session time. Timed by the wall clock, scene loads included.

#include "BenchSupport.h"

#include "app/core/GameData.h"

#include "player/Script.h"
#include "player/Session.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

constexpr const char* kScript = STORYBOOK_SESSIONS "/journey.session";

void JourneySession(benchmark::State& state) {
    std::string error;
    auto script = player::LoadScript(kScript, error);
    if (!script) return state.SkipWithError(error.c_str());
    const int fps = player::Options{}.fps;
    const double simulated = std::ceil(script->endTime() * fps - 1e-6) / fps;

    std::ostringstream transcript, errors;
    for (auto _ : state) {
        transcript.str({});
        errors.str({});
        GameData::ResetClassState();
        const int code = player::RunCommandLine({"play", kScript}, transcript, errors, STORYBOOK_ASSETS);
        if (code != player::kExitPassed) {
            const std::string why =
                errors.str().empty() ? transcript.str().substr(
                                           transcript.str().size() > 400 ? transcript.str().size() - 400 : 0)
                                     : errors.str();
            state.SkipWithError(
                ("the journey did not pass (exit " + std::to_string(code) + "): " + why).c_str());
            break;
        }
    }
    state.counters[bench::kPerItemCounter] = benchmark::Counter(
        simulated, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["sim_seconds"] =
        benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(JourneySession)
    ->Name("Session/Journey")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
