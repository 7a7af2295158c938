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

TEST(StartScene, BuildNamesAndCatalogueValues) {
    engine::World world;
    auto& scenes = engine::SceneManager::Get();
    scenes.SetBuildList({"scenes/Startup.json", "scenes/LetsGetCruising.json", "scenes/Fetch.json"});
    struct Case {
        const char* name;
        int index;
        const char* error;
    };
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
        std::string error;
        EXPECT_EQ(FindStartScene(scenes, c.name, error), c.index);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        if (c.index >= 0) {
            EXPECT_EQ(error, "");
        }
    }
}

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
    const std::vector<engine::Binding> toDJ{
        binding("GameData", "LoadSceneWithLoadingBar", static_cast<int>(SceneName::ZV4_DJ))};
    const std::vector<engine::Binding> throws{binding("Thrower", "Throw", 0), binding("Thrower", "Throw", 2)};
    const std::vector<engine::Binding> flags{binding("Flag", "Set", true),
                                             binding("Mood", "Say", std::string("hi")),
                                             binding("Speed", "Scale", 0.575f)};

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
    EXPECT_TRUE(calls(flags, "Speed.Scale(0.575)"));
    EXPECT_FALSE(calls(flags, "Speed.Scale(hi)"));
}

} // namespace
} // namespace player
