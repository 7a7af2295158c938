// The demo play-through end to end, played in-process through the player's command line exactly
// as `storybook play tests/sessions/demo.session` plays it: start-up, the splash screens, the
// intro video, the AR book's volleyball page and on into VR loading, about 30 s of session time.
// Timed by the wall clock, scene loads and file reads included; the transcript goes to a string.

#include "BenchSupport.h"

#include "app/core/GameData.h"

#include "player/Script.h"
#include "player/Session.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

constexpr const char* kScript = STORYBOOK_SESSIONS "/demo.session";

// The end of a transcript, where a failed run says why.
std::string Tail(const std::string& text, int lines) {
    std::size_t from = text.size();
    for (int seen = 0; from > 0 && seen <= lines; --from)
        if (text[from - 1] == '\n') ++seen;
    return text.substr(from == 0 ? 0 : from + 1);
}

void DemoSession(benchmark::State& state) {
    std::string error;
    auto script = player::LoadScript(kScript, error);
    if (!script) return state.SkipWithError(error.c_str());
    // The session time below is read from the lines at the default frame rate.
    if (!script->flags.empty())
        return state.SkipWithError("the demo names flags: its session time needs them");
    const int fps = player::Options{}.fps;
    // The run ends in the first frame at or past its last line.
    const double simulated = std::ceil(script->endTime() * fps - 1e-6) / fps;

    std::ostringstream transcript, errors;
    for (auto _ : state) {
        transcript.str({});
        errors.str({});
        // Each play starts as a fresh process does: the app's class-level state cleared.
        GameData::ResetClassState();
        const int code = player::RunCommandLine({"play", kScript}, transcript, errors, STORYBOOK_ASSETS);
        if (code != player::kExitPassed) {
            std::string why = errors.str().empty() ? Tail(transcript.str(), 3) : errors.str();
            state.SkipWithError(
                ("the demo did not pass (exit " + std::to_string(code) + "): " + why).c_str());
            break;
        }
    }
    // Wall seconds per simulated second for the summary, and its inverse on the console.
    state.counters[bench::kPerItemCounter] = benchmark::Counter(
        simulated, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["sim_seconds"] =
        benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// A play is some 30 s of session time: a few per repetition are enough.
BENCHMARK(DemoSession)->Name("Session/Demo")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
