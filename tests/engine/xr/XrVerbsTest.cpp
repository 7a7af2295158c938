// The session verbs `look` and `gaze`, played end to end on a small build: a stereo viewer with a
// gaze pointer, gaze targets with event triggers, and a probe that logs where the camera looks.

#include "player/Session.h"

#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/xr/XRSettings.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace engine::test {
namespace {

// Loads the stereo device and turns stereo rendering on once it is there.
class XrVerbTestViewer : public Behaviour {
public:
    // The load is only requested here. Update waits until the loaded name matches before it
    // enables stereo, and its enabled() check stops it from asking again while stereo stays on.
    void Awake() override { XRSettings::LoadDeviceByName("cardboard"); }
    void Update() override {
        if (XRSettings::loadedDeviceName() == "cardboard" && !XRSettings::enabled())
            XRSettings::SetEnabled(true);
    }
};

// Logs the camera's pitch and yaw in whole degrees whenever they change.
class XrVerbTestProbe : public Behaviour {
public:
    void LateUpdate() override {
        const Vector3 e = transform().localEulerAngles();
        // DeltaAngle from 0 gives the signed turn, so an Euler angle of 330 reads as -30 and the
        // scripts can expect the same numbers they pass to `look`.
        std::string seen = "camera " + std::to_string(std::lround(math::DeltaAngle(0, e.x))) + " " +
                           std::to_string(std::lround(math::DeltaAngle(0, e.y)));
        // Because last_ starts empty, the first frame is logged too. A pose held for many frames
        // gives one line, and coming back to it gives another, which is what the `expect count`
        // line relies on.
        if (seen != last_) Log::Info(seen);
        last_ = seen;
    }

private:
    std::string last_;
};

// Stands at the receiving end of the event triggers: each pointer event calls an operation here,
// and the log line it leaves is what the scripts check.
class XrVerbTestSpeaker : public Behaviour {
public:
    void Say(std::string text) { Log::Info(text); }
    void Ring() { Log::Info("bell rang"); }
};

REGISTER_TYPE(XrVerbTestViewer) {}
REGISTER_TYPE(XrVerbTestProbe) {}
REGISTER_TYPE(XrVerbTestSpeaker) {
    // The registered names are the ones the scene's calls use, and `gaze XrVerbTestSpeaker.Ring`
    // searches by them as well, so a rename has to reach the scene text and the scripts.
    type.Operation("Say", &XrVerbTestSpeaker::Say);
    type.Operation("Ring", &XrVerbTestSpeaker::Ring);
}

class XrVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(dir_ / "build/build.json", R"({"scenes": ["scenes/Room.json"]})");
        // Positions fix the expected angles. Ball lies one unit down and one ahead of the camera,
        // so facing it is pitch 45, yaw 0; Bell lies straight to the right, so pitch 0, yaw 90.
        WriteText(dir_ / "build/scenes/Room.json", R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"},
                {"type": "GazePointer"}, {"type": "XrVerbTestViewer"}, {"type": "XrVerbTestProbe"}]},
            {"name": "Speaker", "components": [{"type": "XrVerbTestSpeaker"}]},
            {"name": "Ball", "transform": {"position": [0, -1, 1]}, "components": [
                {"type": "SphereCollider", "fields": {"radius": 0.2}},
                {"type": "EventTrigger", "fields": {"entries": [
                    {"event": "PointerEnter", "calls": [{"target": "Speaker", "operation": "Say", "arg": "ball seen"}]},
                    {"event": "PointerExit", "calls": [{"target": "Speaker", "operation": "Say", "arg": "ball left"}]}]}}]},
            {"name": "Bell", "transform": {"position": [3, 0, 0]}, "components": [
                {"type": "BoxCollider"},
                {"type": "EventTrigger", "fields": {"entries": [
                    {"event": "PointerEnter", "calls": [{"target": "Speaker", "type": "XrVerbTestSpeaker",
                                                         "operation": "Ring"}]}]}}]}]})");
    }

    // Plays a script; returns the exit code and keeps the transcript.
    int Play(std::string_view script) {
        // The file name matters: failure messages cite it with the line number, as in
        // `t.session:1`. Each call overwrites both the script and the transcript.
        WriteText(dir_ / "t.session", script);
        std::ostringstream out, err;
        int code = player::RunCommandLine(
            {"play", (dir_ / "t.session").string(), "--assets", (dir_ / "build").string()}, out, err, "");
        transcript = out.str() + err.str();
        return code;
    }

    TempDir dir_;
    std::string transcript;
};

TEST_F(XrVerbs, LookTurnsTheHeadAtOnceOrEvenlyOverSeconds) {
    // A time with + counts from the line before, so the first check comes at 0.7 s, halfway
    // through the turn. One more frame would give 46.5, which rounds to 47, so the pair of checks
    // pins the exact frame. Without a duration, `look` has to show in the log at once.
    EXPECT_EQ(Play("0.1 expect field XRSettings.isDeviceActive true\n"
                   "0.2 look 0 90 1\n"
                   "+0.5 expect log \"camera 0 45\"\n" // 1.5 degrees a frame: 45 comes, then 47
                   "+0 expect no-log \"camera 0 47\"\n"
                   "+0.5 expect log \"camera 0 90\"\n"
                   "+0.1 look -30 -120\n"
                   "+0 expect log \"camera -30 -120\"\n"),
              player::kExitPassed)
        << transcript;
}

// The gaze starts at 0.2 s and holds for 1 s. At 1.1 s the pointer must still be on the ball, and
// by 1.3 s it must have left. "camera 0 0" is counted twice: the starting pose and the look back.
// The second gaze names an operation instead of an object and has to find Bell through the trigger
// that calls it.
TEST_F(XrVerbs, GazeLooksAtItsTargetHoldsThenLooksBackToTheHorizon) {
    EXPECT_EQ(Play("0.2 gaze Ball 1\n"
                   "+0 expect log \"camera 45 0\"\n"
                   "+0.1 expect log \"ball seen\"\n"
                   "+0.8 expect no-log \"ball left\"\n"
                   "+0.2 expect log \"ball left\"\n"
                   "+0 expect count \"camera 0 0\" 2\n"
                   "+0.1 gaze XrVerbTestSpeaker.Ring\n"
                   "+0.1 expect log \"bell rang\"\n"
                   "+0 expect log \"camera 0 90\"\n"),
              player::kExitPassed)
        << transcript;
}

// The gaze would end at 1.2 s, but `look` takes over at 0.7 s. The check waits until 1.7 s, well
// past that end; a surviving look back would have levelled the pitch and logged "camera 0 30".
TEST_F(XrVerbs, ALaterHeadCommandCancelsAGazesLookBack) {
    EXPECT_EQ(Play("0.2 gaze Ball 1\n"
                   "+0.5 look 20 30\n"
                   "+1 expect log \"camera 20 30\"\n"
                   "+0 expect no-log \"camera 0 30\"\n"),
              player::kExitPassed)
        << transcript;
}

TEST_F(XrVerbs, GazeFailsItsLineWhenThereIsNothingToGazeAt) {
    EXPECT_EQ(Play("0.1 gaze Nobody\n"), player::kExitFailed);
    EXPECT_NE(transcript.find("t.session:1: nothing to gaze at: no active object 'Nobody'"),
              std::string::npos)
        << transcript;
    // Speaker does have this component, but no trigger calls Shout. The message must report both
    // searches, the one by object name and the one by called operation.
    EXPECT_EQ(Play("0.1 gaze XrVerbTestSpeaker.Shout 2\n"), player::kExitFailed);
    EXPECT_NE(transcript.find("no active object 'XrVerbTestSpeaker.Shout' and no gaze target calls "
                              "XrVerbTestSpeaker.Shout"),
              std::string::npos)
        << transcript;
}

} // namespace
} // namespace engine::test
