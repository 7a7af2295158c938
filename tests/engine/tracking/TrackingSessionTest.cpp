// The session verbs that feed the tracker: `page show|hide TARGET` and `arcamera X Y Z`, played
// on a small build whose scene holds one image target.

#include "player/Session.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/tracking/TrackerRuntime.h"
#include "tests/engine/tracking/TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace engine::test {
namespace {
namespace fs = std::filesystem;

// Starts the tracker when its scene wakes, as an AR scene's director does.
class StartsTracker final : public Behaviour {
public:
    void Awake() override { TrackerRuntime::Start(); }
};

// Logs the reports of the image target on its object, and where the camera is when one comes.
class LogsTarget final : public Behaviour {
public:
    void Start() override {
        auto* target = GetComponent<ImageTargetBehaviour>();
        // The lambda keeps target as a raw pointer and GetComponent's result is used unchecked, so
        // the scene entry must put an ImageTargetBehaviour on the same object as this logger.
        target->RegisterStatusHandler(*this, [target](TargetStatus previous, TargetStatus current) {
            Log::Info("target " + target->targetName + ": " + EnumName(previous) + " -> " +
                      EnumName(current));
        });
    }
    void Update() override {
        // The camera is looked up by name each frame, so a scene without an ARCamera simply logs
        // nothing. Only a changed position is logged, which keeps a resting camera from filling
        // the log.
        if (SceneObject* camera = SceneObject::Find("ARCamera"))
            if (camera->transform().position() != lastCamera_) {
                lastCamera_ = camera->transform().position();
                Log::Info("camera at " + FieldTraits<glm::vec3>::Text(lastCamera_));
            }
    }

private:
    // Starts at the origin, so a camera that has stayed at (0, 0, 0) since the start is not
    // reported.
    glm::vec3 lastCamera_{0.0f};
};

// The quoted names are what the scene JSON in SetUp gives as component types; the two must be
// changed together.
REGISTER_TYPE_NAMED(StartsTracker, "TrackingTestStartsTracker") {}
REGISTER_TYPE_NAMED(LogsTarget, "TrackingTestLogsTarget") {}

// Writes a complete small build into a temporary folder for each test and plays session scripts on
// it through the same command-line entry a user would call.
class TrackingSession : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(build() / "build.json", R"({"scenes": ["scenes/Book.json"]})");
        // Cover stands at z = 2. The camera position expected later depends on it: arcamera 0 0.5
        // -0.25 gives z = 2 - 0.25 = 1.75.
        WriteText(build() / "scenes/Book.json", R"({"objects": [
            {"name": "Director", "components": [{"type": "TrackingTestStartsTracker"}]},
            {"name": "ARCamera"},
            {"name": "Cover", "transform": {"position": [0, 0, 2]}, "components": [
                {"type": "ImageTargetBehaviour", "fields": {"targetName": "ZV4_Cover"}},
                {"type": "TrackingTestLogsTarget"}]}]})");
        // The dataset is copied rather than read in place, so a test can delete it from this build
        // without touching the real assets.
        CopyBuildDataset(build() / "StreamingAssets" / kTrackerDatasetFolder);
    }

    fs::path build() const { return dir_ / "build"; }
    std::string scriptPath() const { return (dir_ / "t.session").string(); }

    // Writes the script, plays it to its end and returns the exit code. Output and error text are
    // joined in out, so a test can search for the summary and for failure lines in one string.
    int Play(std::string_view script, std::string& out) {
        WriteText(scriptPath(), script);
        std::ostringstream o, e;
        const int code =
            player::RunCommandLine({"play", scriptPath(), "--assets", build().string()}, o, e, "");
        out = o.str() + e.str();
        return code;
    }

    TempDir dir_;
};

TEST_F(TrackingSession, PagesShownAndHiddenAreTrackedAndLost) {
    std::string out;
    // A plus sign counts the time from the line before. The second hide of a page already hidden
    // must change nothing, which the count of exactly 1 checks, and the last line checks that the
    // tracker logged no complaint.
    const int code = Play("0 page show ZV4_Cover\n"
                          "0.05 expect field Cover:ImageTargetBehaviour.status Tracked\n"
                          "+0 expect log \"target ZV4_Cover: NoPose -> Tracked\"\n"
                          "+0 arcamera 0 0.5 -0.25\n"
                          "+0.05 expect log \"camera at (0, 0.5, 1.75)\"\n"
                          "+0 page hide ZV4_Cover\n"
                          "+0 page hide ZV4_Cover\n"
                          "+0.05 expect field Cover:ImageTargetBehaviour.status NoPose\n"
                          "+0 expect count \"target ZV4_Cover: Tracked -> NoPose\" 1\n"
                          "+0 expect no-log \"tracker:\"\n",
                          out);
    EXPECT_EQ(code, player::kExitPassed) << out;
    // The script holds six expect lines, so this also proves that none of them was skipped.
    EXPECT_NE(out.find("6 passed, 0 failed"), std::string::npos) << out;
}

TEST_F(TrackingSession, AnUnknownPageFailsTheRunAtItsLine) {
    for (const char* verb : {"show", "hide"}) {
        SCOPED_TRACE(verb);
        std::string out;
        const int code = Play(std::string("0 page show ZV4_Cover\n"
                                          "0.1 page ") +
                                  verb + " ZV4_Cvoer\n" + "0.2 expect log \"never reached\"\n",
                              out);
        EXPECT_EQ(code, player::kExitFailed) << out;
        // The match stops after the second known name, so the dataset may hold further targets
        // without breaking the test.
        EXPECT_NE(out.find(scriptPath() + ":2: page: no image target 'ZV4_Cvoer' in the build's datasets "
                                          "(ZV4_Cover, ZV4_Ship,"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("never reached"), std::string::npos) << out;
    }
}

TEST_F(TrackingSession, WithoutADatasetEveryPageIsUnknownAndTheReasonIsGiven) {
    // SetUp has already copied the dataset, so it has to be removed here, before Play starts the
    // run. The message then gives a reason in place of the list of known names.
    fs::remove_all(build() / "StreamingAssets");
    std::string out;
    EXPECT_EQ(Play("0 page show ZV4_Cover\n", out), player::kExitFailed);
    EXPECT_NE(out.find(":1: page: no image target 'ZV4_Cover' in the build's datasets; no dataset: "),
              std::string::npos)
        << out;
}

} // namespace
} // namespace engine::test
