// journey_saver <data folder>: plays the VR journey's scene changes in one process for ever, for the
// crash test to kill at random moments. It continues from the leg after the one the folder's record
// holds, as the next start of the app finds it.
//
// Each leg parks its activity and takes it as the headset request's "YES" does
// (`GameData::LoadNextScene`, which records and saves the progress, then loads the scene), plays it
// for half a second, and goes back to the book through the VR loading scene as "EXIT VR" does, which
// saves nothing. Writes to stdout: 'R' once the book is up, 'C' just before a leg's save, 'S' once it
// returned.

#include "app/core/GameData.h"
#include "tests/engine/platform/JourneySaverLegs.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool Say(char c) {
    return ::write(STDOUT_FILENO, &c, 1) == 1;
}

bool ActiveIs(engine::World& world, const std::string& name) {
    engine::Scene* active = world.scenes().GetActiveScene();
    return active && active->name() == name;
}

// Steps until `name` is the active scene; false when it is not within `seconds`.
bool StepUntilActive(engine::World& world, const std::string& name, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        world.Step(kFrame);
        if (ActiveIs(world, name)) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journey_saver <data folder>\n");
        return 2;
    }
    GameData::ResetClassState();
    engine::World world(engine::WorldConfig{1});
    engine::Assets::SetRoot(STORYBOOK_ASSETS);
    engine::PlatformConfig platform;
    platform.assetsRoot = STORYBOOK_ASSETS;
    platform.dataDir = argv[1];
    platform.kind = engine::PlatformKind::Desktop;
    platform.cameraGranted = true;
    platform.urlMode = engine::UrlOpenMode::Headless;
    std::string error;
    auto build = engine::Assets::Resolve("build.json");
    if (!engine::Platform::Configure(platform) || !build || !world.scenes().LoadBuildList(*build, error)) {
        std::fprintf(stderr, "journey_saver: the build cannot be set up: %s\n", error.c_str());
        return 2;
    }
    GameData::SaveData.LoadSaveDataFromDevice();
    const bool resumed = GameData::SaveData.CurrentScene != SceneName::None;
    int leg = resumed ? GameData::SaveData.CurrentSceneNumber + 1 : 0;

    world.scenes().LoadScene("ARBook");
    if (!StepUntilActive(world, "ARBook", 1.0f)) return 1;
    if (!Say('R')) return 1;
    for (;; ++leg) {
        const SceneName activity = engine::test::JourneyLegScene(leg);
        GameData::NextScene = activity;
        GameData::SaveData.CurrentSceneNumber = leg;
        if (!Say('C')) return 1;
        GameData::LoadNextScene();
        if (!Say('S')) return 1;
        if (!StepUntilActive(world, GameData::GetSceneFileName(activity), 1.0f)) return 1;
        for (int i = 0; i < 30; ++i)
            world.Step(kFrame);
        GameData::LoadSceneWithLoadingBar(SceneName::ZV4_Booklet_AR);
        if (!StepUntilActive(world, "ARBook", 30.0f)) return 1;
    }
}
