/*
 * Gives a test its own temporary data folder, an engine configured on the real assets and a World
 * holding the real build list. A derived fixture must call SetUpWorld before anything else, since
 * world is null until then; the test then moves time on with Frames. TearDown undoes the folder
 * and the static GameData state.
 */
#pragma once
// A world over the real build, with fresh folders and fresh class-level state.

#include "app/core/GameData.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

class AppFixture : public ::testing::Test {
protected:
    void SetUpWorld(engine::PlatformKind kind = engine::PlatformKind::Desktop, bool cameraGranted = true) {
        std::random_device rd;
        dataDir = std::filesystem::temp_directory_path() / ("storybook-app-test-" + std::to_string(rd()));
        engine::PlatformConfig config;
        config.assetsRoot = STORYBOOK_ASSETS;
        config.dataDir = dataDir;
        config.kind = kind;
        config.cameraGranted = cameraGranted;
        engine::Platform::Configure(config);
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
        GameData::ResetClassState();
        world = std::make_unique<engine::World>();
        std::string error;
        ASSERT_TRUE(world->scenes().LoadBuildList(std::string(STORYBOOK_ASSETS) + "/build.json", error))
            << error;
    }

    void TearDown() override {
        // The world goes first, so its objects are gone before the class state is reset and their
        // folder is deleted.
        world.reset();
        GameData::ResetClassState();
        std::error_code ec;
        // The error_code overload does not throw, and a second TearDown finds nothing left to
        // remove.
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }

    void Frames(int n) { world->Run(n, 1.0f / 60.0f); }
    std::string ActiveScene() const {
        auto* s = world->activeScene();
        return s ? s->name() : "";
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::World> world;
    engine::ScopedLogCapture log;
};
