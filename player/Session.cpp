#include "player/Session.h"
#include "player/CameraSetUp.h"
#include "player/StartScene.h"

#include "engine/audio/AudioMixer.h"
#include "player/Storyboard.h"

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace player {
namespace fs = std::filesystem;

namespace {
constexpr double kTimeSlack =
    1e-9; // frame times are sums of 1/fps; a line at 0.1 belongs to frame 6 at 10 fps
} // namespace

// Log lines as the engine's stdout sink prints them, into the transcript.
class Session::TranscriptSink final : public engine::LogSink {
public:
    explicit TranscriptSink(Session& session) : session_(session) {}
    void Write(const engine::LogLine& line) override {
        const char* prefix = line.level == engine::LogLevel::Warning ? "warning: "
                             : line.level == engine::LogLevel::Error ? "error: "
                                                                     : "";
        session_.Print(prefix + line.text);
    }

private:
    Session& session_;
};

std::string SetClassField(std::string_view typeName, std::string_view fieldName, bool value) {
    return SetClassFieldValue(typeName, fieldName, nlohmann::json(value));
}

std::string SetClassFieldValue(std::string_view typeName, std::string_view fieldName,
                               const nlohmann::json& value) {
    // The type and the field are looked up by name at run time, so a wrong name comes back as
    // text. Only static fields qualify, because the load below passes a null object.
    const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
    if (!type) return "no type '" + std::string(typeName) + "' is registered";
    const engine::FieldInfo* field = type->FindField(fieldName);
    if (!field || !field->isStatic)
        return type->name + " has no class-level field '" + std::string(fieldName) + "'";
    engine::LoadContext context("session flags");
    std::string error = field->load(nullptr, value, context);
    return error.empty() ? error : type->name + "." + field->name + ": " + error;
}

Session::Session(Options options, Script script, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), script_(std::move(script)), out_(out), err_(err) {}

Session::~Session() {
    // The world goes while the sinks are still in place, so what its teardown logs is kept. After
    // a full run Finish has already done both steps and they do nothing here; they matter when
    // SetUp returned early.
    world_.reset();
    for (auto& sink : sinks_)
        engine::Log::RemoveSink(sink);
    // Nothing after the run may write into its folders.
    engine::Platform::Configure(engine::PlatformConfig{});
    // Set only when SetUp made the folder itself, so a folder given by the user is never deleted.
    if (!tempDataDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDataDir_, ec);
    }
}

int Session::Run() {
    std::string error;
    if (!SetUp(error)) {
        err_ << error << '\n';
        return kExitBadInput;
    }
    PlayFrames();
    return Finish();
}

bool Session::SetUp(std::string& error) {
    if (options_.fps < 1) return error = "--fps must be at least 1", false;
    // A NaN passes every range check; it would be ignored rather than refused.
    if (!(options_.until >= 0.0 && options_.until <= kMaxSessionSeconds))
        return error = "--until must be a number of seconds from 0 to " +
                       engine::math::ToText(kMaxSessionSeconds),
               false;
    const bool android = options_.platform == "android";
    if (!android && options_.platform != "desktop")
        return error = "--platform must be desktop or android, not '" + options_.platform + "'", false;
    SplitCameraOption(options_);
    if (options_.assets.empty()) return error = "no asset folder (--assets)", false;
    if (!options_.logFile.empty()) {
        std::string why;
        if (!logFile_.Open(options_.logFile, why, engine::AtomicFile::Target::FileOrStream))
            return error = "--log " + options_.logFile + ": cannot be written (" + why + ")", false;
    }

    memory_ = std::make_shared<engine::MemorySink>();
    sinks_ = {std::make_shared<TranscriptSink>(*this), memory_};
    for (auto& sink : sinks_)
        engine::Log::AddSink(sink);

    world_ = std::make_unique<engine::World>(engine::WorldConfig{options_.seed});
    engine::Assets::SetRoot(options_.assets);
    if (!options_.wavFile.empty()) {
        std::string why;
        auto wav = engine::WavFileOutput::Create(options_.wavFile, why);
        if (!wav) return error = "--wav " + options_.wavFile + ": cannot be written (" + why + ")", false;
        wav_ = wav.get();
        wavPending_ = std::move(wav);
    }

    fs::path dataDir = options_.dataDir;
    if (dataDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "storybook-play-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return error = "no temporary data folder could be made in " + pattern, false;
        tempDataDir_ = pattern;
        dataDir = pattern;
    }
    engine::PlatformConfig platform;
    platform.assetsRoot = options_.assets;
    platform.dataDir = dataDir;
    platform.kind = android ? engine::PlatformKind::Android : engine::PlatformKind::Desktop;
    platform.cameraGranted = options_.camera == "granted";
    platform.urlMode = engine::UrlOpenMode::Headless;
    if (!engine::Platform::Configure(platform))
        return error = "--data-dir " + dataDir.string() + ": the folder cannot be made", false;

    AttachCameraInput(options_, *world_, dataDir);

    engine::SceneManager& scenes = world_->scenes();
    auto buildFile = engine::Assets::Resolve("build.json");
    if (!buildFile) return error = "build.json: " + engine::Assets::WhyUnresolved("build.json"), false;
    if (!scenes.LoadBuildList(*buildFile, error)) return false;
    int start = 0;
    if (!options_.start.empty()) {
        start = FindStartScene(scenes, options_.start, error);
        if (start < 0) return false;
    }

    // Written either way, so one process playing several sessions starts each from its flags.
    std::string vr360 = SetClassField("GameData", "VR360mode", options_.vr360);
    if (!vr360.empty() && options_.vr360) return error = "--vr360: " + vr360, false;
    std::string next =
        SetClassFieldValue("GameData", "NextScene", options_.nextScene.empty() ? "None" : options_.nextScene);
    if (!next.empty() && !options_.nextScene.empty()) return error = "--next-scene: " + next, false;

    if (!options_.framesDir.empty()) {
        std::error_code ec;
        options_.framesDir = fs::absolute(options_.framesDir, ec).string();
        fs::create_directories(options_.framesDir, ec);
        if (!fs::is_directory(options_.framesDir, ec))
            return error = "--frames " + options_.framesDir + ": the folder cannot be made", false;
    }
    scenes.LoadScene(start);
    return true;
}

// Frames count from 1, so at 60 fps a line at 0 s runs in frame 1 and a line at 0.1 s in frame 6.
// The time is divided out of the frame number each round instead of summed, which keeps rounding
// errors from piling up in long sessions.
void Session::PlayFrames() {
    const double end = std::max(script_.endTime(), options_.until);
    const float step = 1.0f / static_cast<float>(options_.fps);
    const auto& lines = script_.lines;
    auto dispatch = [this](const ScriptLine& line) {
        // A verb may be declared without a handler. Such a line parses, and fails only when the
        // run reaches it.
        if (line.verbSpec->handler)
            line.verbSpec->handler(*this, line);
        else
            Fail(line, "not available: " + line.verb);
    };

    while (true) {
        ++frame_;
        time_ = static_cast<double>(frame_) / options_.fps;
        // Cleared before the scheduled actions run, since those may already add work for after
        // this frame.
        afterFrame_.clear();
        // Scheduled actions come before this frame's lines, so a release left by an earlier tap is
        // queued ahead of a new press.
        RunScheduled();
        while (!stopped_ && nextLine_ < lines.size() && lines[nextLine_].time <= time_ + kTimeSlack) {
            const ScriptLine& line = lines[nextLine_++];
            // Input must be queued before the step to count in this frame. Other lines wait until
            // it has run; they keep a reference to the line, which holds because the script is not
            // changed during a run.
            if (line.verbSpec->phase == VerbPhase::Input)
                dispatch(line);
            else
                afterFrame_.push_back([&line, dispatch] { dispatch(line); });
        }
        if (stopped_) return;

        world_->Step(step);
        FeedWav();

        // Index loop: an action may add another.
        for (std::size_t i = 0; i < afterFrame_.size() && !stopped_; ++i) {
            // Moved out before the call: an action that adds another may make the vector
            // reallocate, which would destroy the function while it runs.
            auto action = std::move(afterFrame_[i]);
            action();
        }
        if (stopped_) return;
        // Looked at after the frame's checks, so those still count. Quitting with lines left fails
        // the run; quitting after the last line does not.
        if (engine::Application::quitRequested()) {
            if (nextLine_ < lines.size()) {
                quit_ = true;
                Print(script_.path + ": the app quit at " + engine::math::ToText(time_) + " s (frame " +
                      std::to_string(frame_) + "), before line " + std::to_string(lines[nextLine_].number));
            }
            return;
        }
        // Pending actions keep the run alive: a hold of 3 s at 2 s, as the last line, plays on to
        // its release at 5 s even when --until is earlier.
        if (nextLine_ == lines.size() && scheduled_.empty() && time_ + kTimeSlack >= end) return;
    }
}

void Session::FeedWav() {
    // The file joins the audio system only once the world made one (with its first source):
    // made early, the system would tick before the others and move when sounds start. Until
    // then nothing sounds, and each frame is silence.
    if (!wavPending_) return;
    // The frame is written as silence before the handover, so it is in the file whether or not the
    // world has an audio system by now. Once moved, the pointer is null and this method returns at
    // its first line.
    wavPending_->Render({}, world_->time().unscaledDeltaTime);
    if (auto* audio = world_->FindSystem<engine::AudioSystem>()) audio->SetOutput(std::move(wavPending_));
}

void Session::RunScheduled() {
    // Only what is due is looked at: a hundred thousand pending releases cost nothing per frame.
    std::vector<Scheduled> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end() && it->first <= time_ + kTimeSlack;) {
        if (frame_ >= it->second.notBefore) {
            due.push_back(std::move(it->second));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Scheduled& a, const Scheduled& b) { return a.order < b.order; });
    for (auto& entry : due)
        entry.action();
}

int Session::Finish() {
    bool outputFailed = false;
    if (!options_.storyboardFile.empty()) {
        const std::string error =
            storyboard_ ? storyboard_->Write(options_.storyboardFile) : "no checks to show";
        if (!error.empty()) {
            Print("storyboard " + options_.storyboardFile + ": " + error);
            outputFailed = true;
        } else if (storyboard_->leftOff() > 0) {
            Print("storyboard " + options_.storyboardFile + ": written with the first " +
                  std::to_string(storyboard_->size()) + " checked frames; " +
                  std::to_string(storyboard_->leftOff()) + " later ones did not fit");
            outputFailed = true;
        }
    }
    if (wav_) {
        if (std::string error = wav_->Close(); !error.empty()) {
            Print("--wav " + options_.wavFile + ": " + error);
            outputFailed = true;
        }
        wav_ = nullptr;
        wavPending_.reset();
    }
    // Teardown hooks may still log; the closing count comes after them.
    world_.reset();
    for (auto& sink : sinks_)
        engine::Log::RemoveSink(sink);
    sinks_.clear();
    if (framesFailed_) outputFailed = true;
    Print(std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed");
    if (logFile_.isOpen()) {
        // The transcript is whole on stdout; only the copy is lost.
        if (std::string why; !logFile_.Commit(why)) {
            err_ << "--log " << options_.logFile << ": " << why << '\n';
            outputFailed = true;
        }
    }
    return failed_ == 0 && !stopped_ && !quit_ && !outputFailed ? kExitPassed : kExitFailed;
}

glm::vec2 Session::ScreenPoint(double x, double y) const {
    // The centre, 0.5 and 0.5, on a 1280 by 720 screen is pixel 640, 360.
    return {static_cast<float>(x * engine::Screen::width()),
            static_cast<float>(y * engine::Screen::height())};
}

void Session::Schedule(double when, std::function<void()> action) {
    scheduled_.emplace(when, Scheduled{frame_ + 1, scheduledCount_++, std::move(action)});
}

void Session::AfterFrame(std::function<void()> action) {
    afterFrame_.push_back(std::move(action));
}

void Session::Report(const ScriptLine& line, bool passed, std::string_view seen) {
    // Picks the counter to raise. A failed check does not stop the run, unlike Fail.
    ++(passed ? passed_ : failed_);
    Print(std::string("EXPECT ") + (passed ? "ok " : "FAILED ") + std::to_string(line.number) + ": " +
          std::string(seen));
    CaptureFrame(line);
}

void Session::Fail(const ScriptLine& line, std::string_view message) {
    ++failed_;
    // PlayFrames tests this flag between actions, so work already queued for the frame is skipped.
    stopped_ = true;
    Print(script_.path + ":" + std::to_string(line.number) + ": " + std::string(message));
}

void Session::CaptureFrame(const ScriptLine& line) {
    if (!options_.storyboardFile.empty()) {
        if (!storyboard_) storyboard_ = std::make_unique<Storyboard>();
        if (std::string error = storyboard_->Capture(frame_, time_, line.number); !error.empty())
            Print("storyboard: line " + std::to_string(line.number) + ": " + error);
    }
    if (options_.framesDir.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06llu-line-%d.png", static_cast<unsigned long long>(frame_),
                  line.number);
    // Not through the engine log: frames must not change what the checks read.
    bool diskFailed = false;
    const std::string error =
        engine::ScreenCapture::WritePng(fs::path(options_.framesDir) / name, 1, &diskFailed);
    // Once for each reason: a renderer that cannot draw would say so at every check.
    const std::size_t cut = error.find("): ");
    const std::string reason = cut == std::string::npos ? error : error.substr(cut + 3);
    // A frame drawn but not written is a lost output; a renderer that cannot draw is said once and
    // the checks go on.
    if (diskFailed) framesFailed_ = true;
    if (!error.empty() && reason != lastFrameError_) Print("frame not written: " + error);
    lastFrameError_ = reason;
}

void Session::Print(std::string_view text) {
    out_ << text << '\n';
    out_.flush();
    if (logFile_.isOpen()) logFile_.Write(std::string(text) + '\n');
}

} // namespace player
