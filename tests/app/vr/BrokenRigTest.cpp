// A broken rig in an activity scene: a missing camera, a missing sub-screen, a scene select
// without pictures. Each says so in one log line, nothing crashes, and the rest of the scene
// (here the in-scene panel and the menu's other parts) goes on.

#include "app/vr/SceneCanvasController.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneFile.h"
#include "engine/xr/Camera.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

#include <gtest/gtest.h>

namespace {

// Loads the VR rig with one field deliberately broken, next to the in-scene panel, and checks what
// still works. A test calls Build first, which fills in manager; LookDown and the screen checks
// depend on it. Where the menu is needed, LookDown opens it by turning the head, and the test then
// moves between sub-screens through the manager. Log lines are counted exactly, so a message
// repeated every frame fails a test just as a missing one does.
class BrokenRig : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
    // The rig with one override of the manager's or the scene select's fields, beside the panel.
    void Build(const std::string& path, const std::string& type, const std::string& fields) {
        // The caller's strings are pasted into the JSON as they are, so fields must be a complete
        // JSON object, such as one setting MainCamera to null. The path names an object inside the
        // rig.
        const std::string entries = R"([{"template": "VR_Rig", "overrides": [
            {"path": "VRMode", "type": "SetVRModeAtStart", "fields": {"LoadUISceneAtStart": false}},
            {"path": ")" + path + R"(", "type": ")" +
                                    type + R"(", "fields": )" + fields + R"(}]},
            {"template": "VR_SceneCanvas"}])";
        engine::LoadContext context("broken-rig.json");
        std::vector<std::unique_ptr<engine::SceneObject>> built;
        std::string error;
        ASSERT_TRUE(engine::SceneBuilder::BuildTrees(nlohmann::json::parse(entries), context, built, error))
            << error;
        // The attach below dereferences the active scene, so one has to exist by then.
        if (!world->activeScene()) world->scenes().LoadScene("UI");
        Frames(1);
        world->AttachAll(std::move(built), *world->activeScene());
        // Gives the attached objects frames to start up and log their complaints before the tests
        // count them.
        Frames(30);
        manager = WorldSpace_UIManager::Find();
        ASSERT_NE(manager, nullptr);
    }
    // In stereo the head turns the camera.
    void LookDown() {
        // The head is held down for 130 frames and then levelled. Tests check the menu state
        // afterwards, so the menu has to stay open once the head is up again.
        auto& head = world->System<engine::XrSystem>().head();
        head.Set(43.5f, 0.0f);
        Frames(130);
        head.Set(0.0f, 0.0f);
        Frames(1);
    }
    WorldSpace_UIManager* manager = nullptr;
};

TEST_F(BrokenRig, WithoutACameraTheMenuIsOffAndThePanelStillComesIn) {
    Build("WSUI_ZV4_UI_Manager", "WorldSpace_UIManager", R"({"MainCamera": null})");
    EXPECT_EQ(log.Count("no MainCamera, so the look-down menu is off"), 1u);
    Frames(120);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closed);
    auto* panel = engine::SceneObject::Find("VR_SceneCanvas")->GetComponent<SceneCanvasController>();
    EXPECT_TRUE(panel->IsReady()) << "the rest of the scene goes on";
    // Opens the confirmation directly, without the look-down gesture, so this way in must not
    // depend on the camera.
    manager->ForceGoTo_SubMenu("exitConfirm");
    Frames(70);
    EXPECT_TRUE(manager->wsuiScreen_Confrim->IsVisible());
    EXPECT_EQ(log.Count("look-down menu is off"), 1u) << "said once, not every frame";
}

TEST_F(BrokenRig, WithoutTheExitConfirmationTheMenuStillOpensAndOffersTheRest) {
    Build("WSUI_ZV4_UI_Manager", "WorldSpace_UIManager", R"({"wsuiScreen_Confrim": null})");
    EXPECT_EQ(log.Count("no exit confirmation screen"), 1u);
    LookDown();
    ASSERT_EQ(manager->mainMenuState, MainMenuStates::Open);
    // The target screen is null, so this call must change nothing that would block the scene
    // select requested right after it.
    manager->GoTo_ExitConfirm();
    manager->GoTo_SceneSelect();
    Frames(90);
    EXPECT_TRUE(manager->wsuiScreen_SceneSelect->IsVisible());
    // These buttons come with the rig's own pictures, the list that the next test empties.
    EXPECT_EQ(manager->wsuiScreen_SceneSelect->sceneButtons.size(), 6u);
}

TEST_F(BrokenRig, AScenePickerWithoutPicturesShowsNoButtonsButLetsTheChildGoBack) {
    // An empty list, unlike the null references in the other tests: the screen itself is there and
    // can still be shown.
    Build("WSUI_Canvas/RotOffset/SceneSelect", "WSUIScreen_SceneSelect", R"({"sceneSprites_FullBook": []})");
    LookDown();
    ASSERT_EQ(manager->mainMenuState, MainMenuStates::Open);
    manager->GoTo_SceneSelect();
    Frames(90);
    WSUIScreen_SceneSelect& select = *manager->wsuiScreen_SceneSelect;
    EXPECT_EQ(log.Count("no scene pictures, so no activity buttons"), 1u);
    EXPECT_TRUE(select.IsVisible());
    EXPECT_TRUE(select.sceneButtons.empty());
    // The screen must become ready with no buttons at all, as the way back is tried from that
    // state.
    ASSERT_TRUE(select.isReady);
    select.OnClickGoBackButton();
    Frames(60);
    EXPECT_FALSE(select.IsVisible());
    // Going back leads to the open menu and does not close it.
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open);
}

} // namespace
