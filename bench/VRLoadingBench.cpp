// The VR loading scene on a 90 Hz display: one frame while it loads (the destination held at 0.9,
// the bar pulsing, the card cycling, the voice-over playing), and a whole scene change from the
// confirming call to the destination's first frame with the voice-over's wait left out.
//
// The real build as `storybook play` sets it up; the timed frames log into a sink that only
// counts lines, as the AR book's frame benchmark does.

#include "BenchSupport.h"

#include "app/core/GameData.h"
#include "app/vr/VRLoading_Controller.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 90;
constexpr float kFrame = 1.0f / kFramesPerSecond;

using bench::ThreadCpuSeconds;

// The real build on a fresh persistent-data folder, its log counted.
class BuildRun {
public:
    BuildRun() = default;
    ~BuildRun() {
        engine::Log::RemoveSink(sink_);
        world_.reset();
        engine::Platform::Configure(engine::PlatformConfig{});
        std::error_code ignored;
        if (!dataDir_.empty()) fs::remove_all(dataDir_, ignored);
    }
    BuildRun(const BuildRun&) = delete;
    BuildRun& operator=(const BuildRun&) = delete;

    std::string Open() {
        std::string pattern = (fs::temp_directory_path() / "storybook-bench-vr-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return "no temporary data folder could be made";
        dataDir_ = pattern;
        GameData::ResetClassState();
        engine::Log::AddSink(sink_);
        world_ = std::make_unique<engine::World>(engine::WorldConfig{1});
        return bench::OpenBuild(*world_, dataDir_);
    }

    engine::World& world() { return *world_; }
    bench::CountingSink& log() { return *sink_; }
    std::string Active() const {
        engine::Scene* scene = world_->activeScene();
        return scene ? scene->name() : "";
    }
    // Steps until the active scene is `name`; the frames it took, or -1.
    int StepUntilScene(const std::string& name, int limit) {
        for (int i = 1; i <= limit; ++i) {
            world_->Step(kFrame);
            if (Active() == name) return i;
        }
        return -1;
    }
    VRLoading_Controller* Controller() const {
        engine::SceneObject* object = world_->FindObject("VRLoadingController");
        return object ? object->GetComponent<VRLoading_Controller>() : nullptr;
    }

private:
    std::string dataDir_;
    std::shared_ptr<bench::CountingSink> sink_ = std::make_shared<bench::CountingSink>();
    std::unique_ptr<engine::World> world_;
};

// The scene on its way to Sail Away, the load held at 0.9 behind a voice-over made to last.
void LoadingFrame(benchmark::State& state) {
    BuildRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_SailAway);
    if (run.StepUntilScene("VRLoading", 2) < 0) return state.SkipWithError("VRLoading did not load");
    VRLoading_Controller* controller = run.Controller();
    engine::AudioSource* voice =
        controller && controller->splashIndex == 4 ? controller->LoadingAudio[4].get() : nullptr;
    if (!voice) return state.SkipWithError("the loading scene has no voice-over for Sail Away");
    voice->loop = true; // the load waits as long as the frames are timed
    run.world().Run(kFramesPerSecond, kFrame);
    if (!controller->isPlayignAudio) return state.SkipWithError("the voice-over is not holding the load");

    const std::int64_t linesBefore = run.log().lines;
    const double start = ThreadCpuSeconds();
    for (auto _ : state)
        run.world().Step(kFrame);
    const double cpuSeconds = ThreadCpuSeconds() - start;
    if (!run.log().firstError.empty()) return state.SkipWithError(run.log().firstError.c_str());
    if (run.Active() != "VRLoading") return state.SkipWithError("the destination took over while timed");
    bench::ReportPerItem(state, 1);
    const double frames = static_cast<double>(state.iterations());
    state.counters["pct_of_90Hz"] = 100.0 * kFramesPerSecond * cpuSeconds / frames;
    state.counters["log_lines"] = static_cast<double>(run.log().lines - linesBefore) / frames;
}

// From the call a confirming dwell makes to the destination's first frame, the voice-over stopped
// as it starts. Each change goes from Sail Away through the loading scene back to Sail Away.
void ConfirmToFirstFrame(benchmark::State& state) {
    BuildRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    run.world().scenes().LoadScene("Fetch");
    if (run.StepUntilScene("Fetch", 2) < 0) return state.SkipWithError("Fetch did not load");
    run.world().Run(kFramesPerSecond, kFrame);

    double frames = 0.0;
    for (auto _ : state) {
        GameData::LoadSceneWithLoadingBar(SceneName::ZV4_SailAway);
        const int toLoading = run.StepUntilScene("VRLoading", 2);
        VRLoading_Controller* controller = run.Controller();
        if (toLoading < 0 || !controller) return state.SkipWithError("VRLoading did not load");
        if (engine::AudioSource* voice = controller->LoadingAudio[4].get()) voice->Stop();
        const int toFetch = run.StepUntilScene("Fetch", 3 * kFramesPerSecond);
        if (toFetch < 0) return state.SkipWithError("the destination never took over");
        frames += toLoading + toFetch;
    }
    if (!run.log().firstError.empty()) return state.SkipWithError(run.log().firstError.c_str());
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    state.counters["game_ms"] = 1000.0 * frames * kFrame / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(LoadingFrame)->Name("VRLoading/Frame/Loading")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConfirmToFirstFrame)->Name("VRLoading/ConfirmToFirstFrame")->Unit(benchmark::kMillisecond);
