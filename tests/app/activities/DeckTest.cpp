// The cruising deck: each character's gaze rule and busy flag, Selka's three stops, Grom's way
// from gesture to juggle to throw, and the cake's flight into the camera.

#include "app/activities/deck/LetsGetCruisingSceneController.h"
#include "tests/app/activities/JourneyTestSupport.h"

#include "engine/scene/Template.h"

#include <glm/glm.hpp>

#include <cmath>

namespace {

using engine::Ref;
using engine::SceneObject;
using Deck = LetsGetCruisingSceneController;

class DeckTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        grom = MakeCharacter("Grom", "Deck_Grom", 4);
        selka = MakeCharacter("Selka", "Deck_Selka", 4);
        tavi = MakeCharacter("Tavi", "Deck_Tavi");
        fishman = MakeCharacter("Fishman", "Deck_Fishman");
        bat = MakeCharacter("Bat", "Deck_Bat");
        bat->sceneObject().SetActive(false);
        SceneObject* hands = SceneObject::Create("GromHands");
        cake = SceneObject::Create("JuggleCake", hands);
        // The flight test turns the cake's first child, so the cake needs a model beneath it.
        SceneObject::Create("CakeModel", cake);
        cake->SetActive(false);
        ball = SceneObject::Create("JuggleBall", hands);
        ball->SetActive(false);
        tableCake = SceneObject::Create("TableCake");
        head = SceneObject::Create("GromHead");
        juggleHead = SceneObject::Create("GromJuggleHead");
        juggleHead->SetActive(false);
        trail = SceneObject::Create("SparkleTrail");
        greeting = SceneObject::Create("Captain")->AddComponent<engine::AudioSource>();
        greeting->clip = engine::AudioClip::FromPcm("greeting", 1, 1000, std::vector<float>(5000, 0.0f));

        deck = SceneObject::Create("Controller")->AddComponent<Deck>();
        // The references are set between adding the component and the first frame, because the
        // controller reports unset ones when it starts.
        deck->GromAnim = Ref<engine::Animator>(grom);
        deck->SelkaAnim = Ref<engine::Animator>(selka);
        deck->TaviAnim = Ref<engine::Animator>(tavi);
        deck->FishmanAnim = Ref<engine::Animator>(fishman);
        deck->BatSprite = Ref<engine::Animator>(bat);
        deck->JuggleCake = Ref<SceneObject>(cake);
        deck->JuggleBall = Ref<SceneObject>(ball);
        deck->TableCake = Ref<SceneObject>(tableCake);
        deck->GromAttachedHead = Ref<SceneObject>(head);
        deck->GromJuggleHead = Ref<SceneObject>(juggleHead);
        deck->SparkleTrailRoot = Ref<SceneObject>(trail);
        deck->CaptainLirGreetingAudioSource = Ref<engine::AudioSource>(greeting);
        deck->SmokePuffPrefab = engine::TemplateRef::Load("Deck_SmokePuff");
        Frame(); // Start
    }

    // One of Selka's flights: the bat's state and how long it flies, and where she lands.
    struct Flight {
        const char* batState;
        float wait;
        glm::vec3 stop;
        float angle;
    };
    // Sends Selka from her stop and checks the flight on the way: the bat flies its own state,
    // Selka is away until the flight's wait has passed and lands at the next stop just after.
    void FlySelka(const Flight& flight, int next) {
        deck->SelkaTriggered();
        Seconds(0.95f + kFrame);
        EXPECT_EQ(State(bat), flight.batState);
        EXPECT_TRUE(bat->sceneObject().activeSelf());
        Seconds(1.0f + flight.wait - 3 * kFrame);
        EXPECT_TRUE(deck->SelkaBusy) << flight.batState << ": still flying";
        EXPECT_FALSE(selka->sceneObject().activeSelf()) << flight.batState;
        Seconds(3 * kFrame);
        EXPECT_FALSE(deck->SelkaBusy) << flight.batState << ": landed";
        EXPECT_EQ(deck->SelkaPosition, next);
        EXPECT_TRUE(selka->sceneObject().activeSelf());
        EXPECT_FALSE(bat->sceneObject().activeSelf());
        const glm::vec3 at = selka->sceneObject().transform().position();
        EXPECT_NEAR(glm::length(at - flight.stop), 0.0f, 1e-3f) << flight.batState;
        EXPECT_NEAR(
            std::fmod(selka->sceneObject().transform().localEulerAngles().y - flight.angle + 720.0f, 360.0f),
            0.0f, 1e-2f)
            << flight.batState;
        Seconds(0.35f);
    }
    static constexpr Flight kFromSecondStop{
        "CruisinBatMoveToSecondStop", 11.6f, {18.82f, 0.05876708f, 80.73377f}, 90.0f};
    static constexpr Flight kFromThirdStop{
        "CruisinBatMoveToThirdStop", 9.43f, {0.43107f, 3.405f, 75.659f}, 14.81f};

    engine::Animator *grom, *selka, *tavi, *fishman, *bat;
    SceneObject *cake, *ball, *tableCake, *head, *juggleHead, *trail;
    engine::AudioSource* greeting = nullptr;
    Deck* deck = nullptr;
};

TEST_F(DeckTest, StartPosesTheCharactersAndGreetsOnce) {
    EXPECT_EQ(State(grom), "GromStandingStaticPose");
    EXPECT_EQ(State(tavi), "TaviSittingLoungeChairIdle");
    EXPECT_EQ(State(fishman), "FishmanWTray");
    // The first stop is at height 3.405, as the end of the flight test shows, so 3.405 - 0.1 gives
    // 3.305.
    const glm::vec3 at = selka->sceneObject().transform().position();
    EXPECT_NEAR(at.y, 3.305f, 1e-4f) << "0.1 below her first stop";
    EXPECT_NEAR(selka->sceneObject().transform().localEulerAngles().y, 14.81f, 1e-3f);
    EXPECT_FALSE(greeting->isPlaying());
    Seconds(3.0f);
    EXPECT_TRUE(greeting->isPlaying());
    // -1 means that no entry is sounding. Her own line comes later: 3 s plus 11.5 s puts the next
    // check at 14.5 s, when entry 2 is heard.
    EXPECT_EQ(PlayingEntry(selka), -1);
    Seconds(11.5f);
    EXPECT_EQ(PlayingEntry(selka), 2);
}

TEST_F(DeckTest, SelkaFliesToEachStopInTurnAndIgnoresGazesOnTheWay) {
    deck->SelkaTriggered();
    EXPECT_TRUE(deck->SelkaBusy);
    EXPECT_EQ(Heading(selka), "LeaningSnap");
    Seconds(0.95f);
    EXPECT_FALSE(selka->sceneObject().activeSelf());
    EXPECT_TRUE(bat->sceneObject().activeSelf());
    EXPECT_FALSE(trail->activeSelf());
    EXPECT_EQ(LogCount("SelkaPosition 0"), 1);
    EXPECT_NE(SceneObject::Find("Deck_SmokePuff"), nullptr);
    Frame();
    EXPECT_EQ(State(bat), "CruisinBatMoveToFirstStop");

    deck->SelkaTriggered(); // in flight: ignored
    deck->GromGazetriggeredAnimAction();
    EXPECT_EQ(State(grom), "GromStandingStaticPose") << "no gesture while Selka flies";
    Seconds(1.0f);
    EXPECT_TRUE(trail->activeSelf());
    EXPECT_TRUE(deck->GromBusy) << "Grom waits for her landing";
    deck->GromTriggerJuggling();
    EXPECT_EQ(deck->TimesGromTriggered, 0);

    Seconds(10.3043f + kFrame); // the waits end on whole frames
    EXPECT_EQ(deck->SelkaPosition, 1);
    EXPECT_FALSE(deck->SelkaBusy);
    EXPECT_TRUE(selka->sceneObject().activeSelf());
    EXPECT_FALSE(bat->sceneObject().activeSelf());
    const glm::vec3 at = selka->sceneObject().transform().position();
    EXPECT_NEAR(at.x, -16.12f, 1e-3f);
    EXPECT_NEAR(at.z, 93.30214f, 1e-3f);
    EXPECT_EQ(LogCount("SelkaPosition"), 1) << "the second gaze did nothing";

    Seconds(0.35f);
    EXPECT_FALSE(deck->GromBusy);
    EXPECT_EQ(deck->TimesGromTriggered, 1) << "her first landing starts the juggle";
    EXPECT_TRUE(deck->GromIsJuggling);
    EXPECT_FALSE(head->activeSelf());
    EXPECT_TRUE(juggleHead->activeSelf());

    // Sent on at once; 1 → 2 → 0, and round again.
    FlySelka(kFromSecondStop, 2);
    FlySelka(kFromThirdStop, 0);
    EXPECT_EQ(LogCount("Grom Triggered"), 1) << "later flights from 1 and 2 leave Grom alone";
}

// Her "Look at Grom" is due 14.5 s after the start; while she flies as the bat her figure is
// away, so the line waits for her landing and is heard then.
TEST_F(DeckTest, SelkaFlyingWhenHerLineIsDueSaysItWhenSheLands) {
    // As in the scene: her snap is over before she turns into the bat, and her channel does not
    // play by itself when she comes back.
    auto* group = selka->sceneObject().GetComponent<PlayAudioSoundGroupOnAnimCall>();
    group->SoundArray[3] = engine::AudioClip::FromPcm("snap", 1, 1000, std::vector<float>(300, 0.0f));
    selka->sceneObject().GetComponent<engine::AudioSource>()->playOnAwake = false;
    Seconds(12.5f);
    deck->SelkaTriggered();
    Seconds(2.5f);
    ASSERT_FALSE(selka->sceneObject().activeSelf()) << "she flies at 14.5 s";
    EXPECT_EQ(PlayingEntry(selka), -1);
    Seconds(0.95f + 1.0f + 10.3043f - 2.5f - kFrame);
    EXPECT_EQ(PlayingEntry(selka), -1) << "not before she is back";
    Seconds(4 * kFrame); // she lands and her line starts the frame after
    ASSERT_TRUE(selka->sceneObject().activeSelf());
    EXPECT_EQ(PlayingEntry(selka), 2);
}

// A throw in the first 1.375 s of the juggle, before the cake has been picked up: the cake that
// flies is seen and the table's is gone, and the juggle's own pick-up later changes nothing.
TEST_F(DeckTest, ACakeThrownBeforeTheJuggleShowsItFliesSeenAndLeavesTheTable) {
    SceneObject* camera = SceneObject::Create("Main Camera");
    camera->transform().SetPosition({0.0f, 1.6f, 10.0f});
    deck->GromTriggerJuggling();
    Seconds(0.5f);
    ASSERT_FALSE(cake->activeSelf());
    deck->StartFlyCakeToCamera(camera);
    EXPECT_TRUE(cake->activeInHierarchy());
    EXPECT_FALSE(tableCake->activeSelf());
    Seconds(1.375f);
    EXPECT_EQ(cake->parent(), camera);
    EXPECT_TRUE(cake->activeInHierarchy());
    EXPECT_FALSE(tableCake->activeSelf());
}

TEST_F(DeckTest, GromGesturesEveryFourSecondsUntilHeJugglesThenThrows) {
    deck->GromGazetriggeredAnimAction();
    EXPECT_EQ(Heading(grom), "GromGestureToSelka");
    EXPECT_TRUE(deck->GromBusy);
    // Four seconds are 240 frames. This stops at frame 238, and the three frames after it reach
    // 241, so the release is pinned to a narrow window.
    Seconds(4.0f - 2 * kFrame);
    EXPECT_TRUE(deck->GromBusy);
    Seconds(3 * kFrame);
    EXPECT_FALSE(deck->GromBusy);

    deck->GromTriggerJuggling();
    EXPECT_EQ(Heading(grom), "GromIdleTransition");
    EXPECT_FALSE(cake->activeSelf());
    // 1.375 s is 82.5 frames, which falls between two steps; the extra frame carries the check
    // past the mark. The cake in his hands and the one on the table swap here, and the ball
    // follows within another second.
    Seconds(1.375f + kFrame);
    EXPECT_TRUE(cake->activeSelf());
    EXPECT_FALSE(tableCake->activeSelf());
    EXPECT_FALSE(ball->activeSelf());
    Seconds(1.0f);
    EXPECT_TRUE(ball->activeSelf());

    deck->GromGazetriggeredAnimAction(); // while juggling: the throw
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
    EXPECT_EQ(PlayingEntry(grom), 1);
    EXPECT_TRUE(deck->GromBusy);
    // The throw leaves Grom busy, so this call must not raise the count above the 1 from the
    // earlier trigger.
    deck->GromTriggerJuggling();
    EXPECT_EQ(deck->TimesGromTriggered, 1) << "busy for good";
}

TEST_F(DeckTest, TheSecondJugglingTriggerThrowsTheCake) {
    // Starting to juggle does not make Grom busy, unlike the gaze gesture. That is why the second
    // call gets through in the same frame, raises the count to 2 and throws.
    deck->GromTriggerJuggling();
    deck->GromTriggerJuggling();
    EXPECT_EQ(deck->TimesGromTriggered, 2);
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
    EXPECT_EQ(PlayingEntry(grom), 1);
}

TEST_F(DeckTest, TaviFidgetsAgainFourSecondsLaterAndTheFishmanWalksOnce) {
    deck->TaviTriggered();
    deck->TaviTriggered();
    EXPECT_EQ(LogCount("Tavi Triggered"), 1);
    EXPECT_EQ(Heading(tavi), "TaviSittingLoungeChairFidget");
    Seconds(4.0f + kFrame);
    deck->TaviTriggered();
    EXPECT_EQ(LogCount("Tavi Triggered"), 2);

    deck->FishManTriggered();
    EXPECT_EQ(State(fishman), "WalkCycle01");
    // The walk uses two layers: layer 0 holds the walk cycle and layer 1 the mover. The mover has
    // an effect only if its layer has weight, hence the check for 1.
    EXPECT_TRUE(fishman->IsInState(1, "FishmanWalkMover01"));
    EXPECT_FLOAT_EQ(fishman->GetLayerWeight(1), 1.0f);
    Seconds(1.0f);
    // A restart would put the mover's time back to 0, and no frame is run before it is read, so a
    // value above 0.03 shows the first walk is still going.
    deck->FishManTriggered();
    EXPECT_GT(fishman->GetCurrentStateNormalizedTime(1), 0.03f) << "not restarted";
}

TEST_F(DeckTest, TheCakeReachesNinetyPercentInAboutPointNineSecondsThenTheVolleyballLoads) {
    SceneObject* camera = SceneObject::Create("Main Camera");
    camera->transform().SetPosition({0.0f, 1.6f, 10.0f});
    cake->SetActive(true);
    // The start is taken in world space before the cake leaves Grom's hands, so the distance flown
    // can be compared after its parent has changed.
    const glm::vec3 start = cake->transform().position();
    deck->StartFlyCakeToCamera(camera);
    EXPECT_EQ(LogCount(std::string(79, 'G')), 1);
    EXPECT_EQ(cake->parent(), nullptr);
    EXPECT_NEAR(cake->child(0)->transform().localEulerAngles().x, 90.0f, 1e-3f);
    int frames = 0;
    // Being parented to the camera marks the end of the flight. The limit of 200 frames keeps a
    // cake that never arrives from hanging the test.
    while (cake->parent() != camera && frames < 200) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(cake->parent(), camera);
    const float way = glm::length(cake->transform().position() - start) /
                      glm::length(camera->transform().position() - start);
    EXPECT_NEAR(way, 0.9f, 1.5f / 60.0f);
    // 0.9 s and one frame make 55 frames; the tolerance of 2.5 accepts 53 to 57.
    EXPECT_NEAR(frames * kFrame, 0.9f + kFrame, 2.5f * kFrame);
    EXPECT_EQ(PlayingEntry(grom), 0);

    // The scene change is due one second after the cake arrives: nothing at 59 frames, requested
    // by 61.
    Seconds(1.0f - kFrame);
    EXPECT_EQ(GameData::NextScene, SceneName::None);
    Seconds(2 * kFrame);
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_MonsterVolleyball);
}

TEST_F(DeckTest, PippoJoinsTheJuggleOverTwoSeconds) {
    engine::Animator* pippo = MakeCharacter("Pippo", "Deck_Pippo");
    deck->PippoAnim = Ref<engine::Animator>(pippo);
    deck->PippoLinkthenLerpToPosition();
    EXPECT_EQ(pippo->sceneObject().parent(), ball->parent());
    Seconds(1.0f);
    // Pippo starts at zero beside the ball, so halfway through the two seconds x is half of 0.183,
    // or 0.0915. One frame moves him about 0.0015, so the tolerance covers some three frames.
    EXPECT_NEAR(pippo->sceneObject().transform().localPosition().x, 0.0915f, 0.005f);
    Seconds(1.0f + 2 * kFrame);
    const glm::vec3 at = pippo->sceneObject().transform().localPosition();
    EXPECT_NEAR(at.x, 0.183f, 0.005f);
    EXPECT_NEAR(at.y, -0.193f, 0.005f);
}

using DeckParts = JourneyTest;

// Uses the bare fixture, so what this test does not set stays unset. The triggers must still keep
// their counts and flags when there is no animator to play on.
TEST_F(DeckParts, ACharacterWithoutItsAnimatorOrSoundGroupIsReportedOnceAndTheRestGoesOn) {
    engine::Animator* selka = MakeCharacter("Selka", "Deck_Selka"); // no sound group
    auto* deck = SceneObject::Create("Controller")->AddComponent<Deck>();
    deck->SelkaAnim = Ref<engine::Animator>(selka);
    Frame();
    EXPECT_EQ(LogCount("LetsGetCruisingSceneController on Controller: GromAnim is not set"), 1);
    EXPECT_EQ(LogCount("SelkaAnim (Selka) has no PlayAudioSoundGroupOnAnimCall"), 1);
    // Both calls count although there is no Grom to animate, which leaves the count at 2 before
    // Selka sets off.
    deck->GromTriggerJuggling();
    deck->GromTriggerJuggling();
    deck->GromGazetriggeredAnimAction();
    deck->TaviTriggered();
    deck->FishManTriggered();
    deck->SelkaTriggered();
    Seconds(14.5f);
    EXPECT_EQ(deck->SelkaPosition, 1) << "Selka still flies";
    // Her landing from stop 0 frees Grom and counts once more; past 2 nothing more happens.
    EXPECT_EQ(deck->TimesGromTriggered, 3);
    // With a null target the flight must not begin; the call logs the problem and returns.
    deck->StartFlyCakeToCamera(nullptr);
    EXPECT_EQ(LogCount("the cake has no throw target"), 1);
}

} // namespace
