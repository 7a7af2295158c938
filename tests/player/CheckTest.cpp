// `storybook check`: the app's build passes; a broken build gets one line per problem, naming
// its file and place, and a failing exit code.

#include "engine/core/Component.h"
#include "engine/scene/Registry.h"
#include "player/Session.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace player {
namespace {
namespace fs = std::filesystem;

TEST(CheckCommand, TheAppsBuildPasses) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"check"}, out, err, STORYBOOK_ASSETS), 0) << out.str() << err.str();
    EXPECT_EQ(out.str().rfind("check: 0 problems in ", 0), 0) << out.str();
}

TEST(CheckCommand, EachProblemIsOneLineWithItsPlace) {
    engine::test::TempDir dir;
    const fs::path build = dir / "build";
    for (const char* sub : {"scenes", "templates", "clips", "animators", "animations"})
        fs::create_directories(build / sub);
    std::ofstream(build / "build.json") << R"({"scenes": ["scenes/Start.json", "scenes/Lonely.json"]})";
    std::ofstream(build / "scenes" / "Start.json") << R"({"objects": [
        {"name": "Hero", "components": [{"type": "Animator", "fields": {"controller": "Hero"}}]},
        {"name": "Button", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Hero", "type": "Animator", "operation": "SetTrigger", "arg": "Jump"},
            {"target": "Hero", "type": "Animator", "operation": "SetTrigger", "arg": "Fly"},
            {"target": "Hero", "type": "Animator", "operation": "Play", "arg": "Swim"}]}}]}]})";
    // Pictures: one there, one misspelt, a printed page and a plain rectangle's sprite.
    std::ofstream(build / "scenes" / "Lonely.json") << R"({"objects": [{"name": "L", "children": [
        {"name": "A", "components": [{"type": "Image", "fields": {"sprite": "portraits/Grom"}}]},
        {"name": "B", "components": [{"type": "Image", "fields": {"sprite": "portraits/Gromm"}}]},
        {"name": "C", "components": [{"type": "RawImage", "fields": {"texture": "pages/ZV4_VolleyballBook"}}]},
        {"name": "D", "components": [{"type": "Image", "fields": {"sprite": "Atom"}}]}]}]})";
    std::ofstream(build / "animators" / "Hero.json")
        << R"({"parameters": [{"name": "Jump", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Wag"}]}]})";
    std::ofstream(build / "animations" / "Wag.json") << R"({"length": 1, "curves": [
        {"part": "Tail", "property": "rotation.y", "keys": [[0, 0], [1, 30]]},
        {"part": "", "property": "rotation.x", "keys": []}]})";
    std::ofstream(build / "templates" / "Broken.json")
        << R"({"name": "B", "components": [{"type": "Nope"}]})";
    std::ofstream(build / "clips" / "Noise.wav") << "not a sound";
    fs::create_directories(build / "pictures" / "portraits");
    std::ofstream(build / "pictures" / "portraits" / "Grom.png") << "a picture";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"check", "--assets", build.string()}, out, err, STORYBOOK_ASSETS), 1)
        << out.str() << err.str();
    const std::string text = out.str();
    for (const std::string& part : std::vector<std::string>{
             (build / "templates" / "Broken.json").string() +
                 ": object 'B', component 'Nope': unknown component type",
             "Cannot decode audio clip '" + (build / "clips" / "Noise.wav").string() + "'",
             (build / "scenes" / "Start.json").string() +
                 ": binding Hero SetTrigger(\"Fly\"): controller 'Hero' has no parameter 'Fly'",
             (build / "scenes" / "Start.json").string() +
                 ": binding Hero Play(\"Swim\"): controller 'Hero' has no state 'Swim'",
             (build / "build.json").string() +
                 ": scenes[1] 'Lonely' is named by no scene reachable from 'Start'",
             (build / "animations" / "Wag.json").string() +
                 ": curve 1 (the animator's object rotation.x): no keys",
             (build / "animations" / "Wag.json").string() +
                 ": curve 0 (Tail rotation.y): no part 'Tail' under 'Hero'",
             (build / "scenes" / "Lonely.json").string() +
                 ": Image sprite 'portraits/Gromm': no picture pictures/portraits/Gromm.png",
             "check: 8 problems in 2 scenes, 1 templates, 1 controllers, 1 animations, 1 clips, 1 pictures"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("\"Jump\""), std::string::npos) << text;
    for (const char* fine : {"'portraits/Grom'", "pages/", "'Atom'"})
        EXPECT_EQ(text.find(fine), std::string::npos) << fine << "\n" << text;

    EXPECT_EQ(RunCommandLine({"check", "--assets", (dir / "nowhere").string()}, out, err, STORYBOOK_ASSETS),
              2);
}

// Components whose code loads scenes, as the app's do, declared where they register.
struct CheckFixtureWarp : engine::Behaviour {};
struct CheckFixtureSubWarp : CheckFixtureWarp {};
struct CheckFixtureSwitch : engine::Behaviour {
    static void Flip() {}
};
REGISTER_TYPE(CheckFixtureWarp) {
    type.LoadsScene("Warped");
}
REGISTER_TYPE(CheckFixtureSubWarp) {
    type.Base<CheckFixtureWarp>();
}
REGISTER_TYPE(CheckFixtureSwitch) {
    type.Operation("Flip", &CheckFixtureSwitch::Flip);
    type.LoadsScene("Far", "Flip");
    type.LoadsNextSceneInBuild("Flip");
}

// A scene is reached when it is named, or when a reached scene holds a component (of the type or a
// derived one) whose code loads it, or binds the operation that does. What nothing reaches fails.
TEST(CheckCommand, ScenesLoadedFromCodeAreReachedAndTheRestFail) {
    engine::test::TempDir dir;
    const fs::path build = dir / "build";
    fs::create_directories(build / "scenes");
    fs::create_directories(build / "templates");
    std::ofstream(build / "build.json") << R"({"scenes": ["scenes/Start.json", "scenes/Warped.json",
        "scenes/Next.json", "scenes/Lonely.json", "scenes/Far.json"]})";
    // Start places a template holding the derived warp component; Warped binds the switch, which
    // leads to Far and to the next scene in the build. Next holds the switch but binds nothing, so
    // the scene after it is not reached.
    std::ofstream(build / "scenes" / "Start.json") << R"({"objects": [{"template": "Portal"}]})";
    std::ofstream(build / "templates" / "Portal.json")
        << R"({"name": "Portal", "components": [{"type": "CheckFixtureSubWarp"}]})";
    std::ofstream(build / "scenes" / "Warped.json") << R"({"objects": [{"name": "Lever", "components": [
        {"type": "KeyTrigger", "fields": {"key": "f", "onKeyDown": [
            {"target": "Lever", "type": "CheckFixtureSwitch", "operation": "Flip"}]}}]}]})";
    std::ofstream(build / "scenes" / "Next.json")
        << R"({"objects": [{"name": "N", "components": [{"type": "CheckFixtureSwitch"}]}]})";
    std::ofstream(build / "scenes" / "Lonely.json") << R"({"objects": [{"name": "L"}]})";
    std::ofstream(build / "scenes" / "Far.json") << R"({"objects": [{"name": "F"}]})";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"check", "--assets", build.string()}, out, err, STORYBOOK_ASSETS), 1)
        << out.str() << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find((build / "build.json").string() +
                        ": scenes[3] 'Lonely' is named by no scene reachable from 'Start', nor loaded by the "
                        "code of one"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("check: 1 problem in 5 scenes"), std::string::npos) << text;
}

} // namespace
} // namespace player
