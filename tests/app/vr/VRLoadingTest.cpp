// The VR loading scene over the real build: the card and voice-over of each destination, the bar
// that holds at 0.9 while the load waits, activation after the voice-over, destinations without a
// card, and broken set-ups that log once and go on.

#include "tests/app/core/AppFixture.h"

#include "app/vr/VRLoading_Controller.h"
#include "app/vr/WSUIScreen_LoadingBar.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

namespace {

// Most tests set GameData::NextScene, directly or through LoadSceneWithLoadingBar, let the loading
// scene start, and follow its controller, its bar and the active scene frame by frame. The
// destination decides the splash index, which in turn picks the card and the voice-over. A
// voice-over that is still playing holds back activation. Controller and BarFill look up objects
// of the loading scene, so they are of use only while that scene is active.
class VRLoading : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }

    VRLoading_Controller* Controller() const {
        // The object may be gone once the destination has taken over, so a failed lookup gives
        // null instead of being dereferenced.
        engine::SceneObject* object = engine::SceneObject::Find("VRLoadingController");
        return object ? object->GetComponent<VRLoading_Controller>() : nullptr;
    }
    float BarFill() const {
        return world->FindObject("VRLoadingCanvas/LoadingBar/BarRoot/Fill", true)
            ->GetComponent<engine::Image>()
            ->fillAmount;
    }
    // Frames until the active scene is `name`, at most `limit`; the count, or -1.
    int FramesUntil(const std::string& name, int limit) {
        // The scene is checked after each frame, so the lowest possible count is 1. Callers test
        // for more than 0, which turns the -1 of a run-out limit into a failure.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (ActiveScene() == name) return i;
        }
        return -1;
    }
};

TEST_F(VRLoading, SplashIndexFollowsTheTable) {
    // The index is the position in the card arrays, and -1 stands for a destination without a
    // card.
    const std::pair<SceneName, int> table[] = {
        {SceneName::ZV4_LetsGetCruising, 0},
        {SceneName::ZV4_MonsterVolleyball, 1},
        {SceneName::ZV4_DolphinSurfing, 2},
        {SceneName::ZV4_FireWorks, 3},
        {SceneName::ZV4_SailAway, 4},
        {SceneName::ZV4_DJ, 5},
        {SceneName::ZV4_Booklet_AR, 6},
        {SceneName::ZV4_Cover, -1},
        {SceneName::ZV4_Booklet_AllAboard, -1},
        {SceneName::None, -1},
        {SceneName::EULA, -1},
    };
    for (auto [scene, index] : table)
        EXPECT_EQ(VRLoading_Controller::SplashIndexOf(scene), index) << static_cast<int>(scene);
}

TEST_F(VRLoading, BarHoldsAtNineTenthsUntilTheVoiceOverEndsThenTheDestinationTakesOver) {
    const int unloads = engine::Assets::unloadCount(), collects = engine::Assets::collectCount();
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_SailAway);
    Frames(1);
    ASSERT_EQ(ActiveScene(), "VRLoading");
    VRLoading_Controller* controller = Controller();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->splashIndex, 4);
    EXPECT_TRUE(controller->isFullBook);
    EXPECT_EQ(engine::SceneObject::Find("VRLoadingCanvas/Splash")->GetComponent<engine::Image>()->sprite,
              "Splash_SailAway");
    engine::AudioSource* voice = controller->LoadingAudio[4].get();
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_TRUE(controller->isPlayignAudio);
    EXPECT_EQ(engine::Assets::unloadCount(), unloads + 1) << "unused assets go in the start frame";
    EXPECT_EQ(engine::Assets::collectCount(), collects);
    Frames(1);
    EXPECT_EQ(engine::Assets::collectCount(), collects + 1) << "and the collection runs the frame after";

    // The voice-over (2.5 s) outlasts the load: the bar stops at 0.9 and the scene stays.
    float highest = 0.0f;
    int frames = 0;
    while (controller->isPlayignAudio && frames < 600) {
        highest = std::max(highest, BarFill());
        Frames(1);
        ++frames;
        ASSERT_EQ(ActiveScene(), "VRLoading");
    }
    EXPECT_FLOAT_EQ(highest, 0.9f);
    EXPECT_FLOAT_EQ(BarFill(), 1.0f) << "full at completion";
    EXPECT_NEAR(frames / 60.0f, 2.5f - 2.0f / 60.0f, 2.0f / 60.0f) << "the voice-over ends after its 2.5 s";
    EXPECT_FALSE(log.Contains("Loading Screen Faded out"));

    // Fade 0.25 s, then 0.1 s, then the destination's first frame.
    const int after = FramesUntil("Fetch", 60);
    EXPECT_TRUE(log.Contains("Loading Screen Faded out"));
    EXPECT_NEAR(after / 60.0f, 0.35f, 2.5f / 60.0f);
    EXPECT_FALSE(log.Contains("LOAD SEQUENCE AND AUDIO COMPLETE"));
}

// Each destination's name sits above its picture, not across the top of it (where the
// characters' heads are).
TEST_F(VRLoading, TheDestinationsNameSitsAboveItsPicture) {
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_FireWorks);
    Frames(2);
    ASSERT_EQ(ActiveScene(), "VRLoading");
    engine::SceneObject* splash = engine::SceneObject::Find("VRLoadingCanvas/Splash");
    engine::SceneObject* names = engine::SceneObject::Find("VRLoadingCanvas/LevelNames");
    ASSERT_TRUE(splash && names);
    // Heights in the canvas's units: the picture's top against each banner's bottom.
    const auto* picture = splash->GetComponent<engine::RectTransform>();
    const float pictureTop = splash->transform().localPosition().y + picture->rect().max().y;
    ASSERT_GT(names->childCount(), 6u);
    for (std::size_t i = 0; i < names->childCount(); ++i) {
        const engine::SceneObject& name = *names->child(i);
        SCOPED_TRACE(name.path());
        const float bottom = names->transform().localPosition().y + name.transform().localPosition().y +
                             name.GetComponent<engine::RectTransform>()->rect().min().y;
        EXPECT_GE(bottom, pictureTop - 1.0f);
    }
}

TEST_F(VRLoading, TheCanvasTurnsOnceToTheViewersHeading) {
    // In stereo the camera is on the head, turned 90 degrees right when the scene comes.
    engine::XRSettings::LoadDeviceByName("cardboard");
    Frames(1);
    engine::XRSettings::SetEnabled(true);
    engine::XRSettings::system().head().Set(0.0f, 90.0f);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_SailAway);
    Frames(1);
    ASSERT_TRUE(Controller()->knowStartingAngle);
    const engine::Transform& canvas = world->FindObject("VRLoadingCanvas")->transform();
    EXPECT_LT(glm::distance(canvas.position(), glm::vec3(3, 0, 0)), 1e-4f) << "still three units ahead";
    EXPECT_LT(glm::distance(canvas.forward(), glm::vec3(1, 0, 0)), 1e-4f);
    engine::XRSettings::system().head().Set(0.0f, 0.0f);
    Frames(5);
    EXPECT_LT(glm::distance(canvas.position(), glm::vec3(3, 0, 0)), 1e-4f) << "turned once only";
}

TEST_F(VRLoading, ADestinationWithoutACardLoadsWithoutOne) {
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_Booklet_AllAboard);
    Frames(1);
    ASSERT_TRUE(Controller());
    EXPECT_EQ(Controller()->splashIndex, -1);
    // With no voice-over, nothing holds the bar back once the load is ready.
    EXPECT_FALSE(Controller()->isPlayignAudio);
    // 0.1 s, ten frames of loading, fade and pause: well under a second.
    EXPECT_GT(FramesUntil("LetsGetCruising", 60), 0);
    // An index of -1 is a normal case, so it must not be reported as a missing picture.
    EXPECT_FALSE(log.Contains("no splash picture"));
}

TEST_F(VRLoading, ADestinationThatNamesNoSceneLeadsBackToTheBook) {
    for (SceneName nowhere : {SceneName::None, SceneName::ZV4_Cover}) {
        SCOPED_TRACE(static_cast<int>(nowhere));
        // The message is counted exactly, so the line left by the first destination has to go
        // before the second is tried.
        log.sink().Clear();
        GameData::LoadSceneWithLoadingBar(nowhere);
        Frames(1);
        ASSERT_EQ(ActiveScene(), "VRLoading");
        EXPECT_EQ(log.Count("names no scene; returning to the AR book"), 1u);
        // The fallback is written back into GameData, which is why the card below is the book's,
        // index 6.
        EXPECT_EQ(GameData::NextScene, SceneName::ZV4_Booklet_AR);
        EXPECT_EQ(Controller()->splashIndex, 6) << "with the book's card";
        EXPECT_GT(FramesUntil("ARBook", 400), 0);
    }
}

TEST_F(VRLoading, ADestinationWhoseSceneIsNotInTheBuildLeadsBackToTheBook) {
    // A catalogue value with a scene file the build does not hold.
    ASSERT_EQ(GameData::GetSceneFileName(SceneName::Scene2), "B1S2");
    ASSERT_LT(world->scenes().GetBuildIndexByName("B1S2"), 0);
    GameData::LoadSceneWithLoadingBar(SceneName::Scene2);
    Frames(1);
    ASSERT_EQ(ActiveScene(), "VRLoading");
    EXPECT_EQ(
        log.Count("the scene 'B1S2' of destination Scene2 is not in the build; returning to the AR book"),
        1u);
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_Booklet_AR);
    EXPECT_EQ(Controller()->splashIndex, 6) << "with the book's card";
    EXPECT_GT(FramesUntil("ARBook", 400), 0);
}

TEST_F(VRLoading, TheEditorIndexWithoutASceneRunsTheBarAndStays) {
    world->scenes().LoadScene("VRLoading");
    Frames(1);
    // Set up as the editor override would: a card for a destination that names no scene.
    VRLoading_Controller* controller = Controller();
    // The override takes the place of the index that NextScene gives: None alone would yield -1.
    controller->TEST_SplashIndex = 3;
    // Without clips there is no voice-over to wait for, so the bar's own progress sets the pace.
    controller->LoadingAudio_FullBook.clear();
    // Written after the scene's first frame, because the controller replaces a destination without
    // a scene when it starts. The order matters: Init reads NextScene below.
    GameData::NextScene = SceneName::None;
    log.sink().Clear();
    controller->Init();
    EXPECT_EQ(controller->splashIndex, 3);
    Frames(80);
    // The first 6 frames are the 0.1 s pause, so 74 frames of filling give about 0.74.
    EXPECT_NEAR(BarFill(), (80 - 6) * 0.01f, 0.02f) << "a hundredth a frame";
    // With these the total is 140 frames, past the 106 that the pause and a full bar need.
    Frames(60);
    EXPECT_TRUE(log.Contains("LOAD SEQUENCE AND AUDIO COMPLETE"));
    EXPECT_FALSE(log.Contains("returning to the AR book"));
    EXPECT_EQ(ActiveScene(), "VRLoading");
}

// Built by hand, so its arrays can be short and its camera missing.
TEST_F(VRLoading, ShortArraysAndAMissingCameraLogOnceAndTheLoadGoesOn) {
    // Kept inactive until its fields are set, so that the start code meets the short array and the
    // empty one.
    engine::SceneObject* object = engine::SceneObject::Create("BrokenLoader");
    object->SetActive(false);
    auto* controller = object->AddComponent<VRLoading_Controller>();
    controller->SplashSprites_FullBook = {"Splash_LetsGetCruising", "Splash_MonsterVolleyball"};
    GameData::NextScene = SceneName::ZV4_DJ; // splash index 5
    object->SetActive(true);
    Frames(1);
    EXPECT_EQ(log.Count("no MainCamera; the loading card is not turned to the viewer"), 1u);
    EXPECT_EQ(log.Count("no splash picture for splash index 5 (SplashSprites_FullBook holds 2)"), 1u);
    // The level-name card is dealt with later than the picture, so its message needs some more
    // frames. The exact count of 1 also shows that it does not repeat.
    Frames(10);
    EXPECT_EQ(log.Count("no level-name card for splash index 5 (LevelNameCanvasGroups_FullBook holds 0)"),
              1u);
    EXPECT_GT(FramesUntil("DJBook", 120), 0);
}

} // namespace

namespace {

// This test needs no app scene: a bare world and a two-level bar are enough.
TEST(WorldSpaceLoadingBar, PulsesWhileShownAndTurnsAtEachEnd) {
    engine::World world;
    engine::SceneObject* object = engine::SceneObject::Create("Bar");
    object->SetActive(false);
    engine::SceneObject* root = engine::SceneObject::Create("Root", object);
    auto* fill = engine::SceneObject::Create("Fill", root)->AddComponent<engine::Image>();
    fill->color = {0.0f, 0.5f, 1.0f, 1.0f};
    auto* bar = object->AddComponent<WSUIScreen_LoadingBar>();
    bar->MainRoot = engine::Ref<engine::SceneObject>(root);
    bar->FillBar = engine::Ref<engine::Image>(fill);
    object->SetActive(true);
    world.Step(1.0f / 60.0f);
    // The pulse colour is the fill colour moved halfway to white: red 0 becomes 0.5, green 0.5
    // becomes 0.75 and blue stays 1.
    EXPECT_EQ(bar->pulseColor, engine::Color(0.5f, 0.75f, 1.0f, 1.0f));

    bar->ShowScreen(true);
    EXPECT_TRUE(bar->isPulsing);
    EXPECT_TRUE(root->activeSelf());
    int frames = 0;
    // Runs until the direction flips, or 400 frames at most.
    while (bar->pulseDir > 0.0f && frames < 400) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 126) << "125 steps up to the end, and the turn in the next frame";
    // Each step is 1/125 = 0.008. The frame that turns also takes the first step down, so the
    // value is 1 - 0.008.
    EXPECT_NEAR(bar->pulsePct, 0.992f, 1e-4f);
    // Red runs between 0 in the fill colour and 0.5 in the pulse colour, so it reads as half the
    // percentage, here 0.496.
    EXPECT_NEAR(fill->color.r, 0.5f * bar->pulsePct, 1e-4f);
    bar->SetFill(0.4f);
    EXPECT_EQ(fill->fillAmount, 0.4f);

    bar->HideScreen(true);
    EXPECT_FALSE(bar->isPulsing);
    EXPECT_FALSE(root->activeSelf());
    // Hiding freezes the pulse where it is: a further frame must not move it.
    const float pct = bar->pulsePct;
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(bar->pulsePct, pct);
}

} // namespace
