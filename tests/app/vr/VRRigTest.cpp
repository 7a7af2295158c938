// The world-space rig as the six activity scenes place it: each loads cleanly with its own
// scene index, next-activity button and viewing-mode flags, and keeps its empty content place.

#include "app/vr/SetVRModeAtStart.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace {

class VRRig : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }

    // The DJ scene with its menu opened by the look-down band's dwell and the head back level.
    WorldSpace_UIManager* OpenTheMenuOnTheDJScene() {
        world->scenes().LoadScene("DJBook");
        Frames(2);
        WorldSpace_UIManager* manager = WorldSpace_UIManager::Find();
        if (!manager) return nullptr;
        engine::HeadPose& head = engine::XRSettings::system().head();
        head.Set(43.5f, 0.0f);
        Frames(80);
        head.Set(0.0f, 0.0f);
        Frames(80);
        return manager;
    }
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

// The next-activity button shows its scene's picture beside its words: the picture carries a
// caption of its own, so words laid over it could not be read.
TEST_F(VRRig, TheNextActivityPictureSitsBesideItsWords) {
    for (const char* scene : {"DJBook", "Fireworks"}) {
        SCOPED_TRACE(scene);
        world->scenes().LoadScene(scene);
        Frames(2);
        ASSERT_EQ(ActiveScene(), scene);
        WorldSpace_UIManager* manager = WorldSpace_UIManager::Find();
        ASSERT_TRUE(manager && manager->val_VRButton_Image && manager->val_VRButton_Info);
        EXPECT_FALSE(manager->val_VRButton_Image->sprite.empty());
        EXPECT_EQ(manager->val_VRButton_Info->text.rfind("Next Activity: ", 0), 0u);
        const engine::SceneObject& button = *manager->val_VRButton_Info->sceneObject().parent();
        // Both rectangles in the button's own plane: x to the right, y up.
        auto span = [&](const engine::SceneObject& object) {
            glm::vec2 lo(1e9f), hi(-1e9f);
            for (const glm::vec3& corner : object.GetComponent<engine::RectTransform>()->GetWorldCorners()) {
                const glm::vec3 local = button.transform().InverseTransformPoint(corner);
                lo = glm::min(lo, glm::vec2(local));
                hi = glm::max(hi, glm::vec2(local));
            }
            return std::pair(lo, hi);
        };
        const auto [pictureLo, pictureHi] = span(manager->val_VRButton_Image->sceneObject());
        const auto [wordsLo, wordsHi] = span(manager->val_VRButton_Info->sceneObject());
        const bool apart = pictureHi.x <= wordsLo.x || wordsHi.x <= pictureLo.x || pictureHi.y <= wordsLo.y ||
                           wordsHi.y <= pictureLo.y;
        EXPECT_TRUE(apart) << "picture " << pictureLo.x << ".." << pictureHi.x << ", words " << wordsLo.x
                           << ".." << wordsHi.x;
        EXPECT_GT(pictureHi.x - pictureLo.x, 0.0f);
    }
}

// The open menu's dot is where the gaze meets the menu, not a second dot that stays put while the
// gaze moves over the buttons; looking off the menu hides it.
TEST_F(VRRig, TheOpenMenusDotIsWhereTheGazeMeetsTheMenu) {
    WorldSpace_UIManager* manager = OpenTheMenuOnTheDJScene();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->mainMenuState, MainMenuStates::Open);
    engine::HeadPose& head = engine::XRSettings::system().head();
    engine::SceneObject* dot = engine::SceneObject::Find("VR_Rig/WSUI_Canvas/MenuReticle");
    ASSERT_TRUE(dot && dot->activeInHierarchy());
    const engine::SceneObject* canvas = engine::SceneObject::Find("VR_Rig/WSUI_Canvas");
    for (const float yaw : {-12.0f, 12.0f}) { // LEAVE VR, then CHANGE ACTIVITY
        SCOPED_TRACE(yaw);
        head.Set(4.0f, yaw);
        Frames(6); // the gaze settles
        const engine::GazePointer* gaze = engine::GazePointer::current();
        ASSERT_TRUE(gaze && gaze->target() && gaze->target()->IsChildOf(canvas));
        const glm::vec3 eye = manager->MainCamera->transform().position();
        const float reach = glm::distance(eye, gaze->lastHit().point);
        EXPECT_LT(glm::distance(dot->transform().position(), gaze->lastHit().point), 0.05f * reach);
        EXPECT_TRUE(dot->GetComponent<engine::Image>()->enabled());
    }
    head.Set(0.0f, 90.0f);
    Frames(3);
    EXPECT_FALSE(dot->GetComponent<engine::Image>()->enabled()) << "off the menu";
}

// The exit question and the scene select open centred on where the child looks, level, not
// where the menu panel was: a button at the panel's side is 11 degrees off its middle.
TEST_F(VRRig, ASubScreenOpensCentredOnTheGazeAndLevel) {
    struct Case {
        const char* button; // what the child looks at on the open menu
        float yaw;
        const char* panel;
    };
    const Case cases[] = {
        {"LEAVE VR", -12.0f, "VR_Rig/WSUI_Canvas/RotOffset/ExitConfirm/Root/Panel"},
        {"CHANGE ACTIVITY", 12.0f, "VR_Rig/WSUI_Canvas/RotOffset/SceneSelect/Root/Panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        WorldSpace_UIManager* manager = OpenTheMenuOnTheDJScene();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->mainMenuState, MainMenuStates::Open);
        engine::HeadPose& head = engine::XRSettings::system().head();
        head.Set(4.0f, c.yaw);
        Frames(100); // the long look clicks, the screen comes in
        const engine::SceneObject* panel = engine::SceneObject::Find(c.panel);
        ASSERT_TRUE(panel && panel->activeInHierarchy());
        glm::vec3 centre(0.0f);
        for (const glm::vec3& corner : panel->GetComponent<engine::RectTransform>()->GetWorldCorners())
            centre += corner * 0.25f;
        const engine::Transform& eye = manager->MainCamera->transform();
        const glm::vec3 toPanel = centre - eye.position();
        const glm::vec3 look = eye.forward();
        const float apart =
            glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(glm::vec2(toPanel.x, toPanel.z)),
                                                       glm::normalize(glm::vec2(look.x, look.z))),
                                              -1.0f, 1.0f)));
        EXPECT_LT(apart, 1.0f) << "the panel's middle is this far beside the gaze";
        const glm::vec3 angles = manager->WorldSpaceCanvas->transform().eulerAngles();
        EXPECT_NEAR(std::remainder(angles.x, 360.0f), 0.0f, 1e-3f) << "level";
        EXPECT_NEAR(std::remainder(angles.z, 360.0f), 0.0f, 1e-3f) << "level";
    }
}

// A child who looks down to open the menu and keeps looking down sees something where they look
// all the while: the atom, the panel coming in, then arrows pointing up to where it rose.
TEST_F(VRRig, AChildWhoKeepsLookingDownSeesWhereTheMenuWent) {
    world->scenes().LoadScene("MonsterVolleyball");
    Frames(2);
    WorldSpace_UIManager* manager = WorldSpace_UIManager::Find();
    ASSERT_NE(manager, nullptr);
    engine::HeadPose& head = engine::XRSettings::system().head();
    for (int i = 1; i <= 60; ++i) { // a head bows in a second
        head.Set(43.5f * static_cast<float>(i) / 60.0f, 0.0f);
        Frames(1);
    }
    const engine::SceneObject* canvas = engine::SceneObject::Find("VR_Rig/WSUI_Canvas");
    ASSERT_NE(canvas, nullptr);
    auto seenAtTheGaze = [&] {
        const engine::Transform& eye = manager->MainCamera->transform();
        for (const engine::Graphic* graphic : canvas->GetComponentsInChildren<engine::Graphic>()) {
            if (!graphic->isActiveAndEnabled() || graphic->drawnAlpha() < 0.5f) continue;
            if (const auto* image = dynamic_cast<const engine::Image*>(graphic);
                image && !(image->fillAmount > 0.0f))
                continue; // an empty dwell ring draws nothing
            glm::vec3 centre(0.0f);
            for (const glm::vec3& corner : graphic->rectTransform()->GetWorldCorners())
                centre += corner * 0.25f;
            if (glm::dot(glm::normalize(centre - eye.position()), eye.forward()) >
                std::cos(glm::radians(6.0f)))
                return true;
        }
        return false;
    };
    bool opened = false;
    for (int frame = 0; frame < 300; ++frame) { // the dwell, the opening second, and on
        Frames(1);
        opened = opened || manager->mainMenuState == MainMenuStates::Open;
        ASSERT_TRUE(seenAtTheGaze()) << "nothing where the child looks, " << frame << " frames on, menu "
                                     << static_cast<int>(manager->mainMenuState);
    }
    EXPECT_TRUE(opened);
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
