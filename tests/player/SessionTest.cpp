#include "player/Session.h"

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Registry.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace player {
namespace {
namespace fs = std::filesystem;
using engine::test::ReadText;
using engine::test::WriteText;

// Logs what it sees of the devices, so a run's transcript shows when input arrived.
class Probe : public engine::Behaviour {
public:
    // Filled from "fields" in the scene file, then read back by an "expect field" line to show
    // that checks reach a live object.
    std::string label;

    // The draw puts the random seed into the transcript, where two runs can be compared.
    void Start() override { Say("random " + std::to_string(engine::Random::Range(0, 1000000))); }
    void Update() override {
        const std::string frame = std::to_string(engine::Time::frameCount());
        // Other keys leave no trace in the log. Within a frame the lines follow this order, not
        // the script's, with the pointer after the keys.
        for (std::string key : {"space", "a", "q"}) {
            if (engine::Input::GetKeyDown(key)) Say("key " + key + " down at frame " + frame);
            if (engine::Input::GetKeyUp(key)) Say("key " + key + " up at frame " + frame);
        }
        // Lets a script end the app from inside: "key q" is logged above first, then the quit is
        // asked for.
        if (engine::Input::GetKeyDown("q")) engine::Application::Quit();
        if (engine::Input::GetMouseButtonDown(0)) {
            // Scripts give the pointer as fractions, but it arrives here in pixels: the tests
            // expect 0.25 0.75 as 320,540, a quarter of 1280 and three quarters of 720.
            glm::vec2 at = engine::Input::mousePosition();
            Say("pointer down at " + engine::math::ToText(at.x) + "," + engine::math::ToText(at.y) +
                " at frame " + frame);
        }
        if (engine::Input::GetMouseButtonUp(0)) Say("pointer up at frame " + frame);
        const bool granted = engine::Permissions::IsGranted(engine::kCameraPermission);
        // Logs changes, plus the state at the first Update whatever it is. Without sawCamera_ a
        // camera denied from the start would equal the initial false and go unreported.
        if (!sawCamera_ || granted != cameraGranted_)
            Say(std::string("camera ") + (granted ? "granted" : "denied") + " at frame " + frame);
        sawCamera_ = true;
        cameraGranted_ = granted;
    }
    // Marks the end of the run in the transcript, and the tests use its frame number as the length
    // of the run.
    void OnDestroy() override { Say("gone after frame " + std::to_string(engine::Time::frameCount())); }

private:
    // The prefix is what ProbeLines looks for when it picks these lines out of a transcript.
    static void Say(const std::string& text) { engine::Log::Info("probe: " + text); }
    bool sawCamera_ = false;
    bool cameraGranted_ = false;
};

// The name given here, not the class name, is what the scene file's "type" and the field checks
// must use.
REGISTER_TYPE_NAMED(Probe, "PlayerTestProbe") {
    type.Field("label", &Probe::label);
}

// Static members can be checked as "PlayerTestState.level" with no object named in front, and a
// test can set them before a run because both share one process.
struct PlayerTestState {
    static int level;
    static bool flag;
};
int PlayerTestState::level = 0;
bool PlayerTestState::flag = false;

REGISTER_TYPE(PlayerTestState) {
    type.Field("level", &PlayerTestState::level);
    type.Field("flag", &PlayerTestState::flag);
}

// out receives the transcript with its check results, err the complaints about bad input.
struct Played {
    int code = -1;
    std::string out, err;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.ends_with(end);
}

class SessionRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The order sets the build indices. First has index 0 and is where a run begins when no
        // --start is given.
        WriteText(build() / "build.json",
                  R"({"scenes": ["scenes/First.json", "scenes/Second.json", "scenes/Probe.json"]})");
        // Child carries no "active" entry of its own, so a check that finds it inactive proves
        // that the parent's state counts.
        WriteText(build() / "scenes/First.json", R"({"objects": [
            {"name": "A"},
            {"name": "Hidden", "active": false},
            {"name": "Parent", "active": false, "children": [{"name": "Child"}]}]})");
        WriteText(build() / "scenes/Second.json", R"({"objects": [{"name": "B"}]})");
        WriteText(
            build() / "scenes/Probe.json",
            R"({"objects": [{"name": "Probe", "components": [{"type": "PlayerTestProbe", "fields": {"label": "hello"}}]}]})");
    }

    fs::path build() const { return dir_ / "build"; }
    std::string scriptPath() const { return (dir_ / "t.session").string(); }

    Played Play(std::string_view script, const std::vector<std::string>& flags = {}) {
        // The file is overwritten by each call, so a test may play several scripts in turn under
        // the same path.
        WriteText(scriptPath(), script);
        std::vector<std::string> args{"play", scriptPath(), "--assets", build().string()};
        // The test's flags come last so that they can override the --assets above, as the case
        // with a build folder that does not exist relies on.
        args.insert(args.end(), flags.begin(), flags.end());
        std::ostringstream out, err;
        Played played;
        played.code = RunCommandLine(args, out, err, "");
        played.out = out.str();
        played.err = err.str();
        return played;
    }

    // The probe's lines of a transcript, without their prefix and without the random draw.
    static std::vector<std::string> ProbeLines(const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        // The prefix tested below is 7 characters long, which is the number then cut off.
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("probe: ") && !line.starts_with("probe: random"))
                lines.push_back(line.substr(7));
        return lines;
    }

    // The framework makes a new fixture object for each test, so no script, build or data folder
    // is shared between tests.
    engine::test::TempDir dir_;
};

TEST_F(SessionRun, PassingChecksEndWithTheCountAndExitZero) {
    Played p = Play("0 expect scene First\n"
                    "0 expect loaded First\n"
                    "0 expect active A\n"
                    "0 expect inactive Hidden\n"
                    "+1 expect inactive Parent/Child\n");
    EXPECT_EQ(p.code, kExitPassed) << p.out << p.err;
    // Comparing the entire transcript also proves that nothing else is printed. The number after
    // "ok" is the script line, not a running count of checks, though here the two agree.
    EXPECT_EQ(p.out, "Scene 'First' loaded (build index 0)\n"
                     "EXPECT ok 1: active scene is 'First'\n"
                     "EXPECT ok 2: 'First' is loaded (loaded: First)\n"
                     "EXPECT ok 3: 'A' is active\n"
                     "EXPECT ok 4: 'Hidden' is inactive\n"
                     "EXPECT ok 5: 'Parent/Child' is inactive\n"
                     "5 passed, 0 failed\n");
    EXPECT_EQ(p.err, "");
}

TEST_F(SessionRun, FailedChecksDoNotStopTheRun) {
    Played p = Play("0 expect scene Second\n"
                    "0 expect active Nobody\n"
                    "0 expect active Hidden\n"
                    "+1 expect inactive A\n"
                    "1 expect loaded Second\n"
                    "2 expect active A\n");
    EXPECT_EQ(p.code, kExitFailed);
    // The text after the number tells what was found, not what was wanted: expecting Second
    // reports that the active scene is 'First'.
    for (const char* line :
         {"EXPECT FAILED 1: active scene is 'First'\n", "EXPECT FAILED 2: no object named 'Nobody'\n",
          "EXPECT FAILED 3: 'Hidden' is inactive\n", "EXPECT FAILED 4: 'A' is active\n",
          "EXPECT FAILED 5: 'Second' is not loaded (loaded: First)\n", "EXPECT ok 6: 'A' is active\n"})
        EXPECT_NE(p.out.find(line), std::string::npos) << line << " in\n" << p.out;
    // The check at 2 s still ran and passed after five failures.
    EXPECT_TRUE(EndsWith(p.out, "\n1 passed, 5 failed\n")) << p.out;
}

TEST_F(SessionRun, ScriptErrorStopsBeforeTheFirstFrame) {
    // The first line is valid and due at 0 s, yet it must not run either: the whole script is
    // parsed before anything starts.
    Played p = Play("0 expect scene Probe\n1 jump\n", {"--start", "Probe"});
    EXPECT_EQ(p.code, kExitBadInput);
    EXPECT_EQ(p.err, scriptPath() + ":2: unknown verb 'jump'\n");
    EXPECT_EQ(p.out, ""); // not even the probe's Start ran
}

TEST_F(SessionRun, BadSetupStopsBeforeTheFirstFrame) {
    struct Case {
        std::string script;
        std::vector<std::string> flags;
        std::string error;
    };
    const std::vector<Case> cases{
        {"# flags: --fps 0\n1 wait\n", {}, ":1: --fps"},
        {"# flags: --colour red\n1 wait\n",
         {},
         ":1: The following arguments were not expected: red --colour"},
        {"1 wait\n", {"--platform", "ios"}, "--platform"},
        {"1 wait\n", {"--start", "Nope"}, "--start: scene 'Nope' is not in the build (First, Second, Probe)"},
        {"1 wait\n", {"--assets", "/nonexistent/build"}, "/nonexistent/build/build.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Played p = Play(c.script + "2 expect scene First\n", c.flags);
        EXPECT_EQ(p.code, kExitBadInput);
        EXPECT_NE(p.err.find(c.error), std::string::npos) << p.err;
        EXPECT_EQ(p.out.find("EXPECT"), std::string::npos) << p.out;
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"play", (dir_ / "missing.session").string()}, out, err, build().string()),
              kExitBadInput);
    EXPECT_EQ(err.str(), (dir_ / "missing.session").string() + ": no such file\n");
}

// `--camera` that names no permission names a camera to track pages in: one that cannot be opened
// is one line, and the run goes on (with the page keys).
TEST_F(SessionRun, ACameraThatCannotBeOpenedIsOneLineAndThePlayGoesOn) {
    Played p = Play("1 wait\n2 expect scene First\n", {"--camera", "maybe"});
    EXPECT_EQ(p.code, kExitPassed) << p.out << p.err;
    EXPECT_NE(p.out.find("camera: maybe does not exist; the pages go on by keys\n"), std::string::npos)
        << p.out;
    EXPECT_EQ(p.out.find("camera:"), p.out.rfind("camera:")) << p.out;
    EXPECT_NE(p.out.find("EXPECT ok"), std::string::npos) << p.out;
}

// A refused build file says why, rather than an empty line.
TEST_F(SessionRun, ABuildFileThatLeadsOutOfItsFolderSaysSo) {
    WriteText(dir_ / "elsewhere/build.json", R"({"scenes": ["scenes/First.json"]})");
    fs::remove(build() / "build.json");
    fs::create_symlink(dir_ / "elsewhere/build.json", build() / "build.json");
    Played p = Play("1 wait\n");
    EXPECT_EQ(p.code, kExitBadInput);
    EXPECT_EQ(p.err, "build.json: " + (build() / "build.json").string() +
                         " leads out of the asset folder (through a link)\n");
}

TEST_F(SessionRun, FlagsLineAppliesAndTheCommandLineWins) {
    const std::string script = "# flags: --start Second --fps 10\n0 expect scene Second\n";
    Played fromScript = Play(script);
    EXPECT_EQ(fromScript.code, kExitPassed) << fromScript.out << fromScript.err;
    // The script still expects Second, so its failure is the proof that --start First won.
    Played overridden = Play(script, {"--start", "First"});
    EXPECT_EQ(overridden.code, kExitFailed);
    EXPECT_NE(overridden.out.find("EXPECT FAILED 2: active scene is 'First'"), std::string::npos)
        << overridden.out;
}

TEST_F(SessionRun, FlagsLineMayNotWriteFiles) {
    // A shared or recorded script is played as it is: its flags line must not choose where the
    // player writes. The same flags on the command line are the user's own.
    const fs::path target = dir_ / "victim";
    for (const std::string flag : {"--log", "--wav", "--frames", "--data-dir"}) {
        SCOPED_TRACE(flag);
        for (const std::string& words : {flag + " " + target.string(), flag + "=" + target.string()}) {
            Played p = Play("# flags: --fps 10 " + words + "\n0.1 expect scene First\n");
            EXPECT_EQ(p.code, kExitBadInput);
            EXPECT_EQ(p.err, scriptPath() + ":1: " + flag +
                                 " writes files and may only be given on the command line, not on a "
                                 "script's flags line\n");
            EXPECT_EQ(p.out, "");
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
    }
    Played p = Play("0.1 expect scene First\n", {"--log", target.string()});
    EXPECT_EQ(p.code, kExitPassed) << p.err;
    EXPECT_EQ(ReadText(target), p.out);
}

TEST_F(SessionRun, KeysAndTapsGoDownInTheirFrameAndUpInTheNext) {
    // At 10 fps frame N is at N/10 s; a line acts in the first frame at or past its time.
    Played p = Play("0.5 key space\n"
                    "0.5 tap 0.25 0.75\n"
                    "0.55 key a\n"
                    "1 hold 0.35\n",
                    {"--fps", "10", "--start", "Probe"});
    EXPECT_EQ(p.code, kExitPassed) << p.out << p.err;
    // In frame 6 the release of space comes before the press of a because Probe asks about space
    // first.
    EXPECT_EQ(ProbeLines(p.out), (std::vector<std::string>{
                                     "camera granted at frame 1",
                                     "key space down at frame 5",
                                     "pointer down at 320,540 at frame 5",
                                     "key space up at frame 6",
                                     "key a down at frame 6",
                                     "pointer up at frame 6",
                                     "key a up at frame 7",
                                     "pointer down at 640,360 at frame 10",
                                     // the run goes on until the hold lets go
                                     "pointer up at frame 14",
                                     "gone after frame 14",
                                 }));
}

TEST_F(SessionRun, LogChecksSeeTheLogSoFar) {
    // Checks run after the frame's updates: the key pressed at 0.5 s is already logged when the
    // check at 0.5 s looks. "key a" then matches one line, the press, and from frame 6 on a
    // second, the release.
    Played p = Play("0.4 expect no-log \"key a down\"\n"
                    "0.5 key a\n"
                    "0.5 expect log \"key a down at frame 5\"\n"
                    "0.5 expect count \"key a\" 1\n"
                    "1 expect count \"key a\" 2\n"
                    "1 expect count \"key a\" 3\n"
                    "1 expect no-log \"key a\"\n",
                    {"--fps", "10", "--start", "Probe"});
    EXPECT_EQ(p.code, kExitFailed);
    for (const char* line : {
             "EXPECT ok 1: no log line contains \"key a down\"\n",
             "EXPECT ok 3: logged \"probe: key a down at frame 5\"\n",
             "EXPECT ok 4: 1 log line contains \"key a\"\n",
             "EXPECT ok 5: 2 log lines contain \"key a\"\n",
             "EXPECT FAILED 6: 2 log lines contain \"key a\"\n",
             "EXPECT FAILED 7: logged \"probe: key a down at frame 5\"\n",
         })
        EXPECT_NE(p.out.find(line), std::string::npos) << line << " in\n" << p.out;
    EXPECT_TRUE(EndsWith(p.out, "\n4 passed, 2 failed\n")) << p.out;
}

TEST_F(SessionRun, RunEndsAfterTheLastLineOrUntil) {
    struct Case {
        std::string script;
        std::vector<std::string> flags;
        std::string last;
    };
    // --until can lengthen a run but not shorten it: with 0.5 the run still goes on to its last
    // line at 1 s, frame 10. An empty script plays one frame, or up to --until when that is given.
    const std::vector<Case> cases{
        {"1 wait\n", {}, "gone after frame 10"},
        {"1 wait\n", {"--until", "2"}, "gone after frame 20"},
        {"1 wait\n", {"--until", "0.5"}, "gone after frame 10"},
        {"", {}, "gone after frame 1"},
        {"", {"--until", "0.3"}, "gone after frame 3"},
    };
    for (const auto& c : cases) {
        // Index 1 is the value after --until, read only when the case has flags.
        SCOPED_TRACE(c.script + " " + (c.flags.empty() ? "" : c.flags[1]));
        std::vector<std::string> flags{"--fps", "10", "--start", "Probe"};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        Played p = Play(c.script, flags);
        EXPECT_EQ(p.code, kExitPassed);
        auto lines = ProbeLines(p.out);
        // back() on an empty vector is undefined, so the test has to stop here if the probe logged
        // nothing.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_TRUE(EndsWith(p.out, "0 passed, 0 failed\n"));
    }
}

TEST_F(SessionRun, SameSeedSameLog) {
    const std::string script = "0.2 key a\n0.3 tap\n0.5 expect log random\n";
    Played first = Play(script, {"--start", "Probe", "--seed", "7"});
    Played again = Play(script, {"--start", "Probe", "--seed", "7"});
    Played other = Play(script, {"--start", "Probe", "--seed", "8"});
    EXPECT_EQ(first.code, kExitPassed);
    // Makes sure the draw is in the transcript, since otherwise two equal outputs would say
    // nothing about the seed.
    EXPECT_NE(first.out.find("probe: random "), std::string::npos);
    // Equality covers all of the output, so nothing that differs between runs, such as the time of
    // day, may be printed.
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
}

TEST_F(SessionRun, PermissionLinesAnswerTheDevice) {
    // --camera sets the answer before the first frame, and each line changes it in time for the
    // Update of its own frame: 0.5 s is frame 5 and 1 s is frame 10.
    Played p = Play("0.5 permission camera grant\n1 permission camera deny\n",
                    {"--fps", "10", "--start", "Probe", "--camera", "denied"});
    EXPECT_EQ(p.code, kExitPassed);
    EXPECT_EQ(ProbeLines(p.out), (std::vector<std::string>{
                                     "camera denied at frame 1",
                                     "camera granted at frame 5",
                                     "camera denied at frame 10",
                                     "gone after frame 10",
                                 }));
}

// Saves a preference when it starts, as the app saves progress.
class PrefSaver : public engine::Behaviour {
public:
    void Start() override {
        engine::Preferences::Current().SetInt("level", 5);
        engine::Preferences::Current().Save();
    }
};
REGISTER_TYPE_NAMED(PrefSaver, "PlayerTestPrefSaver") {}

// A save that never reached the disk (here every rename fails, as in a folder that cannot be
// written) fails the check, though the app's memory holds the value.
TEST_F(SessionRun, PreferenceChecksLookAtWhatIsOnDisk) {
    WriteText(build() / "build.json", R"({"scenes": ["scenes/Saver.json"]})");
    WriteText(build() / "scenes/Saver.json",
              R"({"objects": [{"name": "Saver", "components": [{"type": "PlayerTestPrefSaver"}]}]})");
    const std::string script = "0.1 expect pref level 5\n";
    Played saved = Play(script);
    EXPECT_EQ(saved.code, kExitPassed) << saved.out;
    EXPECT_NE(saved.out.find("EXPECT ok 1: preference 'level' is \"5\"\n"), std::string::npos) << saved.out;

    engine::FileCalls failing = engine::FileCalls::System();
    failing.rename = [](const char*, const char*) { return errno = EACCES, -1; };
    Played lost;
    {
        engine::ScopedFileCalls scoped(failing);
        lost = Play(script);
    }
    EXPECT_EQ(lost.code, kExitFailed);
    EXPECT_NE(lost.out.find("EXPECT FAILED 1: preference 'level' is \"5\", but nothing in "),
              std::string::npos)
        << lost.out;
}

TEST_F(SessionRun, PreferenceAndFieldChecks) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    engine::Preferences prefs = engine::Preferences::Open(data / engine::Preferences::kFileName);
    prefs.SetFloat("volume", 0.5f);
    prefs.SetString("name", "Ada Lovelace");
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
    PlayerTestState::level = 7;

    Played p = Play("0 expect pref volume 0.5\n"
                    "0 expect pref name \"Ada Lovelace\"\n"
                    "0 expect pref level 3\n"
                    "0 expect pref level 4\n"
                    "0 expect pref missing x\n"
                    "0 expect field PlayerTestState.level 7\n"
                    "0 expect field PlayerTestState.flag false\n"
                    "0 expect field PlayerTestState.nope 1\n"
                    "0 expect field Probe:PlayerTestProbe.label hello\n"
                    "0 expect near PlayerTestState.level 7.4 0.5\n"
                    "0 expect near PlayerTestState.level 7.6 0.5\n"
                    "0 expect near PlayerTestState.flag 0 1\n",
                    {"--start", "Probe", "--data-dir", data.string()});
    for (const char* line : {
             "EXPECT ok 1: preference 'volume' is \"0.5\"\n",
             "EXPECT ok 2: preference 'name' is \"Ada Lovelace\"\n",
             "EXPECT ok 3: preference 'level' is \"3\"\n", "EXPECT FAILED 4: preference 'level' is \"3\"\n",
             "EXPECT FAILED 5: no preference 'missing'\n", "EXPECT ok 6: PlayerTestState.level is \"7\"\n",
             "EXPECT ok 7: PlayerTestState.flag is \"false\"\n",
             "EXPECT FAILED 8: PlayerTestState.nope: PlayerTestState has no field 'nope'\n",
             "EXPECT ok 9: Probe:PlayerTestProbe.label is \"hello\"\n",
             "EXPECT ok 10: PlayerTestState.level is \"7\"\n",
             "EXPECT FAILED 11: PlayerTestState.level is \"7\"\n",
             "EXPECT FAILED 12: PlayerTestState.flag is \"false\"\n", // not a number
         })
        EXPECT_NE(p.out.find(line), std::string::npos) << line << " in\n" << p.out;
    EXPECT_EQ(p.code, kExitFailed);
    // A given data folder is kept.
    EXPECT_TRUE(fs::exists(data / engine::Preferences::kFileName));
}

TEST_F(SessionRun, Vr360SetsTheClassLevelFlagBeforeTheStartScene) {
    // The check is due at time 0, so the flag has to be in place by the first frame.
    const std::string script = "0 expect field GameData.VR360mode true\n";
    EXPECT_EQ(Play(script, {"--vr360"}).code, kExitPassed);
    // Played second on purpose: it must see false although the run before set the flag to true in
    // the same process.
    Played without = Play(script);
    EXPECT_NE(without.out.find("EXPECT FAILED 1: GameData.VR360mode is \"false\""), std::string::npos)
        << without.out;
}

TEST(SessionClassField, LoadsThroughTheRegistry) {
    // Starts from false so that the true found below can only come from SetClassField, which
    // returns an empty string on success and a message otherwise.
    PlayerTestState::flag = false;
    EXPECT_EQ(SetClassField("PlayerTestState", "flag", true), "");
    EXPECT_TRUE(PlayerTestState::flag);
    EXPECT_EQ(SetClassField("NoSuchType", "flag", true), "no type 'NoSuchType' is registered");
    // label is registered, but it belongs to an object, so it cannot be set without one.
    EXPECT_EQ(SetClassField("PlayerTestProbe", "label", true),
              "PlayerTestProbe has no class-level field 'label'");
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // wording of the type mismatch open.
    EXPECT_EQ(SetClassField("PlayerTestState", "level", true).rfind("PlayerTestState.level: ", 0), 0u);
}

TEST_F(SessionRun, QuittingBeforeTheLastLineFailsTheRun) {
    // The press at 0.5 s quits the app in frame 5, with the line due at 2 s still waiting. The run
    // fails although no check did, so the exit code cannot be worked out from the two counts
    // alone.
    Played early = Play("0.5 key q\n2 expect active Probe\n", {"--fps", "10", "--start", "Probe"});
    EXPECT_EQ(early.code, kExitFailed);
    EXPECT_NE(early.out.find(scriptPath() + ": the app quit at 0.5 s (frame 5), before line 2\n"),
              std::string::npos)
        << early.out;
    EXPECT_TRUE(EndsWith(early.out, "\n0 passed, 0 failed\n")) << early.out;

    // The same quit with no line left to reach is a normal end.
    Played atTheEnd = Play("0.5 key q\n", {"--fps", "10", "--start", "Probe"});
    EXPECT_EQ(atTheEnd.code, kExitPassed) << atTheEnd.out;
}

TEST_F(SessionRun, LogFileAndFrames) {
    const fs::path frames = dir_ / "frames";
    const fs::path log = dir_ / "run.log";
    Played p = Play("0 expect active A\n0.5 key space\n0.5 key a\n",
                    {"--fps", "10", "--log", log.string(), "--frames", frames.string()});
    EXPECT_EQ(p.code, kExitPassed) << p.out << p.err;
    // The log file must match standard output byte for byte, check results and final count
    // included.
    EXPECT_EQ(ReadText(log), p.out);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(frames)) {
        names.insert(entry.path().filename().string());
        // These are the first four bytes of the PNG signature. The hex escape ends before the P,
        // which is not a hex digit.
        EXPECT_EQ(ReadText(entry.path()).substr(0, 4), "\x89PNG");
    }
    EXPECT_EQ(names, (std::set<std::string>{"frame-000001-line-1.png", "frame-000005-line-2.png"}));
}

// Verbs come from a table: a verb without a handler parses and fails the run where it is reached;
// installing the handler makes the same script pass.
TEST_F(SessionRun, VerbsWithoutHandlersEndTheRunAtTheirLine) {
    VerbTable table;
    // Brings in the "expect" checks the scripts below use, while the other verbs are declared by
    // hand.
    AddChecks(table);
    std::string error;
    ASSERT_TRUE(table.Add(
        "note", "TEXT", VerbPhase::Input,
        [](Session& s, const ScriptLine& l) {
            engine::Log::Info("note " + l.args[0] + " at " + std::to_string(s.frame()));
        },
        error));
    // Declared with no handler, one verb for each phase, so that both ways of reaching a missing
    // handler are covered.
    ASSERT_TRUE(table.Add("later", "", VerbPhase::Input, {}, error));
    ASSERT_TRUE(table.Add("later check", "X", VerbPhase::Check, {}, error));

    // Does what the command line would, but with this table. The table is captured by reference
    // and the text parsed anew on each call, so a handler installed later takes effect in the next
    // run.
    auto run = [&](std::string_view text) {
        auto script = ParseScript(text, "v.session", error, table);
        EXPECT_TRUE(script) << error;
        Options options;
        options.assets = build().string();
        options.fps = 10;
        std::ostringstream out, err;
        Session session(options, *script, out, err);
        Played played;
        played.code = session.Run();
        played.out = out.str();
        return played;
    };

    const std::string script =
        "0.2 note one\n0.2 expect log \"note one at 2\"\n0.5 later\n1 expect active A\n";
    Played missing = run(script);
    EXPECT_EQ(missing.code, kExitFailed);
    EXPECT_NE(missing.out.find("EXPECT ok 2: "), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("v.session:3: not available: later\n"), std::string::npos) << missing.out;
    EXPECT_EQ(missing.out.find("EXPECT ok 4"), std::string::npos) << missing.out;
    EXPECT_TRUE(EndsWith(missing.out, "\n1 passed, 1 failed\n")) << missing.out;

    Played check = run("0.5 later check x\n1 expect active A\n");
    EXPECT_NE(check.out.find("v.session:1: not available: later check\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.code, kExitFailed);

    // Report books the result under the line's number, so a handler can pass or fail a line even
    // when its verb is an input.
    ASSERT_TRUE(
        table.SetHandler("later", [](Session& s, const ScriptLine& l) { s.Report(l, true, "installed"); }));
    Played installed = run(script);
    EXPECT_EQ(installed.code, kExitPassed) << installed.out;
    EXPECT_NE(installed.out.find("EXPECT ok 3: installed\n"), std::string::npos) << installed.out;
    EXPECT_TRUE(EndsWith(installed.out, "\n3 passed, 0 failed\n")) << installed.out;
}

} // namespace
} // namespace player
