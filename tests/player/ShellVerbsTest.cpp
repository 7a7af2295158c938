// The session format's names for scenes and bindings: `--start` by catalogue value, and
// "Type.Operation(ARG)" choosing one binding among several of one operation.

#include "player/BindingQuery.h"
#include "player/StartScene.h"

#include "app/core/SceneName.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace player {
namespace {

// Checks how text typed by a user is resolved to things the engine knows: a start scene to its
// build index, a query to one binding, and a session's `expect` lines to live objects and animator
// parameters. The first three tests call the lookup functions directly, while the last writes a
// small build into a temporary folder and runs a whole session through the command line. Refusals
// are tested as closely as matches, several by their exact wording.
TEST(StartScene, BuildNamesAndCatalogueValues) {
    engine::World world;
    auto& scenes = engine::SceneManager::Get();
    scenes.SetBuildList({"scenes/Startup.json", "scenes/LetsGetCruising.json", "scenes/Fetch.json"});
    struct Case {
        const char* name;
        int index;
        const char* error;
    };
    // The index is the position in the build list above, so Fetch is 2, and -1 means refused. A
    // name is accepted bare, as a path or as a catalogue value. "None" is itself a catalogue value
    // and gets the catalogue's message, while "Nowhere" is not, so it is reported as a plain scene
    // name.
    const Case cases[] = {
        {"Fetch", 2, ""},
        {"scenes/Fetch.json", 2, ""},
        {"ZV4_SailAway", 2, ""},
        {"ZV4_Booklet_AllAboard", 1, ""}, // two values share one file
        {"ZV4_LetsGetCruising", 1, ""},
        {"ZV4_DJ", -1, "--start: catalogue scene ZV4_DJ is the scene 'DJBook', which is not in the build"},
        {"ZV4_Cover", -1, "--start: catalogue scene ZV4_Cover names no scene file"},
        {"None", -1, "--start: catalogue scene None names no scene file"},
        {"Nowhere", -1, "--start: scene 'Nowhere' is not in the build (Startup, LetsGetCruising, Fetch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for every case, so a message from one refusal cannot be mistaken for the next
        // one's.
        std::string error;
        EXPECT_EQ(FindStartScene(scenes, c.name, error), c.index);
        // Only the start of the message is compared, so text may follow it. For a case that
        // expects "" this compares two empty strings and holds whatever the error is, which is why
        // success needs the check below.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        if (c.index >= 0) {
            EXPECT_EQ(error, "");
        }
    }
}

// The argument is optional text with three outcomes: absent without parentheses, present but empty
// for "()", and "3" for "(3)". It stays a string here, since its meaning depends on the type the
// binding holds. A name without a dot or an unclosed parenthesis gives no query at all.
TEST(BindingQueries, ParseNameAndArgument) {
    auto plain = ParseBindingQuery("UIUX.StartGazeReticle");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "UIUX.StartGazeReticle");
    EXPECT_FALSE(plain->arg);
    auto withArg = ParseBindingQuery("WorldSpace_UIManager.OnAction_SceneSelect(3)");
    ASSERT_TRUE(withArg);
    EXPECT_EQ(withArg->name, "WorldSpace_UIManager.OnAction_SceneSelect");
    EXPECT_EQ(withArg->arg, "3");
    EXPECT_EQ(ParseBindingQuery("GameData.LoadSceneWithLoadingBar()")->arg, "");
    EXPECT_FALSE(ParseBindingQuery("NoDot"));
    EXPECT_FALSE(ParseBindingQuery("Type.Op(3"));
}

// A query without an argument matches on type and operation alone; with one, the text must also
// agree with the stored value, read according to that value's type.
TEST(BindingQueries, TheArgumentPicksOneBinding) {
    engine::World world;
    engine::SceneObject* target = engine::SceneObject::Create("Target");
    auto binding = [&](const char* type, const char* op, engine::Argument arg) {
        engine::Binding b;
        b.target = engine::Ref<engine::SceneObject>(target);
        b.type = type;
        b.operation = op;
        b.argument = std::move(arg);
        return b;
    };
    // The enum is stored as a plain int, so the binding itself no longer knows the name ZV4_DJ;
    // the query's side has to turn that name into 106 to match.
    const std::vector<engine::Binding> toDJ{
        binding("GameData", "LoadSceneWithLoadingBar", static_cast<int>(SceneName::ZV4_DJ))};
    // Same type and operation twice, so only the argument can tell them apart: 2 finds the second,
    // 1 finds neither.
    const std::vector<engine::Binding> throws{binding("Thrower", "Throw", 0), binding("Thrower", "Throw", 2)};
    const std::vector<engine::Binding> flags{binding("Flag", "Set", true),
                                             binding("Mood", "Say", std::string("hi")),
                                             binding("Speed", "Scale", 0.575f)};

    // Takes well-formed queries only, because the parse result is dereferenced without a test.
    auto calls = [](const std::vector<engine::Binding>& list, const char* text) {
        return CallsBinding(list, *ParseBindingQuery(text));
    };
    EXPECT_TRUE(calls(toDJ, "GameData.LoadSceneWithLoadingBar"));
    EXPECT_TRUE(calls(toDJ, "GameData.LoadSceneWithLoadingBar(ZV4_DJ)")) << "an enum by its value's name";
    EXPECT_TRUE(calls(toDJ, "GameData.LoadSceneWithLoadingBar(106)")) << "or by its number";
    EXPECT_FALSE(calls(toDJ, "GameData.LoadSceneWithLoadingBar(ZV4_FireWorks)"));
    EXPECT_TRUE(calls(throws, "Thrower.Throw(2)"));
    EXPECT_FALSE(calls(throws, "Thrower.Throw(1)"));
    EXPECT_TRUE(calls(flags, "Flag.Set(true)"));
    EXPECT_FALSE(calls(flags, "Flag.Set(false)"));
    EXPECT_TRUE(calls(flags, "Mood.Say(hi)"));
    // 0.575f is not exactly the double 0.575, so a match needs the comparison to allow for float
    // precision.
    EXPECT_TRUE(calls(flags, "Speed.Scale(0.575)"));
    // Text that is no number is simply a mismatch for a float argument, not an error.
    EXPECT_FALSE(calls(flags, "Speed.Scale(hi)"));
}

} // namespace
} // namespace player

#include "player/Session.h"

#include "tests/engine/platform/PlatformTestSupport.h"

#include <sstream>

namespace player {
namespace {

// Runs a session whose last three expectations are meant to fail, so that both the passing and the
// failing wording can be read from one transcript.
TEST(ObjectChecks, CountLiveObjectsAndReadAnimatorParameters) {
    engine::test::TempDir dir;
    engine::test::WriteText(dir / "build/build.json", R"({"scenes": ["scenes/Stage.json"]})");
    // One Rock destroys itself after 0.5 s and the other sits under an inactive parent, so the
    // count goes from 2 at second 0 to 1 at second 1. No object is named Animator or
    // SelfDestructor; those are counted by component type.
    engine::test::WriteText(dir / "build/scenes/Stage.json", R"({"objects": [
        {"name": "Hero", "components": [{"type": "Animator", "fields": {"controller": "Hero"}}]},
        {"name": "Rock", "components": [{"type": "SelfDestructor", "fields": {"SelfDestructionTime": 0.5}}]},
        {"name": "Pile", "active": false, "children": [{"name": "Rock"}]},
        {"name": "Plain"}]})");
    // The script never sets a parameter, so the values read at second 1 are these defaults. The
    // trigger has none and reads as false.
    engine::test::WriteText(dir / "build/animators/Hero.json", R"({
        "parameters": [{"name": "isWalking", "type": "bool", "default": true},
                       {"name": "Speed", "type": "float", "default": 0.575},
                       {"name": "Lives", "type": "int", "default": 3},
                       {"name": "Throw", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    engine::test::WriteText(dir / "t.session", "0 expect objects Rock 2\n" // an inactive one counts
                                               "0 expect objects Animator 1\n"
                                               "0 expect objects SelfDestructor 1\n"
                                               "0 expect objects Nothing 0\n"
                                               "1 expect objects Rock 1\n" // the destructor's is gone
                                               "1 expect objects SelfDestructor 0\n"
                                               "1 expect param Hero isWalking true\n"
                                               "1 expect param Hero Speed 0.575\n"
                                               "1 expect param Hero Lives 3\n"
                                               "1 expect param Hero Throw false\n"
                                               "1 expect param Hero Lives 4\n"
                                               "1 expect param Hero Mood happy\n"
                                               "1 expect param Plain Lives 3\n");
    std::ostringstream out, err;
    const int code = RunCommandLine(
        {"play", (dir / "t.session").string(), "--assets", (dir / "build").string()}, out, err, "");
    // A failed expectation does not stop the run: 11, 12 and 13 are all reported, and the exit
    // code then tells of the failure.
    EXPECT_EQ(code, kExitFailed);
    // Failed expectations belong to the transcript, so the error stream stays empty even in a
    // failing run.
    EXPECT_EQ(err.str(), "");
    const std::string transcript = out.str();
    // Each line is searched for on its own, so their order is not checked. The number in a line is
    // the expectation's place in the script: Speed is the eighth.
    for (const char* line : {"EXPECT ok 1: 2 live objects named 'Rock'\n",
                             "EXPECT ok 2: 1 live object named 'Animator' or carrying a Animator\n",
                             "EXPECT ok 5: 1 live object named 'Rock'\n",
                             "EXPECT ok 7: parameter 'isWalking' of 'Hero' is \"true\"\n",
                             "EXPECT ok 8: parameter 'Speed' of 'Hero' is \"0.575\"\n",
                             "EXPECT ok 10: parameter 'Throw' of 'Hero' is \"false\"\n",
                             "EXPECT FAILED 11: parameter 'Lives' of 'Hero' is \"3\"\n",
                             "EXPECT FAILED 12: the animator on 'Hero' has no parameter 'Mood'\n",
                             "EXPECT FAILED 13: 'Plain' has no animator\n", "10 passed, 3 failed\n"})
        EXPECT_NE(transcript.find(line), std::string::npos) << line << transcript;
}

} // namespace
} // namespace player
