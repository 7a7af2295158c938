// The UI event manager on its own: event log lines, bulk hiding of its child screens, the black
// panels, and the click handlers' callbacks. The screens' own behaviour is tested with each screen.

#include "app/ui/UIScreen_Instruction.h"
#include "app/ui/UIScreen_Manager.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

namespace {

// Exercises UIScreen_Manager with three plain child screens, checking its effects through the
// captured log, the screens' visibility, canvas alphas and callback counters. SetUp creates the
// manager and its children and steps once, so tests begin after start-up with the three screens
// visible. Events enter through TriggerUIEvent, through the click handlers or through the test
// flag. Panels and special screens are left unset except in the tests that need them.
class UIManager : public ::testing::Test {
protected:
    void SetUp() override {
        managerObject = engine::SceneObject::Create("UISCREEN_MANAGER");
        manager = managerObject->AddComponent<UIScreen_Manager>();
        for (const char* name : {"A", "B", "C"}) {
            auto* object = engine::SceneObject::Create(name, managerObject);
            auto* root = engine::SceneObject::Create(std::string(name) + "Root", object);
            auto* screen = object->AddComponent<UIScreen>();
            // A screen counts as visible by its main root, so each one gets a root of its own that
            // can be switched separately.
            screen->MainRoot = engine::Ref<engine::SceneObject>(root);
            screens.push_back(screen);
        }
        world.Step(kFrame);
    }
    engine::World world;
    // As a member it exists before SetUp runs, so it also catches what the manager logs at
    // start-up.
    engine::ScopedLogCapture log;
    engine::SceneObject* managerObject = nullptr;
    UIScreen_Manager* manager = nullptr;
    std::vector<UIScreen*> screens;
};

TEST_F(UIManager, EveryEventIsLoggedByNameAndOthersByNumber) {
    // Values 0 to 39 are the ones logged by name; 40 and -3 below lie just outside and must come
    // out as numbers.
    for (int value = 0; value < 40; ++value)
        manager->TriggerUIEvent(static_cast<UIEventTrigger>(value));
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: ClearUIScreen"));
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: Instruct_GetCloserToBramble"));
    EXPECT_TRUE(log.Contains("UIEventTrigger.Fail_OpenBook currenlty unsupported"));
    // SelectVRMode raises FadeToBlack_UnderUI itself.
    EXPECT_EQ(log.Count("TRIGGER UI EVENT: FadeToBlack_UnderUI"), 2u);
    manager->TriggerUIEvent(static_cast<UIEventTrigger>(40));
    manager->TriggerUIEvent(static_cast<UIEventTrigger>(-3));
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: 40"));
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: -3"));
    EXPECT_TRUE(log.Contains("False")) << "start-up logs isIOS";
    EXPECT_TRUE(manager->isANDROID);
}

TEST_F(UIManager, HideAllKeepsTheOneAskedAndSeesOnlyVisibleScreens) {
    EXPECT_EQ(manager->GetVisibleScreens().size(), 3u);
    screens[2]->MainRoot->SetActive(false);
    EXPECT_EQ(manager->GetVisibleScreens(), (std::vector<UIScreen*>{screens[0], screens[1]}));
    // Screen C is already off and B is the exception, so A is the one this call takes away.
    manager->HideAllScreens(true, screens[1]);
    EXPECT_FALSE(screens[0]->IsVisible());
    EXPECT_TRUE(screens[1]->IsVisible());
    // With no exception given, B goes too.
    manager->HideAllScreens(true, nullptr);
    EXPECT_TRUE(manager->GetVisibleScreens().empty());
}

TEST_F(UIManager, BlackPanelsFadeOverTheirTime) {
    auto* under = engine::SceneObject::Create("Under")->AddComponent<engine::CanvasGroup>();
    auto* over = engine::SceneObject::Create("Over")->AddComponent<engine::CanvasGroup>();
    // Both panels start clear, so any alpha seen later comes from the fades.
    under->alpha = over->alpha = 0.0f;
    manager->BlackOutBackgroundCG = engine::Ref<engine::CanvasGroup>(under);
    manager->BlackOutUICG = engine::Ref<engine::CanvasGroup>(over);
    manager->TriggerUIEvent(UIEventTrigger::FadeToBlack_UnderUI);
    manager->TriggerUIEvent(UIEventTrigger::FadeToBlack_OverUI);
    // Fifteen frames are 0.25 s, half of the 0.5 s fade, hence an alpha of 0.5.
    world.Run(15, kFrame);
    EXPECT_NEAR(under->alpha, 0.5f, 0.02f) << "linear over 0.5 s";
    // That makes 31 frames, one more than the fade needs, so the alpha must have stopped at
    // exactly 1.
    world.Run(16, kFrame);
    EXPECT_EQ(under->alpha, 1.0f);
    EXPECT_EQ(over->alpha, 1.0f);

    manager->BlackOutBackground(true, true, 0.5f); // forced: starts again from 0
    // Checked before a frame has run: a forced fade drops the alpha from 1 to 0 inside the call.
    EXPECT_EQ(under->alpha, 0.0f);
    manager->TriggerUIEvent(UIEventTrigger::FadeFromBlack_OverUI);
    world.Run(31, kFrame);
    EXPECT_EQ(over->alpha, 0.0f);
}

TEST_F(UIManager, ClickHandlersLogTheirNameAndRaiseWhatIsSet) {
    int accepted = 0, stopped = 0, vr = 0, threeSixty = 0;
    // The counter is 1 at the end although this handler is clicked twice, since the first click
    // comes before the callback is set.
    manager->OnClickActionAcceptTerms(); // nothing set: skipped
    manager->onActionAcceptTerms = [&] { ++accepted; };
    manager->onActionStopARTracking = [&] { ++stopped; };
    manager->onActionEnterVR = [&] { ++vr; };
    manager->onActionEnter360Mode = [&] { ++threeSixty; };
    manager->OnClickActionAcceptTerms();
    manager->OnClickSelectVRMode();
    manager->OnClickActionEnterVR();
    manager->OnClickActionEnter360Mode();
    manager->OnClickActionPlayWithoutBook();
    manager->OnClickInfoButton();
    manager->OnClickCredits();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(vr, 1);
    EXPECT_EQ(threeSixty, 1);
    for (const char* line :
         {"OnClickActionAcceptTerms", "OnClickSelectVRMode", "OnClickActionEnterVR",
          "OnClickActionEnter360Mode", "OnClickActionPlayWithoutBook", "OnClickInfoButton", "OnClickCredits"})
        EXPECT_TRUE(log.Contains(line)) << line;
    // The clicks above raise this event twice in all, yet the callback that stops tracking has run
    // just once.
    EXPECT_EQ(log.Count("TRIGGER UI EVENT: SelectVRMode"), 2u);
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: InfoPopup"));
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: CreditsPopup"));
}

TEST_F(UIManager, TestTriggerRaisesTheSelectedEvent) {
    auto* backdrop = engine::SceneObject::Create("Backdrop");
    backdrop->SetActive(false);
    manager->TEST_background = engine::Ref<engine::SceneObject>(backdrop);
    manager->TEST_Event_Selector = UIEventTrigger::Dismiss_VR;
    manager->TEST_Event = true;
    // One frame is enough for the manager to see the flag, clear it and raise the selected event.
    world.Step(kFrame);
    EXPECT_FALSE(manager->TEST_Event);
    EXPECT_TRUE(backdrop->activeSelf());
    EXPECT_TRUE(log.Contains("TRIGGER UI EVENT: Dismiss_VR"));
    // The three child screens were visible after SetUp; this event has taken them all off within
    // the same frame.
    EXPECT_TRUE(manager->GetVisibleScreens().empty());
}

TEST_F(UIManager, TheInstructionGetsItsPlayWithoutBookActionEachTimeItShows) {
    auto* object = engine::SceneObject::Create("Instruction", managerObject);
    auto* instruction = object->AddComponent<UIScreen_Instruction>();
    instruction->MainRoot = engine::Ref<engine::SceneObject>(engine::SceneObject::Create("Root", object));
    manager->uiScreen_Instruction = engine::Ref<UIScreen_Instruction>(instruction);
    instruction->onActionButton = nullptr; // as a completed hide leaves it
    // Raising the event has to set the action again, because the callback was emptied above.
    manager->TriggerUIEvent(UIEventTrigger::AR_Begins);
    // Calling an empty std::function throws, so the test stops here if the action is missing.
    ASSERT_TRUE(instruction->onActionButton);
    instruction->onActionButton();
    EXPECT_TRUE(log.Contains("OnClickActionPlayWithoutBook"));
}

} // namespace
