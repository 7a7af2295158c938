// The world-space rig as the six activity scenes place it: each loads cleanly with its own
// scene index, next-activity button and viewing-mode flags, and keeps its empty content place.

#include "app/vr/SetVRModeAtStart.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

namespace {

// The activity scenes are loaded one after another in a single world, and the rig found in each is
// compared with a table. Errors logged at any point count as a failure.
class VRRig : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

TEST_F(VRRig, EverySixActivityScenesPlacesItWithItsOwnFlags) {
    struct Case {
        const char* scene;
        int index;
        bool nextButton;
    };
    // This index follows the rig's own order, not the splash order of the loading scene: DJBook is
    // 2 here, while the splash index of ZV4_DJ is 5.
    const Case cases[] = {{"LetsGetCruising", 0, false},
                          {"Fetch", 1, false},
                          {"DJBook", 2, true},
                          {"Fireworks", 3, true},
                          {"MonsterVolleyball", 4, false},
                          {"DolphinSurfing", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        world->scenes().LoadScene(c.scene);
        Frames(2);
        ASSERT_EQ(ActiveScene(), c.scene);
        // The log is not cleared between scenes, so an error from an early scene is reported again
        // under the later ones. The first trace that shows it is the one to look at.
        for (const auto& line : log.sink().lines())
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        WorldSpace_UIManager* manager = WorldSpace_UIManager::Find();
        // Stops the test on null, since the checks below dereference the manager.
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->KnownSceneIndex, c.index);
        EXPECT_EQ(manager->showNextSceneButton, c.nextButton);
        EXPECT_TRUE(manager->MainCamera && manager->UICamera && manager->wsuiScreen_Confrim);
        ASSERT_TRUE(manager->wsuiScreen_SceneSelect);
        // One picture for each of the six activities.
        EXPECT_EQ(manager->wsuiScreen_SceneSelect->sceneSprites_FullBook.size(), 6u);
        auto* mode = engine::SceneObject::Find("VR_Rig/VRMode")->GetComponent<SetVRModeAtStart>();
        EXPECT_TRUE(mode->EnableVR_AtStart);
        EXPECT_TRUE(mode->LoadUISceneAtStart);
        // The content place is named after its scene, for example "LetsGetCruisingContent".
        EXPECT_NE(engine::SceneObject::Find(std::string(c.scene == std::string("Fetch") ? "Fetch" : c.scene) +
                                            "Content"),
                  nullptr);
    }
}

} // namespace
