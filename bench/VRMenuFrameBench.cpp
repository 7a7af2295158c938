// The whole frame of an activity scene on a 90 Hz display with the look-down menu open and the
// full-book scene select showing: the real build started at the cruising scene in stereo, the
// head looking down until the menu opens, the scene select brought up and all its buttons in,
// then World steps of 1/90 s with the head on the screen's text (so no dwell picks anything).

#include "BenchSupport.h"

#include "app/core/GameData.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/xr/XrSystem.h"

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

void SceneSelectFrame(benchmark::State& state) {
    std::string folder = (fs::temp_directory_path() / "storybook-bench-vr-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return state.SkipWithError("no temporary data folder");
    auto sink = std::make_shared<bench::CountingSink>();
    engine::Log::AddSink(sink);
    std::string error;
    {
        GameData::ResetClassState();
        engine::World world(engine::WorldConfig{1});
        error = bench::OpenBuild(world, folder);
        WorldSpace_UIManager* manager = nullptr;
        if (error.empty()) {
            world.scenes().LoadScene("LetsGetCruising");
            auto& head = world.System<engine::XrSystem>().head();
            head.Set(43.5f, 0.0f);
            for (int i = 0; i < 3 * kFramesPerSecond; ++i)
                world.Step(kFrame);
            head.Set(0.0f, 0.0f);
            world.Step(kFrame);
            manager = WorldSpace_UIManager::Find();
            if (!manager || manager->mainMenuState != MainMenuStates::Open) error = "the menu never opened";
        }
        if (error.empty()) {
            manager->GoTo_SceneSelect();
            for (int i = 0; i < 2 * kFramesPerSecond; ++i)
                world.Step(kFrame);
            WSUIScreen_SceneSelect* select = manager->wsuiScreen_SceneSelect.get();
            if (!select || !select->isReady || select->sceneButtons.size() != 6)
                error = "the scene select never showed its six buttons";
        }
        if (error.empty()) {
            const double start = ThreadCpuSeconds();
            for (auto _ : state)
                world.Step(kFrame);
            const double cpuSeconds = ThreadCpuSeconds() - start;
            if (manager->mainMenuState != MainMenuStates::Open ||
                !manager->wsuiScreen_SceneSelect->IsVisible())
                error = "the menu or the scene select went away while timed";
            bench::ReportPerItem(state, 1);
            state.counters["pct_of_90Hz"] =
                100.0 * kFramesPerSecond * cpuSeconds / static_cast<double>(state.iterations());
        }
    }
    engine::Platform::Configure(engine::PlatformConfig{});
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    engine::Log::RemoveSink(sink);
    if (error.empty() && !sink->firstError.empty()) error = "error logged: " + sink->firstError;
    if (!error.empty()) state.SkipWithError(error.c_str());
}

} // namespace

BENCHMARK(SceneSelectFrame)->Name("VR/Frame/MenuSceneSelect")->Unit(benchmark::kMicrosecond);
