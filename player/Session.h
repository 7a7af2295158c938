#pragma once
// Plays a parsed session script on a headless world: sets up the platform and the build, steps
// frames at a fixed rate, applies each line in the first frame at or past its time, and counts
// the checks.

#include "player/Script.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace engine {
class WavFileOutput;
}

namespace player {
class Storyboard;

struct Options {
    std::string script;
    std::string assets; // the build's folder, holding build.json
    int fps = 60;
    std::uint32_t seed = 1;
    std::string start;                // scene name; empty: build index 0
    bool vr360 = false;               // GameData.VR360mode before the start scene
    std::string nextScene;            // catalogue value parked in GameData.NextScene; empty: none
    std::string platform = "desktop"; // desktop | android
    std::string camera = "granted";   // granted | denied (a camera source is taken as granted)
    std::string cameraInput;          // a device, video or folder of frames the tracker reads
    std::string cameraFile;           // the camera's intrinsics
    std::string dataDir;              // empty: a fresh temporary folder, removed at the end
    double until = 0;                 // run on to this session time after the last line
    std::string logFile;
    std::string framesDir;
    std::string wavFile;        // the session's sound mix, written as it plays
    std::string recordFile;     // the window writes what the person did here, as a session script
    std::string storyboardFile; // a contact sheet of the frames at each check
};

// Exit codes of `storybook play`.
inline constexpr int kExitPassed = 0;
inline constexpr int kExitFailed = 1;   // a check failed, or the script did not run to its end
inline constexpr int kExitBadInput = 2; // bad flags, script, build or start scene: no frame ran

// Loads `value` into a class-level field through the type registry ("GameData", "VR360mode"),
// so the player needs no app header. "" on success, else why not.
std::string SetClassField(std::string_view type, std::string_view field, bool value);
// The same with a field value as a scene file writes it (an enum by its name).
std::string SetClassFieldValue(std::string_view type, std::string_view field, const nlohmann::json& value);

class Session {
public:
    // `out` gets the transcript (log lines, check results, the closing count); `err` the reasons
    // a run could not start.
    Session(Options options, Script script, std::ostream& out, std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Plays the whole script once; returns the exit code.
    int Run();

    // What verb handlers use while the run is on.
    engine::World& world() { return *world_; }
    const Options& options() const { return options_; }
    const Script& script() const { return script_; }
    const engine::MemorySink& log() const { return *memory_; }
    std::uint64_t frame() const { return frame_; }
    double time() const { return time_; } // of the frame being played
    // Pixel position of a normalised screen point (0..1 from the lower left).
    glm::vec2 ScreenPoint(double x, double y) const;

    // Runs `action` before the lines of the first later frame whose time is at or past `when`.
    void Schedule(double when, std::function<void()> action);
    // Runs `action` once this frame has run, in file order with this frame's checks.
    void AfterFrame(std::function<void()> action);

    // A check's outcome: "EXPECT ok|FAILED <line>: <seen>"; with --frames also a frame.
    void Report(const ScriptLine& line, bool passed, std::string_view seen);
    // Counts a failure and ends the run at this line ("SCRIPT:LINE: message").
    void Fail(const ScriptLine& line, std::string_view message);
    // With --frames, writes this frame as DIR/frame-<frame>-line-<line>.png.
    void CaptureFrame(const ScriptLine& line);
    // A transcript line that is not a log line.
    void Print(std::string_view text);

private:
    struct Scheduled {
        std::uint64_t notBefore;
        std::uint64_t order; // actions due together run in the order they were scheduled
        std::function<void()> action;
    };
    class TranscriptSink;

    bool SetUp(std::string& error);
    void PlayFrames();
    void RunScheduled();
    void FeedWav();
    int Finish();

    Options options_;
    Script script_;
    std::ostream& out_;
    std::ostream& err_;
    engine::AtomicFile logFile_; // --log: in place once the run ends
    std::shared_ptr<engine::MemorySink> memory_;
    std::vector<std::shared_ptr<engine::LogSink>> sinks_;
    std::string tempDataDir_;
    std::unique_ptr<engine::World> world_;
    engine::WavFileOutput* wav_ = nullptr;              // --wav: held by the world's audio system, or
    std::unique_ptr<engine::WavFileOutput> wavPending_; // by the session until the world has one
    std::unique_ptr<Storyboard> storyboard_;
    std::string lastFrameError_; // why the last frame was not written; "" when it was
    bool framesFailed_ = false;  // a --frames file could not be written

    std::uint64_t frame_ = 0;
    double time_ = 0;
    std::size_t nextLine_ = 0;
    std::multimap<double, Scheduled> scheduled_; // by when they are due
    std::uint64_t scheduledCount_ = 0;
    std::vector<std::function<void()>> afterFrame_;
    int passed_ = 0;
    int failed_ = 0;
    bool stopped_ = false; // a line ended the run
    bool quit_ = false;    // the app quit before the script's end
};

// `storybook ARGS...` (without the program name): parses the command line and a script's
// "# flags:" line (the command line wins), then plays the script. `defaultAssets` is the build
// the program was made with.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::string& defaultAssets);

} // namespace player
