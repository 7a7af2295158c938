// The look-down menu of the VR shell on a rig built in code: the reveal band and its dwell, the
// ways an open menu closes, the exit confirmation's one click, the scene changes out of an
// activity and the choices where a scene index has no activity.

#include "app/core/GameData.h"
#include "app/vr/WSUILookAtCloser.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

namespace {

using engine::SceneObject;

// Build assembles a small rig of camera, canvas, fading atom, exit confirmation, closer and
// manager, and runs one frame so that they start. Tests then steer the menu mostly through Look,
// which pitches the camera and lets time pass, and read the manager's state. The menu goes from
// Closed through Openning to Open, and through Closing back to Closed. Positive pitch looks down,
// negative looks up. The pointers are set anew by each Build and are not valid once the world has
// been reset.
class WorldSpaceMenu : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }

    // The rig; `configure` may take parts away before the first frame.
    void Build(const std::function<void(WorldSpace_UIManager&)>& configure = {}) {
        auto* cameraObject = SceneObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<engine::Camera>();
        auto* uiCamera = SceneObject::Create("UICamera")->AddComponent<engine::Camera>();
        auto* canvasObject = SceneObject::Create("Canvas");
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->renderMode = engine::CanvasRenderMode::WorldSpace;
        atomRoot = SceneObject::Create("AtomRoot", canvasObject)->AddComponent<engine::CanvasGroup>();
        fill = SceneObject::Create("Fill", &atomRoot->sceneObject())->AddComponent<engine::Image>();

        auto* confirmObject = SceneObject::Create("Confirm", canvasObject);
        confirm = confirmObject->AddComponent<WSUIScreen_Confirm>();
        auto* root = SceneObject::Create("Root", confirmObject);
        // The root starts inactive, so the confirmation is hidden until the manager shows it.
        root->SetActive(false);
        auto* face = SceneObject::Create("Face", root);
        face->AddComponent<engine::CanvasGroup>();
        auto* director = confirmObject->AddComponent<TweenAnimDirector>();
        // The face is what the director animates. The time this takes is why the tests wait before
        // they click.
        director->TweenObjects.emplace_back(face);
        confirm->MainRoot = root;
        confirm->TweenDirector = director;

        closer = SceneObject::Create("Closer", canvasObject)->AddComponent<WSUILookAtCloser>();

        auto* managerObject = SceneObject::Create(WorldSpace_UIManager::kObjectName);
        manager = managerObject->AddComponent<WorldSpace_UIManager>();
        manager->MainCamera = camera;
        manager->UICamera = uiCamera;
        manager->WorldSpaceCanvas = canvas;
        manager->MainMenuAtomFadeRoot = atomRoot;
        manager->atomFill = fill;
        manager->wsuiScreen_Confrim = confirm;
        manager->lookAtClosers.emplace_back(closer);
        // Runs after the complete wiring and before the first frame, so a part taken away here is
        // already missing when the manager starts.
        if (configure) configure(*manager);
        Frames(1);
    }
    void Look(float pitch, float seconds) {
        camera->transform().SetLocalEulerAngles({pitch, 0.0f, 0.0f});
        // Half a frame is added before truncating, so rounding errors lose no frame: 1/60 s gives
        // 1 frame and 1.1 s gives 66.
        Frames(static_cast<int>(seconds * 60.0f + 0.5f));
    }
    // 1.1 s inside the band exceeds the one-second dwell, and another 1.1 s looking ahead lets the
    // opening finish. The assertion ends only this helper, so a test carries on after a failure
    // here.
    void OpenMenu() {
        Look(43.5f, 1.1f);
        Look(0.0f, 1.1f);
        ASSERT_EQ(manager->mainMenuState, MainMenuStates::Open);
    }

    engine::Camera* camera = nullptr;
    engine::CanvasGroup* atomRoot = nullptr;
    engine::Image* fill = nullptr;
    WSUIScreen_Confirm* confirm = nullptr;
    WSUILookAtCloser* closer = nullptr;
    WorldSpace_UIManager* manager = nullptr;
};

TEST_F(WorldSpaceMenu, OnlyADwellInsideTheRevealBandOpensTheMenu) {
    Build();
    // 39.5 and 47.5 are the edges of the band and lie outside it. The 39.6 and 47.4 used below lie
    // inside.
    for (float pitch : {30.0f, 39.5f, 47.5f}) {
        Look(pitch, 1.5f);
        EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closed) << pitch;
    }
    // The alpha is (pitch - 25) / 15 up to 40 degrees. The 14.5 / 15 comes from the look at 39.5,
    // since 47.5 no longer changes it.
    EXPECT_NEAR(atomRoot->alpha, 14.5f / 15.0f, 1e-4f) << "past 40 degrees the atom keeps its alpha";
    Look(39.6f, 0.9f);
    // The fill is the elapsed share of a one-second dwell.
    EXPECT_NEAR(fill->fillAmount, 0.9f, 0.02f);
    // A single frame outside the band is enough to lose the 0.9 s gathered so far.
    Look(30.0f, 1.0f / 60.0f);
    EXPECT_EQ(fill->fillAmount, 0.0f) << "leaving the band restarts the dwell";
    EXPECT_NEAR(atomRoot->alpha, 5.0f / 15.0f, 1e-4f);
    Look(47.4f, 1.05f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Openning);
    Look(0.0f, 1.0f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open);
    EXPECT_TRUE(closer->sceneObject().activeSelf());
}

TEST_F(WorldSpaceMenu, AnOpenMenuClosesOnLookingUpOrAwayButNotWhileLookedAt) {
    Build();
    OpenMenu();
    Look(-5.0f, 10.0f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open) << "-5 neither closes nor times out";
    // Ten seconds is twice the timeout, so this look shows that the timer does not run inside the
    // menu band.
    Look(9.9f, 10.0f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open) << "the menu band keeps it open";
    Look(20.0f, 4.9f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open);
    // Together with the 4.9 s before it, this makes 5.1 s and crosses the limit.
    Look(20.0f, 0.2f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closing) << "5 s looking elsewhere";
    Look(0.0f, 1.6f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closed);

    OpenMenu();
    // One frame is enough here, with no dwell and no timeout. At exactly -5 the menu stayed open,
    // so the limit itself does not count.
    Look(-5.1f, 1.0f / 60.0f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closing) << "looking up closes at once";
    // The closers go off when the closing begins, not when it ends.
    EXPECT_FALSE(closer->sceneObject().activeSelf());
}

TEST_F(WorldSpaceMenu, TheExitConfirmationTakesOneDeclineAndHoldsTheMenuOpen) {
    Build();
    OpenMenu();
    manager->GoTo_ExitConfirm();
    EXPECT_TRUE(confirm->IsVisible());
    // The rig gives the confirmation no title, and showing it must cope with that.
    EXPECT_EQ(confirm->val_Title.get(), nullptr);
    confirm->OnClickDeclineButton();
    EXPECT_FALSE(confirm->isReady) << "not ready while it comes in: the click is ignored";
    Frames(30);
    ASSERT_TRUE(confirm->isReady);
    // Without the sub-screen, -20 would close the menu in the first frame.
    Look(-20.0f, 2.0f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open) << "a sub-screen holds the menu open";
    EXPECT_EQ(manager->timeOutTimePassed, 0.0f);
    // Back to a level gaze before declining. Otherwise the menu would close as soon as the
    // sub-screen no longer held it open.
    Look(0.0f, 0.1f);

    int declines = 0;
    // The manager's own action is copied before the field is replaced, and the counter calls that
    // copy. Without it the decline would be counted but the sub-screen would not hide.
    auto decline = confirm->onActionDecline;
    confirm->onActionDecline = [&, decline] {
        ++declines;
        decline();
    };
    confirm->OnClickDeclineButton();
    // No frame runs between the two clicks, so the first has to clear the readiness itself for the
    // count to stay at 1.
    confirm->OnClickDeclineButton();
    Frames(60);
    EXPECT_EQ(declines, 1);
    EXPECT_FALSE(confirm->IsVisible()) << "declining hides the sub-screen";
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open);
}

TEST_F(WorldSpaceMenu, ACloserClosesMenuAndSubScreenTogether) {
    Build();
    OpenMenu();
    manager->GoTo_ExitConfirm();
    closer->OnPointerEnter({});
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Open) << "ignored while the screen animates";
    // Half a second lets the confirmation finish coming in, after which the closer is obeyed.
    Frames(30);
    closer->OnPointerEnter({});
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closing);
    Frames(30);
    EXPECT_FALSE(confirm->IsVisible());
}

TEST_F(WorldSpaceMenu, SceneChangesGoThroughTheLoadingSceneAndBlockTheSubScreens) {
    Build();
    OpenMenu();
    manager->OnAction_SceneSelect(6);
    manager->OnAction_SceneSelect(-1);
    EXPECT_EQ(log.Count("no activity has the index"), 2u);
    EXPECT_FALSE(manager->newScenenLoading);
    EXPECT_TRUE(manager->WorldSpaceCanvas->sceneObject().activeSelf());

    manager->OnAction_SceneSelect(1);
    EXPECT_FALSE(manager->WorldSpaceCanvas->sceneObject().activeSelf()) << "the canvas goes at once";
    // The confirmation lies under the canvas the action switched off, so it cannot be visible
    // either way: its own root tells whether it was shown.
    manager->GoTo_ExitConfirm();
    EXPECT_FALSE(confirm->MainRoot->activeSelf()) << "a pending scene change refuses sub-screens";
    EXPECT_FALSE(confirm->onActionConfirm) << "and sets no action";
    Frames(55);
    EXPECT_EQ(GameData::NextScene, SceneName::None);
    Frames(10);
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_MonsterVolleyball);
}

TEST_F(WorldSpaceMenu, FullBookIndicesAndTheNextActivityAgree) {
    // A rig index is turned into a splash index: 2, DJBook, becomes 5. Positions 6 and 7 pass -7
    // and -4 to the function, which both have to give -1.
    const int expected[] = {0, 4, 5, 3, 1, 2, -1, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(WorldSpace_UIManager::FullBookSceneIndex(i < 6 ? i : i * 3 - 25), expected[i]) << i;

    // Each scene's next-activity label names the activity the button goes to.
    const std::pair<int, SceneName> next[] = {
        {0, SceneName::ZV4_DolphinSurfing}, {1, SceneName::ZV4_DJ}, {2, SceneName::ZV4_LetsGetCruising},
        {3, SceneName::ZV4_SailAway},       {4, SceneName::ZV4_DJ}, {5, SceneName::ZV4_LetsGetCruising}};
    for (const auto& [index, scene] : next) {
        // The old world goes before the new one is set up. Each index needs a fresh rig, because a
        // manager with a scene change pending stays in that state.
        world.reset();
        SetUpWorld();
        const int known = index; // a structured binding cannot be captured before C++20 compilers catch up
        Build([known](WorldSpace_UIManager& m) { m.KnownSceneIndex = known; });
        manager->OnClickNextScene();
        EXPECT_TRUE(manager->newScenenLoading) << index;
        // Just over the second that passes before the destination is written.
        Frames(65);
        EXPECT_EQ(GameData::NextScene, scene) << index;
    }
}

TEST_F(WorldSpaceMenu, ARigWithoutACameraSaysSoOnceAndTheSceneGoesOn) {
    Build([](WorldSpace_UIManager& m) { m.MainCamera = nullptr; });
    // Three seconds in the middle of the band would open a working menu, and they also give a
    // repeated message time to show.
    Look(43.5f, 3.0f);
    EXPECT_EQ(log.Count("no MainCamera, so the look-down menu is off"), 1u);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closed);
    manager->ForceGoTo_SubMenu("exitConfirm");
    // A forced open runs by time alone, so a little over a second is enough for the sub-screen to
    // appear.
    Frames(70);
    EXPECT_TRUE(confirm->IsVisible()) << "a forced open needs no head";
}

TEST_F(WorldSpaceMenu, ARigWithoutItsSubScreensSaysSoAndOpensWithoutThem) {
    Build([](WorldSpace_UIManager& m) { m.wsuiScreen_Confrim = nullptr; });
    EXPECT_EQ(log.Count("no exit confirmation screen"), 1u);
    // Build leaves the scene select screen unset for each test in this fixture, so only the
    // confirmation has to be taken away here.
    EXPECT_EQ(log.Count("no scene select screen"), 1u);
    OpenMenu();
    manager->GoTo_ExitConfirm();
    manager->GoTo_SceneSelect();
    // Looking up closes the menu, which shows that the two calls above left no sub-screen holding
    // it open.
    Look(-10.0f, 0.1f);
    EXPECT_EQ(manager->mainMenuState, MainMenuStates::Closing);
}

} // namespace
