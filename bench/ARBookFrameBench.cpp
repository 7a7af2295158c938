// The whole frame of the AR scene on a 90 Hz display while a page's show runs: the real build set
// up as `storybook play --start ARBook` sets it up, the tracking device showing one page of the
// full book, then World steps of 1/90 s. The volleyball page holds its show at the tap; the DJ
// page is timed inside its dance (animators, the lights and the looping music).
//
// Every frame is drawn, as the window draws it: the renderer submits the frame to OpenGL ES in
// the headless context (the UI painted only when it changed) without reading it back. The CPU
// figure is this thread's, in parts: logic_us (the step before drawing), ui_us (the overlay:
// collecting, painting what changed with cairo, uploading it, laying it over) and draw_us (the
// scene's draw submission, the camera picture's upload included). On the software rasteriser
// draw_us also holds the rasteriser's vertex and binning work, which it does on the calling
// thread and a GPU would do itself, and its worker threads share the core; with --no_raster
// (Mesa's no-op driver under the same front end, which validates and takes every call) the
// figure is ours and the front end's alone: the frame's logic, UI and submission. The wait for
// the rasteriser to finish the frame is reported beside it as raster_ms, with the draw calls and
// triangles of the frame.
//
// The timed frames log into one sink that only counts lines: what each line costs to make is
// part of the frame, printing it is not (a player run sends the transcript to a stream).

#include "BenchSupport.h"

#include "app/ar/ARSceneDirector.h"
#include "app/core/GameData.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/tracking/SyntheticCamera.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/tracking/TrackingImages.h"
#include "engine/xr/XRSettings.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace {
namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 90;
constexpr float kFrame = 1.0f / kFramesPerSecond;
constexpr const char* kScene = "ARBook";

// The DJ page dances 14 s after "Selka Dance" before its VR button: warm-up and timed frames
// must both fit inside.
constexpr int kDanceWarmUpFrames = kFramesPerSecond / 2;
constexpr int kDanceFrames = 1000;
static_assert(kDanceWarmUpFrames + kDanceFrames < 14 * kFramesPerSecond);

// Counts lines and keeps the first error, and whether a line the show must not reach came, so a
// show that breaks or moves on mid-run fails the benchmark.
class CountingSink final : public engine::LogSink {
public:
    explicit CountingSink(std::string_view forbidden) : forbidden_(forbidden) {}
    void Write(const engine::LogLine& line) override {
        ++lines;
        if (line.level == engine::LogLevel::Error && firstError.empty()) firstError = line.text;
        if (line.text.find(forbidden_) != std::string::npos) forbiddenSeen = true;
    }
    std::int64_t lines = 0;
    std::string firstError;
    bool forbiddenSeen = false;

private:
    std::string forbidden_;
};

// The real build with ARBook running, on a fresh persistent-data folder of its own.
class ARBookRun {
public:
    ARBookRun() = default;
    ~ARBookRun() { Close(); }
    ARBookRun(const ARBookRun&) = delete;
    ARBookRun& operator=(const ARBookRun&) = delete;

    // Loads the build and ARBook until the director has begun AR; "" on success, else why not.
    std::string Open() {
        std::string error = TryOpen();
        if (!error.empty()) Close();
        return error;
    }

    engine::World& world() { return *world_; }
    engine::MemorySink& log() { return capture_->sink(); }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            world_->Step(kFrame);
    }

    // Steps until `done` holds, at most `seconds` of frames; false if it never did.
    template <class Predicate>
    bool StepUntil(Predicate done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * kFramesPerSecond); ++i) {
            if (done()) return true;
            world_->Step(kFrame);
        }
        return done();
    }

    bool StepUntilLogged(std::string_view text, float seconds) {
        return StepUntil([&] { return log().Contains(text); }, seconds);
    }

    // Puts the page in view and waits for the director to take it as the current target.
    std::string ShowPage(const char* page, AR_Target target) {
        world_->System<engine::TrackerSystem>().device().ShowPage(page);
        ARSceneDirector* director = Director();
        if (!director) return "ARBook has no ARSceneDirector";
        if (!StepUntil([&] { return director->CurrentARTarget() == target; }, 2.0f))
            return std::string("the director never took ") + page + " as its target";
        return {};
    }

    // A finger down and up at the screen's centre, as the player's `tap` gives it.
    void Tap() {
        const glm::vec2 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
        world_->input().QueuePointer(true, centre);
        world_->Step(kFrame);
        world_->input().QueuePointer(false, centre);
        world_->Step(kFrame);
    }

    engine::SceneObject* Find(std::string_view path) const { return world_->FindObject(path, true); }

    // The animator's state on its first layer, or "" when there is none.
    std::string StateOf(std::string_view path) const {
        engine::SceneObject* object = Find(path);
        engine::Animator* animator = object ? object->GetComponent<engine::Animator>() : nullptr;
        return animator ? animator->GetCurrentStateName(0) : std::string();
    }

    bool Active(std::string_view path) const {
        engine::SceneObject* object = Find(path);
        return object && object->activeInHierarchy();
    }

    // Swaps the set-up's capture for a counting sink while `frames` runs.
    template <class Frames>
    CountingSink TimeQuietly(std::string_view forbidden, Frames frames) {
        auto counter = std::make_shared<CountingSink>(forbidden);
        capture_.reset();
        engine::Log::AddSink(counter);
        frames();
        engine::Log::RemoveSink(counter);
        return *counter;
    }

private:
    std::string TryOpen() {
        std::string pattern = (fs::temp_directory_path() / "storybook-bench-ar-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return "no temporary data folder could be made in " + pattern;
        dataDir_ = pattern;

        // Each run starts as a fresh process would: the app's class-level state cleared.
        GameData::ResetClassState();
        capture_ = std::make_unique<engine::ScopedLogCapture>();
        world_ = std::make_unique<engine::World>(engine::WorldConfig{1});
        if (std::string error = bench::OpenBuild(*world_, dataDir_); !error.empty()) return error;
        engine::SceneManager& scenes = world_->scenes();
        const int start = scenes.GetBuildIndexByName(kScene);
        if (start < 0) return std::string("the build has no scene ") + kScene;
        scenes.LoadScene(start);
        world_->Step(kFrame);
        engine::Scene* active = world_->activeScene();
        if (!active || active->name() != kScene) return std::string(kScene) + " did not load: " + LastError();
        if (!StepUntilLogged("TRIGGER UI EVENT: AR_Begins", 3.0f)) return "the director never began AR";
        return {};
    }

    void Close() {
        world_.reset();
        capture_.reset();
        // Nothing after the run may write into its folder.
        engine::Platform::Configure(engine::PlatformConfig{});
        if (!dataDir_.empty()) {
            std::error_code ignored;
            fs::remove_all(dataDir_, ignored);
            dataDir_.clear();
        }
    }

    ARSceneDirector* Director() const {
        engine::SceneObject* object = Find("ARSceneDirector");
        return object ? object->GetComponent<ARSceneDirector>() : nullptr;
    }

    std::string LastError() const {
        for (auto it = capture_->sink().lines().rbegin(); it != capture_->sink().lines().rend(); ++it)
            if (it->level == engine::LogLevel::Error) return it->text;
        return "no error was logged";
    }

    std::string dataDir_;
    std::unique_ptr<engine::ScopedLogCapture> capture_;
    std::unique_ptr<engine::World> world_;
};

using bench::ThreadCpuSeconds;

// Seconds of a step that are not the frame's own (the tracker's, reported beside it).
using SetAside = std::function<double()>;

// Times frames until the state is done; `forbidden` is a line the show must not log meanwhile.
// A frame's time is its step's CPU less what `setAside` says went elsewhere in it.
void TimeFrames(
    benchmark::State& state, ARBookRun& run, std::string_view forbidden,
    const SetAside& setAside = [] { return 0.0; }) {
    std::string drawError;
    double drawSeconds = 0.0, overlaySeconds = 0.0, overlayPixels = 0.0;
    engine::RenderSystem::Get().AttachDraw([&](engine::World&) {
        const double start = ThreadCpuSeconds();
        if (std::string error =
                engine::FrameRenderer::DrawOnly(engine::Screen::width(), engine::Screen::height());
            !error.empty() && drawError.empty())
            drawError = error;
        drawSeconds += ThreadCpuSeconds() - start;
        overlaySeconds += engine::FrameRenderer::lastStats().overlayCpuSeconds;
        overlayPixels += static_cast<double>(engine::FrameRenderer::lastStats().overlayPixelsPainted);
    });
    // Warm-up: the rasteriser compiles its shader variants on first use.
    for (int i = 0; i < 10; ++i) {
        run.world().Step(kFrame);
        engine::FrameRenderer::Finish();
    }
    double cpuSeconds = 0.0, rasterSeconds = 0.0, asideSeconds = 0.0;
    drawSeconds = overlaySeconds = overlayPixels = 0.0;
    CountingSink log = run.TimeQuietly(forbidden, [&] {
        for (auto _ : state) {
            const double asideBefore = setAside();
            const double start = ThreadCpuSeconds();
            run.world().Step(kFrame);
            const double aside = setAside() - asideBefore;
            const double step = ThreadCpuSeconds() - start - aside;
            cpuSeconds += step;
            asideSeconds += aside;
            // The frame's time is the step's CPU: waiting for the rasteriser is not the frame
            // thread's work (raster_ms).
            state.SetIterationTime(std::max(step, 0.0));
            const auto before = std::chrono::steady_clock::now();
            engine::FrameRenderer::Finish();
            rasterSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
    });
    engine::RenderSystem::Get().Detach();
    if (!drawError.empty()) return state.SkipWithError(("frames cannot be drawn: " + drawError).c_str());
    if (!log.firstError.empty())
        return state.SkipWithError(("error logged while timed: " + log.firstError).c_str());
    if (log.forbiddenSeen)
        return state.SkipWithError(("the show moved on while timed: " + std::string(forbidden)).c_str());
    bench::ReportPerItem(state, 1);
    // Per cent of the 11.1 ms a 90 Hz display gives a frame. A plain value: an inverted rate
    // would print with a seconds suffix.
    const double frames = static_cast<double>(state.iterations());
    state.counters["pct_of_90Hz"] = 100.0 * kFramesPerSecond * cpuSeconds / frames;
    state.counters["raster_ms"] = 1e3 * rasterSeconds / frames;
    // The frame's parts: logic (everything before drawing), the overlay's UI (collecting,
    // painting what changed, laying it over) and the scene's draw submission.
    state.counters["logic_us"] = 1e6 * (cpuSeconds - drawSeconds) / frames;
    state.counters["ui_us"] = 1e6 * overlaySeconds / frames;
    state.counters["ui_painted_px"] = overlayPixels / frames; // the UI's cost follows this

    state.counters["draw_us"] = 1e6 * (drawSeconds - overlaySeconds) / frames;
    state.counters["tracking_ms"] = 1e3 * asideSeconds / frames;
    state.counters["draw_calls"] = engine::FrameRenderer::lastStats().drawCalls;
    state.counters["triangles"] = static_cast<double>(engine::FrameRenderer::lastStats().triangles);
    state.counters["log_lines"] =
        benchmark::Counter(static_cast<double>(log.lines), benchmark::Counter::kAvgIterations);
}

// One whole 1280 x 720 frame drawn and finished by the rasteriser, wall time.
void TimeWholeFrames(benchmark::State& state, ARBookRun& run) {
    std::string error;
    for (int i = 0; i < 10; ++i) { // warm-up: shader variants compile on first use
        run.world().Step(kFrame);
        error = engine::FrameRenderer::DrawOnly(engine::Screen::width(), engine::Screen::height());
        engine::FrameRenderer::Finish();
    }
    for (auto _ : state) {
        run.world().Step(kFrame);
        if (error.empty())
            error = engine::FrameRenderer::DrawOnly(engine::Screen::width(), engine::Screen::height());
        engine::FrameRenderer::Finish();
    }
    if (!error.empty()) return state.SkipWithError(("frames cannot be drawn: " + error).c_str());
    bench::ReportPerItem(state, 1);
    state.counters["draw_calls"] = engine::FrameRenderer::lastStats().drawCalls;
    state.counters["triangles"] = static_cast<double>(engine::FrameRenderer::lastStats().triangles);
}

// Grom holds the ball and the show waits for a tap, for as long as the child takes.
void VolleyballFrame(benchmark::State& state) {
    ARBookRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    if (std::string error = run.ShowPage("ZV4_VolleyballBook", AR_Target::ZV4_VolleyballBook); !error.empty())
        return state.SkipWithError(error.c_str());
    if (!run.StepUntilLogged("Waiting for finger tap", 1.0f))
        return state.SkipWithError("the volleyball show never waited for a tap");
    run.Step(kFramesPerSecond); // warm-up: caches, the ambience's first loop
    if (run.StateOf("ZV4_VolleyballBook/Grom") != "GromHitVBallToPlayerHold" ||
        run.log().Contains("BUTTON PRESSED!"))
        return state.SkipWithError("the volleyball show is not holding at the tap");
    TimeFrames(state, run, "BUTTON PRESSED!");
}

// Selka dances with the lights on and the dance music looping.
void DjDanceFrame(benchmark::State& state) {
    ARBookRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    if (std::string error = run.ShowPage("ZV4_DJBook", AR_Target::ZV4_DJBook); !error.empty())
        return state.SkipWithError(error.c_str());
    if (!run.StepUntil([&] { return run.StateOf("ZV4_DJBook/Selka") == "ARDanceIdle"; }, 1.0f))
        return state.SkipWithError("Selka never idled on the DJ page");
    run.Tap();
    if (!run.StepUntilLogged("Selka Dance", 2.0f)) return state.SkipWithError("the dance never started");
    run.Step(kDanceWarmUpFrames);
    engine::SceneObject* ambient = run.Find("AudioAmbient");
    engine::AudioSource* music = ambient ? ambient->GetComponent<engine::AudioSource>() : nullptr;
    if (!run.Active("ZV4_DJBook/SelkaHumanoid") || !run.Active("ZV4_DJBook/DJLights") || !music ||
        !music->isPlaying() || !music->loop)
        return state.SkipWithError("the dance is not running with its lights and looping music");
    TimeFrames(state, run, "VR_Button_DJBattle");
}

// A camera that films the volleyball page over and over: a second of drift, then the same again.
class LoopingPageCamera final : public engine::CameraInput {
public:
    LoopingPageCamera() {
        source_ = "bench camera";
        page_ = engine::TrackingPicture("ZV4_VolleyballBook");
        const auto camera = engine::CameraIntrinsics::FromFieldOfView(640, 480);
        for (int i = 0; i < 30; ++i) {
            engine::CameraShot shot;
            const double x = 0.01 * std::sin(i * 0.21);
            shot.lookAt = {x, 0.0, 0.0};
            shot.position = {x, 0.45 * std::sin(0.35), -0.45 * std::cos(0.35)};
            engine::ShotLook look;
            look.noise = 2;
            look.seed = static_cast<std::uint32_t>(i + 1);
            const engine::GrayImage gray =
                engine::RenderShot(camera, shot, {{&page_, {0.21, 0.297}, {0, 0}, 0}}, look).frame;
            engine::CameraFrame frame;
            frame.width = gray.width;
            frame.height = gray.height;
            frame.gray = gray;
            frame.rgba.resize(gray.pixels.size() * 4);
            for (std::size_t p = 0; p < gray.pixels.size(); ++p)
                std::fill_n(&frame.rgba[p * 4], 3, gray.pixels[p]), frame.rgba[p * 4 + 3] = 255;
            frames_.push_back(std::move(frame));
        }
    }
    bool Read(engine::CameraFrame& frame, std::string&, std::string& skipped) override {
        skipped.clear();
        const long index = next_++;
        const std::size_t k = static_cast<std::size_t>(index) % (2 * frames_.size() - 2);
        frame = frames_[k < frames_.size() ? k : 2 * frames_.size() - 2 - k];
        frame.index = index;
        return true;
    }
    double fps() const override { return 30.0; }
    bool live() const override { return false; }

private:
    engine::GrayImage page_;
    std::vector<engine::CameraFrame> frames_;
    long next_ = 0;
};

// The volleyball page found by the tracker in a camera's pictures (30 a second, uploaded as the
// view's background) while its show waits for the tap. The frame's time leaves out the
// camera's reading and tracking, reported beside it as tracking_ms (the tracker's own clock).
void VolleyballCameraFrame(benchmark::State& state) {
    ARBookRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    auto& tracker = run.world().System<engine::TrackerSystem>();
    tracker.AttachCamera(std::make_unique<LoopingPageCamera>(),
                         engine::CameraIntrinsics::FromFieldOfView(640, 480));
    if (!run.StepUntilLogged("Waiting for finger tap", 3.0f))
        return state.SkipWithError("the camera's page never started the volleyball show");
    run.Step(kFramesPerSecond);
    if (!tracker.CameraSees("ZV4_VolleyballBook")) return state.SkipWithError("the tracker lost the page");
    TimeFrames(state, run, "BUTTON PRESSED!", [&tracker] { return tracker.cameraSeconds(); });
}

// The volleyball page in the stereo viewer: both eyes and the lens pass, on the software
// rasteriser, against the 11.1 ms of a 90 Hz display.
void VolleyballStereoWholeFrame(benchmark::State& state) {
    ARBookRun run;
    if (std::string error = run.Open(); !error.empty()) return state.SkipWithError(error.c_str());
    if (std::string error = run.ShowPage("ZV4_VolleyballBook", AR_Target::ZV4_VolleyballBook); !error.empty())
        return state.SkipWithError(error.c_str());
    if (!run.StepUntilLogged("Waiting for finger tap", 1.0f))
        return state.SkipWithError("the volleyball show never waited for a tap");
    engine::XRSettings::LoadDeviceByName("cardboard");
    run.Step(1);
    engine::XRSettings::SetEnabled(true);
    if (!engine::XRSettings::enabled()) return state.SkipWithError("stereo could not be turned on");
    run.Step(kFramesPerSecond);
    TimeWholeFrames(state, run);
}

} // namespace

BENCHMARK(VolleyballStereoWholeFrame)
    ->Name("ARBook/WholeFrame/VolleyballStereo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The same 20 simulated seconds of waiting each time: what the page shows changes as it waits.
BENCHMARK(VolleyballFrame)
    ->Name("ARBook/Frame/Volleyball")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(20 * kFramesPerSecond);
BENCHMARK(VolleyballCameraFrame)
    ->Name("ARBook/Frame/VolleyballCamera")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(10 * kFramesPerSecond);
BENCHMARK(DjDanceFrame)
    ->Name("ARBook/Frame/DJDance")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kDanceFrames);
