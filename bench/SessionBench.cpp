// Whole sessions end to end, played in-process through the player's command line exactly as
// `storybook play tests/sessions/NAME.session` plays them, timed by the wall clock, scene loads
// and file reads included; the transcript goes to a string.
// - the demo: start-up, the splash screens, the intro video, the AR book's volleyball page and on
//   into VR loading, about 30 s of session time;
// - the journey: the AR book's volleyball page, then volleyball, surfing and the fireworks finale
//   with three passes through the loading scene, about 174 s of session time.

#include "BenchSupport.h"

#include "app/core/GameData.h"

#include "player/Script.h"
#include "player/Session.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The end of a transcript, where a failed run says why.
std::string Tail(const std::string& text, int lines) {
    std::size_t from = text.size();
    for (int seen = 0; from > 0 && seen <= lines; --from)
        if (text[from - 1] == '\n') ++seen;
    return text.substr(from == 0 ? 0 : from + 1);
}

void PlaySession(benchmark::State& state, const std::string& name) {
    const std::string path = std::string(STORYBOOK_SESSIONS) + "/" + name + ".session";
    std::string error;
    auto script = player::LoadScript(path, error);
    if (!script) return state.SkipWithError(error.c_str());
    // The session time below is read from the lines at the default frame rate.
    if (std::ranges::find(script->flags, "--fps") != script->flags.end())
        return state.SkipWithError("the script sets its frame rate: its session time needs it");
    const int fps = player::Options{}.fps;
    // The run ends in the first frame at or past its last line.
    const double simulated = std::ceil(script->endTime() * fps - 1e-6) / fps;

    std::ostringstream transcript, errors;
    for (auto _ : state) {
        transcript.str({});
        errors.str({});
        // Each play starts as a fresh process does: the app's class-level state cleared.
        GameData::ResetClassState();
        const int code = player::RunCommandLine({"play", path}, transcript, errors, STORYBOOK_ASSETS);
        if (code != player::kExitPassed) {
            std::string why = errors.str().empty() ? Tail(transcript.str(), 3) : errors.str();
            state.SkipWithError(
                ("the " + name + " did not pass (exit " + std::to_string(code) + "): " + why).c_str());
            break;
        }
    }
    // Wall seconds per simulated second for the summary, and its inverse on the console.
    state.counters[bench::kPerItemCounter] = benchmark::Counter(
        simulated, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["sim_seconds"] =
        benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
}

// N pointer holds begun at once, all let go after 600 s, on the small build of the session tests:
// 36,000 frames, per frame. Equal figures at 1k and 10k holds mean a frame's cost does not grow with
// what is pending.
void PendingHolds(benchmark::State& state) {
    const int holds = static_cast<int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-holds-" + std::to_string(holds) + ".session"))
            .string();
    {
        std::ofstream script(path);
        for (int i = 0; i < holds; ++i)
            script << "0 hold 600\n";
    }
    std::ostringstream transcript, errors;
    for (auto _ : state) {
        transcript.str({});
        errors.str({});
        const int code = player::RunCommandLine(
            {"play", path, "--assets", std::string(STORYBOOK_SESSIONS) + "/build"}, transcript, errors, "");
        if (code != player::kExitPassed) {
            state.SkipWithError(
                ("the holds did not play: " + errors.str() + Tail(transcript.str(), 3)).c_str());
            break;
        }
    }
    std::filesystem::remove(path);
    bench::ReportPerItem(state, 36000);
}

} // namespace

BENCHMARK(PendingHolds)->Name("Session/PendingHolds")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A demo play is some 30 s of session time: a few per repetition are enough.
BENCHMARK_CAPTURE(PlaySession, demo, std::string("demo"))
    ->Name("Session/Demo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(PlaySession, journey, std::string("journey"))
    ->Name("Session/Journey")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
