// The world-space rig as the six activity scenes place it: each loads cleanly with its own
// scene index, next-activity button and viewing-mode flags, and keeps its empty content place.

#include "app/vr/SetVRModeAtStart.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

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
        for (const auto& line : log.sink().lines())
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        WorldSpace_UIManager* manager = WorldSpace_UIManager::Find();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->KnownSceneIndex, c.index);
        EXPECT_EQ(manager->showNextSceneButton, c.nextButton);
        EXPECT_TRUE(manager->MainCamera && manager->UICamera && manager->wsuiScreen_Confrim);
        ASSERT_TRUE(manager->wsuiScreen_SceneSelect);
        EXPECT_EQ(manager->wsuiScreen_SceneSelect->sceneSprites_FullBook.size(), 6u);
        auto* mode = engine::SceneObject::Find("VR_Rig/VRMode")->GetComponent<SetVRModeAtStart>();
        EXPECT_TRUE(mode->EnableVR_AtStart);
        EXPECT_TRUE(mode->LoadUISceneAtStart);
        EXPECT_NE(engine::SceneObject::Find(std::string(c.scene == std::string("Fetch") ? "Fetch" : c.scene) +
                                            "Content"),
                  nullptr);
    }
}

// The floor of every activity scene is the rig's own ground: a menu part below it is hidden by
// the sand, water or deck. Both "STAY HERE" buttons sit inside their panels.
TEST_F(VRRig, EveryMenuPartLiesAboveTheFloorAndStayHereInsideItsPanel) {
    const char* scenes[] = {"LetsGetCruising",   "Fetch",         "DJBook", "Fireworks",
                            "MonsterVolleyball", "DolphinSurfing"};
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        world->scenes().LoadScene(scene);
        Frames(2);
        ASSERT_EQ(ActiveScene(), scene);
        engine::SceneObject* rig = engine::SceneObject::Find("VR_Rig");
        engine::SceneObject* canvas = engine::SceneObject::Find("VR_Rig/WSUI_Canvas");
        ASSERT_TRUE(rig && canvas);
        const float floor = rig->transform().position().y;
        int parts = 0;
        std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& object) {
            if (auto* rect = object.GetComponent<engine::RectTransform>(); rect && &object != canvas) {
                ++parts;
                for (const auto& corner : rect->GetWorldCorners())
                    EXPECT_GT(corner.y, floor + 0.05f) << object.path();
            }
            for (std::size_t i = 0; i < object.childCount(); ++i)
                visit(*object.child(i));
        };
        visit(*canvas);
        EXPECT_GT(parts, 40);

        for (const char* button : {"RotOffset/SceneSelect/Root/Panel/GoBackButton",
                                   "RotOffset/ExitConfirm/Root/Panel/DeclineButton"}) {
            SCOPED_TRACE(button);
            engine::SceneObject* object = canvas->FindChild(button);
            ASSERT_NE(object, nullptr);
            const auto inner = object->GetComponent<engine::RectTransform>()->GetWorldCorners();
            const auto outer = object->parent()->GetComponent<engine::RectTransform>()->GetWorldCorners();
            // Corners run from the lower left; the panel faces the eye, so y alone says inside.
            EXPECT_GE(inner[0].y, outer[0].y);
            EXPECT_LE(inner[1].y, outer[1].y);
        }
    }
}

// The rig's head camera carries the one gaze pointer; the gaze interface the UI scene lays over
// the view brings none of its own, also after the loading scene.
TEST_F(VRRig, OneGazePointerLivesInAnActivityReachedThroughTheLoadingScene) {
    world->scenes().LoadScene("MonsterVolleyball");
    Frames(2);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_DolphinSurfing);
    for (int i = 0; i < 1200 && ActiveScene() != "DolphinSurfing"; ++i)
        Frames(1);
    ASSERT_EQ(ActiveScene(), "DolphinSurfing");
    Frames(2);
    ASSERT_NE(engine::SceneObject::Find("UIController"), nullptr) << "the gaze interface is loaded";
    std::vector<engine::GazePointer*> pointers;
    world->ForEachScene([&](engine::Scene& scene) {
        for (const auto& root : scene.roots())
            for (auto* pointer : root->GetComponentsInChildren<engine::GazePointer>(true))
                pointers.push_back(pointer);
    });
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0]->sceneObject().path(), "VR_Rig/Main Camera");
    EXPECT_EQ(engine::GazePointer::current(), pointers[0]);
}

} // namespace
