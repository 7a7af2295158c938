// A malformed build list fails with one message naming the file (and line and column for JSON
// syntax), and leaves the build as it was.

#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

TEST(BuildList, MalformedListsAreRefusedWithTheirPlace) {
    const fs::path dir =
        fs::temp_directory_path() / ("storybook-buildlist-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/One.json") << R"({"objects": []})";
    Assets::SetRoot(dir);
    const std::string file = (dir / "build.json").string();

    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\"scenes\": [\n  \"scenes/One.json\",\n]}", file + ":3:"},
        {"[\"scenes/One.json\"]", file + ": expected {\"scenes\""},
        {"{\"scenes\": [\"scenes/One.json\", 7]}",
         file + ": scenes[1] must be a path inside the asset folder"},
        {"{\"scenes\": [\"../outside.json\"]}", file + ": scenes[0] must be a path inside the asset folder"},
        {"{\"scenes\": []}", file + ": the build lists no scenes"},
        // Inside by their text, refused for what is on disk: each says why.
        {"{\"scenes\": [\"scenes/Link.json\"]}", file +
                                                     ": scenes[0]: " + (dir / "scenes/Link.json").string() +
                                                     " leads out of the asset folder (through a link)"},
        {"{\"scenes\": [\"scenes/" + std::string(300, 'a') + ".json\"]}",
         file + ": scenes[0]: " + (dir / ("scenes/" + std::string(300, 'a') + ".json")).string() +
             ": File name too long"},
    };
    std::filesystem::create_symlink("/tmp", dir / "scenes/Link.json");
    World world;
    std::string error;
    ASSERT_TRUE(world.scenes().LoadBuildList(file + ".missing", error) == false);
    EXPECT_NE(error.find("build.json.missing"), std::string::npos) << error;

    std::ofstream(file) << R"({"scenes": ["scenes/One.json"]})";
    ASSERT_TRUE(world.scenes().LoadBuildList(file, error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file, std::ios::trunc) << c.text;
        error.clear();
        EXPECT_FALSE(world.scenes().LoadBuildList(file, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one message, one line";
        EXPECT_EQ(world.scenes().sceneCountInBuildSettings(), 1) << "the build stays as it was";
    }
    fs::remove_all(dir);
}

// Shared.json exists only in the base and Mine.json in both folders, which separates falling back
// from overriding.
TEST(BuildList, ABuildExtendsItsBaseForWhatItLacks) {
    const fs::path dir =
        fs::temp_directory_path() / ("storybook-buildbase-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "app/templates");
    fs::create_directories(dir / "test/scenes");
    fs::create_directories(dir / "test/templates");
    std::ofstream(dir / "app/templates/Shared.json") << "{}";
    std::ofstream(dir / "app/templates/Mine.json") << "{}";
    std::ofstream(dir / "test/templates/Mine.json") << "{}";
    std::ofstream(dir / "test/scenes/One.json") << R"({"objects": []})";
    const std::string file = (dir / "test/build.json").string();
    std::ofstream(file) << R"({"base": "../app", "scenes": ["scenes/One.json"]})";

    Assets::SetRoot((dir / "test").string());
    World world;
    std::string error;
    ASSERT_TRUE(world.scenes().LoadBuildList(file, error)) << error;
    EXPECT_EQ(Assets::Resolve("templates/Shared.json"), (dir / "app/templates/Shared.json").string());
    EXPECT_EQ(Assets::Resolve("templates/Mine.json"), (dir / "test/templates/Mine.json").string())
        << "the build's own file wins";
    // A file found in neither folder resolves to the build's own path, so a result does not mean
    // that the file exists.
    EXPECT_EQ(Assets::Resolve("templates/None.json"), (dir / "test/templates/None.json").string());
    // The path leads to a real file that the base also supplies, yet it comes back empty because
    // it climbs out of the asset folder.
    EXPECT_FALSE(Assets::Resolve("../app/templates/Shared.json")) << "still confined";

    std::ofstream(file, std::ios::trunc) << R"({"base": "../nowhere", "scenes": ["scenes/One.json"]})";
    EXPECT_FALSE(world.scenes().LoadBuildList(file, error));
    EXPECT_NE(error.find("base build '../nowhere' is not a folder"), std::string::npos) << error;
    // The root is static and outlives this test, so it is moved off the folder about to be
    // deleted.
    Assets::SetRoot(".");
    fs::remove_all(dir);
}

} // namespace
} // namespace engine::test
