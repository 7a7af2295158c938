// `storybook check`: the app's build passes; a broken build gets one line per problem, naming
// its file and place, and a failing exit code.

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
    EXPECT_NE(out.str().find("check: 0 problems in "), std::string::npos) << out.str();
}

TEST(CheckCommand, EachProblemIsOneLineWithItsPlace) {
    engine::test::TempDir dir;
    const fs::path build = dir / "build";
    for (const char* sub : {"scenes", "templates", "clips", "animators"})
        fs::create_directories(build / sub);
    std::ofstream(build / "build.json") << R"({"scenes": ["scenes/Start.json", "scenes/Lonely.json"]})";
    std::ofstream(build / "scenes" / "Start.json") << R"({"objects": [
        {"name": "Hero", "components": [{"type": "Animator", "fields": {"controller": "Hero"}}]},
        {"name": "Button", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Hero", "type": "Animator", "operation": "SetTrigger", "arg": "Jump"},
            {"target": "Hero", "type": "Animator", "operation": "SetTrigger", "arg": "Fly"},
            {"target": "Hero", "type": "Animator", "operation": "Play", "arg": "Swim"}]}}]}]})";
    std::ofstream(build / "scenes" / "Lonely.json") << R"({"objects": [{"name": "L"}]})";
    std::ofstream(build / "animators" / "Hero.json")
        << R"({"parameters": [{"name": "Jump", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
    std::ofstream(build / "templates" / "Broken.json")
        << R"({"name": "B", "components": [{"type": "Nope"}]})";
    std::ofstream(build / "clips" / "Noise.wav") << "not a sound";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"check", "--assets", build.string()}, out, err, STORYBOOK_ASSETS), 1)
        << out.str() << err.str();
    const std::string text = out.str();
    for (const std::string& part : std::vector<std::string>{(build / "templates" / "Broken.json").string() +
              ": object 'B', component 'Nope': unknown component type",
          "Cannot decode audio clip '" + (build / "clips" / "Noise.wav").string() + "'",
          (build / "scenes" / "Start.json").string() +
              ": binding Hero SetTrigger(\"Fly\"): controller 'Hero' has no parameter 'Fly'",
          (build / "scenes" / "Start.json").string() +
              ": binding Hero Play(\"Swim\"): controller 'Hero' has no state 'Swim'",
          "warning: " + (build / "build.json").string() + ": scenes[1] 'Lonely' is named by no scene",
          "check: 4 problems in 2 scenes, 1 templates, 1 clips; 1 warning"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("\"Jump\""), std::string::npos) << text;

    EXPECT_EQ(RunCommandLine({"check", "--assets", (dir / "nowhere").string()}, out, err, STORYBOOK_ASSETS),
              2);
}

} // namespace
} // namespace player
