#pragma once
// Shared helpers of the benchmarks: every benchmark reports seconds per item, so that the
// summary at the end can divide a subject by its baseline from the same run.

#include "app/core/GameData.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// CPU seconds of this thread, the clock the benchmark library times by.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Counts lines and keeps the first error, so a scene that breaks mid-run fails the benchmark.
class CountingSink final : public engine::LogSink {
public:
    void Write(const engine::LogLine& line) override {
        ++lines;
        if (line.level == engine::LogLevel::Error && firstError.empty()) firstError = line.text;
    }
    std::int64_t lines = 0;
    std::string firstError;
};

// The platform as a desktop run on `dataDir` (camera granted, links not opened) and the real
// build list loaded into `world`: "" when both are ready, else why not.
inline std::string OpenBuild(engine::World& world, const std::string& dataDir) {
    engine::Assets::SetRoot(STORYBOOK_ASSETS);
    engine::PlatformConfig platform;
    platform.assetsRoot = STORYBOOK_ASSETS;
    platform.dataDir = dataDir;
    platform.kind = engine::PlatformKind::Desktop;
    platform.cameraGranted = true;
    platform.urlMode = engine::UrlOpenMode::Headless;
    if (!engine::Platform::Configure(platform)) return "the persistent-data folder cannot be made";
    std::string error;
    auto buildFile = engine::Assets::Resolve("build.json");
    if (!buildFile || !world.scenes().LoadBuildList(*buildFile, error)) return "build.json: " + error;
    return {};
}

// The real build with one scene started as `storybook play --start SCENE` starts it, on a fresh
// persistent-data folder of its own, the log captured; frames of 1/90 s.
class SceneRun {
public:
    static constexpr int kFramesPerSecond = 90;
    static constexpr float kFrame = 1.0f / kFramesPerSecond;

    SceneRun() = default;
    ~SceneRun() { Close(); }
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    // "" when the scene runs, else why not.
    std::string Open(const char* scene, int warmUpFrames = 2) {
        std::string error = TryOpen(scene, warmUpFrames);
        if (!error.empty()) Close();
        return error;
    }

    engine::World& world() { return *world_; }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            world_->Step(kFrame);
    }
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds * kFramesPerSecond + 0.5f)); }
    bool Logged(std::string_view text) const { return capture_ && capture_->sink().Contains(text); }

    template <class T>
    T* First() const {
        for (engine::Component* c : world_->FindComponents(engine::TypeOf<T>(), false))
            return static_cast<T*>(c);
        return nullptr;
    }

    // Live objects in every loaded scene.
    std::int64_t ObjectCount() {
        std::int64_t n = 0;
        auto count = [&](const engine::SceneObject& object, auto& self) -> void {
            ++n;
            for (std::size_t i = 0; i < object.childCount(); ++i)
                self(*object.child(i), self);
        };
        world_->ForEachScene([&](engine::Scene& scene) {
            for (const auto& root : scene.roots())
                count(*root, count);
        });
        return n;
    }

    // Runs `frames` with a counting sink in place of the capture: what each line costs to make
    // is part of a frame, printing it is not.
    template <class Frames>
    CountingSink TimeQuietly(Frames frames) {
        auto counter = std::make_shared<CountingSink>();
        capture_.reset();
        engine::Log::AddSink(counter);
        frames();
        engine::Log::RemoveSink(counter);
        return *counter;
    }

private:
    std::string TryOpen(const char* scene, int warmUpFrames) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "storybook-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return "no temporary data folder could be made in " + pattern;
        dataDir_ = pattern;
        // Each run starts as a fresh process would: the app's class-level state cleared.
        GameData::ResetClassState();
        capture_ = std::make_unique<engine::ScopedLogCapture>();
        world_ = std::make_unique<engine::World>(engine::WorldConfig{1});
        if (std::string error = OpenBuild(*world_, dataDir_); !error.empty()) return error;
        engine::SceneManager& scenes = world_->scenes();
        const int start = scenes.GetBuildIndexByName(scene);
        if (start < 0) return std::string("the build has no scene ") + scene;
        scenes.LoadScene(start);
        Step(warmUpFrames);
        engine::Scene* active = world_->activeScene();
        if (!active || active->name() != scene) return std::string(scene) + " did not load";
        return {};
    }

    void Close() {
        world_.reset();
        capture_.reset();
        // Nothing after the run may write into its folder.
        engine::Platform::Configure(engine::PlatformConfig{});
        if (!dataDir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dataDir_, ignored);
            dataDir_.clear();
        }
    }

    std::string dataDir_;
    std::unique_ptr<engine::ScopedLogCapture> capture_;
    std::unique_ptr<engine::World> world_;
};

} // namespace bench
