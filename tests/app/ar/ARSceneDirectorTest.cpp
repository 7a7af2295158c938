// The AR scene director: start-up and wiring to the UI manager, the current target, and the
// VR / 360 start that loads the current target's activity behind the loading scene.

#include "app/ar/ARSceneDirector.h"
#include "app/ar/ARSceneLoader.h"
#include "tests/app/ar/ArCoreTestSupport.h"

#include "engine/tracking/TrackerRuntime.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

// Tests act on the director either through the callbacks it installs on the manager or by calling
// its methods directly, and check the UI events taken from the log. Tests that study start-up
// itself, or need no manager, build the director on their own instead of calling StartScene.
class Director : public ArSceneTest {
protected:
    // The AR scene as it starts: the manager, Selka's voice and the director, then the frame in
    // which the director finds the manager and the next one, in which it initialises.
    void StartScene(bool isFullBook = true) {
        manager = MakeUIManager();
        voice = MakeSoundGroup("SelkaVOAudioSource");
        director = MakeDirector();
        // The edition is set after the component is added but before the first frame, so it is in
        // place when the director initialises.
        director->IsFullBook = isFullBook;
        Frame();
        Frame();
        // Start-up raises events of its own, ShowInfoButton and AR_Begins. Dropping them here lets
        // each test compare only the events it causes.
        TakeEvents();
    }

    UIScreen_Manager* manager = nullptr;
    PlayAudioSoundGroupOnAnimCall* voice = nullptr;
    ARSceneDirector* director = nullptr;
};

TEST_F(Director, EveryTargetLeadsToItsActivity) {
    struct Row {
        int target;
        SceneName fullBook;
        SceneName booklet;
    };
    const SceneName cruise = SceneName::ZV4_LetsGetCruising;
    const SceneName volley = SceneName::ZV4_MonsterVolleyball;
    // Only target 0 gives different activities for the two editions. The rows for -1, 16 and 1000
    // pin the fallback: a value with no activity of its own leads to the cruise in both editions.
    const Row rows[] = {
        {0, volley, cruise}, // no target seen yet
        {1, cruise, cruise},
        {2, cruise, cruise},
        {3, cruise, cruise},
        {4, cruise, cruise},
        {5, SceneName::ZV4_SailAway, SceneName::ZV4_SailAway},
        {6, SceneName::ZV4_DJ, SceneName::ZV4_DJ},
        {7, SceneName::ZV4_FireWorks, SceneName::ZV4_FireWorks},
        {8, volley, volley},
        {9, cruise, cruise},
        {10, cruise, cruise},
        {11, volley, volley},
        {12, SceneName::ZV4_DolphinSurfing, SceneName::ZV4_DolphinSurfing},
        {13, cruise, cruise},
        {14, cruise, cruise},
        {15, SceneName::ZV4_DJ, SceneName::ZV4_DJ}, // the DJ battle its show offers
        {-1, cruise, cruise},
        {16, cruise, cruise},
        {1000, cruise, cruise},
    };
    for (const Row& row : rows) {
        const auto target = static_cast<AR_Target>(row.target);
        EXPECT_EQ(ARSceneDirector::VRSceneFor(target, true), row.fullBook) << row.target;
        EXPECT_EQ(ARSceneDirector::VRSceneFor(target, false), row.booklet) << row.target;
    }
}

// Start-up goes step by step here: no manager, manager found, then initialised a frame later.
// StartScene would hide these stages, so the objects are made by hand.
TEST_F(Director, WaitsForTheUIManagerThenWiresItAndBeginsAR) {
    director = MakeDirector();
    EXPECT_EQ(LogCount("IN AWAKE!"), 1);
    EXPECT_TRUE(engine::TrackerRuntime::started()) << "the tracker starts with the director";
    Frame();
    Frame();
    // The log line ends with the name of what was found, so an attempt that finds nothing leaves
    // the bare prefix. LogCount compares whole lines and therefore counts failed and successful
    // attempts separately.
    EXPECT_EQ(LogCount("Trying to get UI_Screen_Manager: "), 2) << "one attempt a frame, none found";
    EXPECT_EQ(TakeEvents(), Events{});

    manager = MakeUIManager();
    Frame();
    EXPECT_EQ(LogCount("Trying to get UI_Screen_Manager: UISCREEN_MANAGER (UIScreen_Manager)"), 1);
    EXPECT_EQ(director->UIManager.get(), manager);
    EXPECT_FALSE(manager->onActionEnterVR) << "Init comes a frame after the manager was found";
    Frame();
    EXPECT_TRUE(manager->onActionAcceptTerms && manager->onActionStopARTracking && manager->onActionEnterVR &&
                manager->onActionEnter360Mode);
    EXPECT_EQ(TakeEvents(), (Events{"ShowInfoButton", "AR_Begins"}));
    // Initialisation already goes through the terms-accepted path once, without a call from the
    // UI. That is why the explicit call further down brings the count to 2.
    EXPECT_EQ(LogCount("Whoot! Terms Accepted"), 1);
    EXPECT_EQ(GameData::SaveData.EULAAccepted(), 1);
    Frame();
    EXPECT_EQ(LogCount("Trying to get UI_Screen_Manager: "), 2) << "no more looking once found";

    manager->onActionAcceptTerms();
    EXPECT_EQ(TakeEvents(), Events{"AR_Begins"});
    EXPECT_EQ(LogCount("Whoot! Terms Accepted"), 2);

    // Without this check the expectation after the stop could pass merely because the image
    // tracker had never been running.
    ASSERT_TRUE(engine::TrackerRuntime::imageTrackerRunning());
    manager->onActionStopARTracking();
    EXPECT_FALSE(engine::TrackerRuntime::imageTrackerRunning());
}

TEST_F(Director, AnInactiveManagerIsNotTaken) {
    director = MakeDirector();
    manager = MakeUIManager();
    // The manager is switched off before the first frame, so the director never has a chance to
    // see it active until it is switched on again.
    manager->sceneObject().SetActive(false);
    Frame();
    Frame();
    EXPECT_FALSE(director->UIManager);
    manager->sceneObject().SetActive(true);
    Frame();
    EXPECT_EQ(director->UIManager.get(), manager);
}

TEST_F(Director, OnlyBookTargetsBecomeCurrent) {
    StartScene();
    // None, 1, a negative value and 16 are all refused. Because the target stays None throughout,
    // no refused value leaks into the next round.
    for (int value : {0, 1, -3, 16}) {
        director->EnterArModeFor(static_cast<AR_Target>(value));
        EXPECT_EQ(director->CurrentARTarget(), AR_Target::None) << value;
    }
    EXPECT_EQ(TakeEvents(), Events{}) << "ignored values clear nothing";

    director->EnterArModeFor(AR_Target::ZV4_Ship);
    EXPECT_EQ(TakeEvents(), Events{"ClearUIScreen"});
    director->EnterArModeFor(AR_Target::ZV4_DJBook);
    EXPECT_EQ(director->CurrentARTarget(), AR_Target::ZV4_DJBook);
    // The prior target is the one that was current just before the latest accepted change, here
    // the ship before the DJ book.
    EXPECT_EQ(director->PriorARTarget, AR_Target::ZV4_Ship);
}

// The flag is worked out in the director's update by comparing the current target with the one
// seen at the previous update. EnterArModeFor alone therefore does not raise it, and it lasts
// until the next update.
TEST_F(Director, SceneChangedThisFrameHoldsForOneUpdateAfterEachChange) {
    StartScene();
    EXPECT_FALSE(director->SceneChangedThisFrame);

    director->EnterArModeFor(AR_Target::ZV4_Cover);
    EXPECT_FALSE(director->SceneChangedThisFrame) << "read at the next update";
    Frame();
    EXPECT_TRUE(director->SceneChangedThisFrame);
    EXPECT_EQ(director->LastFrameARTarget, AR_Target::ZV4_Cover);
    Frame();
    EXPECT_FALSE(director->SceneChangedThisFrame);

    director->EnterArModeFor(AR_Target::ZV4_Cover);
    // Entering the same target again still copies it into the prior one, so current and prior are
    // now equal although nothing changed.
    EXPECT_EQ(director->PriorARTarget, AR_Target::ZV4_Cover);
    Frame();
    EXPECT_FALSE(director->SceneChangedThisFrame) << "the same target again is no change";

    // Two changes between updates that end where they began are no change either.
    director->EnterArModeFor(AR_Target::ZV4_Ship);
    // Cover to ship to cover within one frame leaves the target the last update saw, so the
    // comparison finds no difference.
    director->EnterArModeFor(AR_Target::ZV4_Cover);
    Frame();
    EXPECT_FALSE(director->SceneChangedThisFrame);
}

TEST_F(Director, EnteringVRFromTheDogPageLoadsFetchInStereoAfterFiveSeconds) {
    StartScene();
    director->EnterArModeFor(AR_Target::ZV4_Bramble);
    TakeEvents();
    // The mode starts out as 360 so that the false read after entering VR proves the call reset
    // it.
    GameData::VR360mode = true;

    manager->onActionEnterVR();
    EXPECT_EQ(TakeEvents(), (Events{"ClearUIScreen", "Enter_VR"}));
    EXPECT_EQ(PlayingEntry(voice), 1);
    EXPECT_FALSE(GameData::VR360mode);
    // The choice is stored at once, while GameData::NextScene is filled only when the wait is
    // over.
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_SailAway);

    // Starting at 1 runs one frame fewer than the full wait: 5 s at 60 frames a second is 300
    // frames, the loop steps 299, and the single Frame after the check is the 300th.
    for (int i = 1; i < FramesFor(5.0f); ++i)
        Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::None) << "not before 5 s";
    Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_SailAway);
    // The loading scene becomes active one frame after the next scene has been set.
    Frame();
    EXPECT_EQ(ActiveScene(), "VRLoading");
}

TEST_F(Director, Entering360FromTheDolphinPagePlaysNoVoiceLine) {
    StartScene();
    director->EnterArModeFor(AR_Target::ZV4_DolphinBook);
    TakeEvents();

    manager->onActionEnter360Mode();
    EXPECT_EQ(TakeEvents(), Events{"ClearUIScreen"});
    // PlayingEntry gives -1 when the channel is silent. This and the missing Enter_VR event are
    // what set the 360 start apart from the VR start above.
    EXPECT_EQ(PlayingEntry(voice), -1);
    EXPECT_TRUE(GameData::VR360mode);
    for (int i = 0; i < FramesFor(5.0f); ++i)
        Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_DolphinSurfing);
}

TEST_F(Director, BeforeAnyTargetTheEditionPicksTheActivity) {
    for (bool fullBook : {true, false}) {
        director = MakeDirector();
        director->IsFullBook = fullBook;
        // The trigger is called without a frame or a manager, so the choice depends only on the
        // edition and the absent target.
        director->EnterVRTriggered();
        EXPECT_EQ(director->NextSceneToLaod,
                  fullBook ? SceneName::ZV4_MonsterVolleyball : SceneName::ZV4_LetsGetCruising);
        engine::SceneObject::Destroy(&director->sceneObject());
        // The frame lets the destruction take effect before the next round creates another
        // director.
        Frame();
    }
}

// Both starts share the NextSceneToLaod field. The first wait began at 0 s and ends at 5 s, after
// the 2 s and 3 s stepped here (120 + 180 frames), while the second would end only at 7 s. The
// scene set at 5 s is therefore the later choice, read at the end of the first wait.
TEST_F(Director, TheSceneChosenLastIsLoadedWhenTheFirstWaitEnds) {
    StartScene();
    director->EnterArModeFor(AR_Target::ZV4_Cover);
    director->EnterVRTriggered();
    for (int i = 0; i < FramesFor(2.0f); ++i)
        Frame();
    director->EnterArModeFor(AR_Target::ZV4_FireWorks);
    director->Enter360Triggered();
    for (int i = 0; i < FramesFor(3.0f); ++i)
        Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_FireWorks) << "the first wait reads the later choice";
    EXPECT_TRUE(GameData::VR360mode);
}

TEST_F(Director, PlayWithoutBookKeepsTheViewingMode) {
    StartScene(/*isFullBook=*/false);
    director->EnterArModeFor(AR_Target::ZV4_DolphinBook);
    TakeEvents();
    // Setting the 360 mode first shows that this start leaves it alone, unlike the VR start, which
    // clears it.
    GameData::VR360mode = true;
    director->PlayWithoutBookTriggered();
    EXPECT_EQ(TakeEvents(), Events{"Enter_VR"});
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_LetsGetCruising)
        << "the edition's default, not the page's";
    for (int i = 0; i < FramesFor(5.0f); ++i)
        Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_LetsGetCruising);
    EXPECT_TRUE(GameData::VR360mode);
}

TEST_F(Director, AManagerOutlivingTheDirectorCallsNothing) {
    StartScene();
    engine::SceneObject::Destroy(&director->sceneObject());
    Frame();
    // The manager still holds the callbacks that the director installed. Calling them after its
    // destruction must be harmless and raise no event.
    manager->onActionEnterVR();
    manager->onActionAcceptTerms();
    EXPECT_EQ(TakeEvents(), Events{});
}

TEST_F(Director, TheLoaderSceneReplacesItselfWithTheARBook) {
    engine::SceneObject::Create("Loader")->AddComponent<ARSceneLoader>();
    Frame();
    Frame();
    EXPECT_EQ(ActiveScene(), "ARBook");
    // The old scene's objects have to be gone as well, not just the active scene's name changed.
    EXPECT_EQ(engine::SceneObject::Find("Loader"), nullptr);
}

} // namespace
