// The booklet's shows step by step on a page built in code: what each step shows, plays and
// raises, at which frame; taps and holds; the VR button and the activity each show leads to; and
// a page taken over mid-show or lost while its show runs.

#include "app/ar/AR_Fireworks_Controller.h"
#include "app/core/GameData.h"
#include "app/ui/UIScreen.h"
#include "app/vr/HeadLookController.h"
#include "tests/app/ar/ShowTestSupport.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::SceneObject;

// Drives booklet pages through their shows one frame at a time and compares a recorded timeline of
// events, sounds, animations and visibility changes with expected frames. A test builds a page and
// its props, marks the page as tracked with Find, then mixes steps, taps and camera moves and
// checks what was recorded at which offset. Steps stand for milliseconds, so fifteen seconds of
// show are 15000 steps. Offsets are counted either from the frame Find returns or from the one
// after it, where the director has reported the change, so check the base before editing a table.
class BookletShows : public ShowTest {
protected:
    // Finds the page in the next frame; returns that frame.
    long Find(AR_Booklet_Target* target) {
        // Tracking is switched on between frames, so the page first notices it inside the step
        // that follows. The frame returned is therefore the one in which the page was found, not
        // the one in which the flag was set.
        SetTracked(target, true);
        Step();
        return frame;
    }
};

// Runs the cover's whole show with no tap, since its steps follow one another by time alone. The
// props are made first because the show works through the pointers set on the page.
TEST_F(BookletShows, CoverShowsSelkaThenSendsTheChildIntoTheBook) {
    AR_Booklet_Target* cover = MakeTarget(AR_Target::ZV4_Cover);
    // Picks the branch that ends in the open-book instruction. The last check of this test makes
    // sure the full-book instruction was not raised as well.
    cover->IsFullBook = false;
    engine::Animator* selka = AnimatedProp("Selka");
    SoundsOn(&selka->sceneObject());
    cover->SelkaAnim = selka;
    cover->SelkaCenter = Prop("SelkaCenter", &selka->sceneObject(), true);
    SceneObject* hand = Prop("SelkaLeftHand", &selka->sceneObject(), true);
    cover->SelkaLeftHand = hand;
    cover->SelkaCellPhone = Prop("Phone", nullptr, true);
    cover->VRGoggles = Prop("Goggles", nullptr, true);
    SceneObject* desk = Prop("DJStation");
    // A pop multiplies the scale it finds on the object, as the ScalePop test below shows, so a
    // desk left at zero would stay invisible. Starting at zero proves that the show sets a scale
    // of its own before popping the desk in.
    desk->transform().SetLocalScale(glm::vec3(0.0f));
    cover->DJStation = desk;
    cover->Frisbee = AnimatedProp("Frisbee");
    cover->VornBatSprite = AnimatedProp("Bat");

    const long found = Find(cover);
    Step();
    const long start = At(Event("ShowAudioHint"), found);
    ASSERT_EQ(start, found + 1) << "the cover starts once the director reports the change";
    // The goggles hang on Selka's left hand, so the position, rotation and scale checked next are
    // local to the hand and not world values.
    EXPECT_EQ(cover->VRGoggles->parent(), hand);
    const engine::Transform& goggles = cover->VRGoggles->transform();
    EXPECT_NEAR(glm::distance(goggles.localPosition(), glm::vec3(0.011f, -0.069f, -0.012f)), 0.0f, 1e-6f);
    // The dot product of two unit quaternions is 1 when they are equal. It would be -1 for the
    // negated quaternion, although that is the same rotation, so this check also depends on the
    // sign.
    EXPECT_NEAR(glm::dot(goggles.localRotation(), engine::math::Euler(-63.843f, 72.938f, 14.839f)), 1.0f,
                1e-5f);
    EXPECT_EQ(goggles.localScale(), glm::vec3(0.395388f));
    EXPECT_EQ(CountNamed("SmokePuff"), 1);

    // The desk pops in from the scale the show gives it, and out again.
    Step(static_cast<int>(start + 12117 + 150 - frame));
    // The desk is shown at offset 12117 and its pop lasts 300 frames, so 150 frames later it is
    // half grown. The step count subtracts the current frame, which keeps the target frame fixed
    // even if earlier lines step more or less.
    EXPECT_NEAR(desk->transform().localScale().x, 0.5f, 0.01f);
    Step(1000);
    EXPECT_EQ(desk->transform().localScale(), glm::vec3(1.0f));
    // Stops exactly on the last event, where the coroutine must still be running; the single step
    // after it must finish it.
    Step(static_cast<int>(start + 33217 - frame));
    EXPECT_TRUE(cover->DirectorCoroutine.running());
    Step();
    EXPECT_TRUE(cover->DirectorCoroutine.done()) << "ends one frame after its last event";
    // The desk starts to shrink at 14117 and is hidden when its 300 frame pop ends, at about
    // 14417. That end gets a tolerance of two frames here, which is why it is missing from the
    // exact table below.
    EXPECT_NEAR(At("DJStation hidden", start) - start, 14117 + 300, 2);
    EXPECT_EQ(desk->transform().localScale(), glm::vec3(0.0f));
    EXPECT_EQ(CountNamed("SmokePuff"), 4);

    // The first number in a row is the offset in frames from start, so 9717 means 9.717 seconds
    // into the show. Rows with the same offset fall in the same frame, such as the goggles
    // appearing as the phone goes away at 16717.
    ExpectSteps(start, {{0, "Phone hidden"},
                        {0, "Goggles hidden"},
                        {0, "Selka shown"},
                        {0, "Selka 0"},
                        {0, "Selka plays Suprise_Full"},
                        {9717, "Frisbee shown"},
                        {9717, "Frisbee plays SelkaCoverFrisbeeThrow"},
                        {9717, "FX 0"},
                        {10217, "FX 1"},
                        {12117, "DJStation shown"},
                        {15117, "Phone shown"},
                        {16717, "Goggles shown"},
                        {16717, "Phone hidden"},
                        {17717, "Anims should restart"},
                        {21717, "Selka hidden"},
                        {21717, "Bat shown"},
                        {21717, "Bat plays VornBatFlyIntoBook"},
                        {22217, Event("Instruct_OpenBook")},
                        {25217, "VO 0"},
                        {25217, "Bat hidden"},
                        {29217, Event("Instruct_ScanPortal_AllAboard")},
                        {30217, "VO 9"},
                        {33217, Event("Fail_ScanPortal_AllAboard")}});
    EXPECT_EQ(Count(Event("Instruct_OpenFullBook")), 0);
}

// Checks that a long hold pauses the first 8000 frame phase. Without the pause the scan
// instruction would come during the hold or too soon after it.
TEST_F(BookletShows, ShipHoldPlaysItsSoundsOnceAndTheHoldDoesNotCountTowardsTheFirstPhase) {
    AR_Booklet_Target* ship = MakeTarget(AR_Target::ZV4_Ship);
    engine::Animator* boat = AnimatedProp("Ship");
    SoundsOn(&boat->sceneObject());
    ship->ShipARAnim = boat;

    const long start = Find(ship) + 1;
    // Find leaves the test one frame before start, so 251 steps end on start + 250, the frame of
    // the tap hint.
    Step(251);
    ExpectSteps(start, {{0, Event("ClearUIScreen")},
                        {0, "Ship shown"},
                        {0, "Ship plays ShipAR_Arrive"},
                        {0, "Ship 0"},
                        {250, Event("ShowTapHint")}});
    EXPECT_TRUE(ship->currentlyRunning);

    Step(static_cast<int>(start + 999 - frame));
    const long pressed = Press();
    // The hold is made longer than the whole 8000 frame phase on purpose. If held frames counted,
    // the instruction would already have been raised by the release, and the count of zero below
    // would fail.
    Step(9999);
    const long released = Release();
    EXPECT_TRUE(HasAt(pressed, "Ship 1"));
    EXPECT_TRUE(HasAt(released, "Ship 2"));
    EXPECT_EQ(Count("Ship 1"), 1);
    EXPECT_EQ(Count("Ship 2"), 1);
    EXPECT_EQ(Count(Event("Instruct_ScanPortal_AllAboard")), 0);

    // The phase counts the frames before the hold and the one it started in; the rest follow.
    const long counted = pressed - (start + 250) + 1;
    // With pressed at start + 1000, counted is 751, so 7249 frames of the phase remain and the
    // instruction is due about 7250 frames after the release. The limit of 9000 leaves room for
    // that, and a negative result means it never came.
    const long instruct = StepUntil(Event("Instruct_ScanPortal_AllAboard"), 9000);
    ASSERT_GE(instruct, 0);
    EXPECT_NEAR(instruct, released + (8000 - counted) + 1, 2);
    EXPECT_TRUE(HasAt(instruct, "VO 4"));

    // Then holds play their sounds for as long as the show runs.
    Step(500);
    const long again = Press();
    Step(300);
    const long letGo = Release();
    EXPECT_TRUE(HasAt(again, "Ship 1"));
    EXPECT_TRUE(HasAt(letGo, "Ship 2"));
    Step(20000);
    EXPECT_TRUE(ship->DirectorCoroutine.running()) << "the ship's show never ends by itself";
}

// Follows the cake from Grom's hand to the camera and back for a second run. The director's
// coroutine covers the show only up to the tap; the flight, the VR button and the last voice line
// come from the throw action afterwards.
TEST_F(BookletShows, FoodFightWaitsForATapAndTheCakeSticksToTheCamera) {
    AR_Booklet_Target* food = MakeTarget(AR_Target::ZV4_FoodFight);
    food->GromGO = Prop("Grom");
    engine::Animator* grom = AnimatedProp("GromAnim", true);
    SoundsOn(&grom->sceneObject());
    food->GromAnim = grom;
    SceneObject* holder = Prop("GromProp2", nullptr, true);
    holder->transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    SceneObject* cake = Prop("Cake", holder);
    SceneObject* mesh = SceneObject::Create("CakeMesh", cake);
    food->GromProp2 = holder;
    food->GromCake = cake;
    // The cake starts at z 0 under its holder and the camera stands at z 10 with the same x and y.
    // The flight is thus 10 units long along z, and 85 % of it ends at z 8.5.
    camera->transform().SetPosition({1.0f, 0.0f, 10.0f});

    const long start = Find(food);
    Step(500);
    ExpectSteps(start, {{0, "Grom shown"},
                        {0, "GromAnim plays GromJuggling"},
                        {0, "Cake shown"},
                        {0, "Grom Startxxxxxxx"},
                        {1, "Ambient 0"},
                        {1, Event("ShowTapHint")},
                        {1, "Waiting for finger tap"}});
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);
    EXPECT_FALSE(grom->GetBool("GromThrowCake"));
    const long tap = Tap();
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
    ExpectSteps(tap, {{0, Event("HideTapHint")}, {0, "VO 5"}});
    Step();
    // The coroutine ends right after the tap, so a finished DirectorCoroutine does not mean that
    // the page has nothing more to show.
    EXPECT_TRUE(food->DirectorCoroutine.done());

    // Grom's throw event, as the relay sends it.
    const long thrown = frame;
    food->GromThrowCakeAnimAction(camera);
    EXPECT_TRUE(log.Contains(std::string(79, 'G')));
    // The cake leaves the holder for the flight, so the moving hand no longer carries it along.
    EXPECT_EQ(cake->parent(), nullptr);
    EXPECT_NEAR(glm::dot(mesh->transform().localRotation(), engine::math::Euler(90.0f, 0.0f, 0.0f)), 1.0f,
                1e-5f);

    // At a rate of 1 per second, 850 frames bring the cake 85 % of the way, and the arrival is
    // handled in the next frame, hence 851.
    const long arrived = StepUntil(Event("VR_Button_LetsGetCruising"), 2000);
    EXPECT_NEAR(arrived - thrown, 851, 2) << "85 % of the way at 1 per second, then the frame after";
    EXPECT_EQ(cake->parent(), camera);
    EXPECT_NEAR(cake->transform().position().z, 8.5f, 0.03f);
    EXPECT_TRUE(HasAt(arrived, "GromAnim 0"));
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_LetsGetCruising);
    // Once parented to the camera, the cake must move with it. Raising the camera by 2 without a
    // step in between has to raise the cake by the same 2.
    const glm::vec3 stuck = cake->transform().position();
    camera->transform().SetPosition({1.0f, 2.0f, 10.0f});
    EXPECT_NEAR(glm::distance(cake->transform().position(), stuck + glm::vec3(0, 2, 0)), 0.0f, 1e-4f);
    Step(4000);
    EXPECT_TRUE(HasAt(arrived + 4000, "VO 9"));

    // Found anew after the throw: the new run waits for a new tap before Grom throws again.
    SetTracked(food, false);
    Step();
    Find(food);
    Step(2);
    EXPECT_EQ(Count("Grom Startxxxxxxx"), 2);
    EXPECT_FALSE(grom->GetBool("GromThrowCake"));
    // ...with the cake back in Grom's hand, as a hand-over's reset leaves it.
    EXPECT_EQ(cake->parent(), holder);
    EXPECT_EQ(cake->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_NEAR(glm::dot(mesh->transform().localRotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);
    EXPECT_TRUE(cake->activeSelf());
    Tap();
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
    Step();
    food->GromThrowCakeAnimAction(camera);
    Step(300);
    // After 300 frames a cake thrown from the hand is about 30 % along, near z 3. One that started
    // from where it had stuck, at z 8.5, would still be beyond 5.
    EXPECT_LT(cake->transform().position().z, 5.0f) << "flies from Grom's hand, not from the camera";
}

// Walks through Bramble's three acts: a tap makes him bark, the end of the second wait makes him
// wag, and the camera coming near makes him lick. Head look is off during the wag and the lick,
// and back on while he waits for the camera.
TEST_F(BookletShows, BrambleBarksWagsAndLicksOnlyOnceTheCameraIsCloserThanTheLine) {
    AR_Booklet_Target* dog = MakeTarget(AR_Target::ZV4_Bramble);
    engine::Animator* bramble = AnimatedProp("Bramble");
    SoundsOn(&bramble->sceneObject());
    auto* headLook = bramble->sceneObject().AddComponent<HeadLookController>();
    dog->BrambleAnim = bramble;
    // A visible screen, for the lick's hiding of every screen.
    SceneObject* screenObject = SceneObject::Create("Screen", &manager->sceneObject());
    auto* screen = screenObject->AddComponent<UIScreen>();
    screen->MainRoot = engine::Ref<SceneObject>(SceneObject::Create("ScreenRoot", screenObject));
    // Far enough away that the lick cannot start before the test moves the camera in.
    camera->transform().SetPosition({0.0f, 0.0f, -5.0f});

    const long found = Find(dog);
    const long start = found + 1;
    Step(static_cast<int>(start + 1001 - frame));
    ExpectSteps(start, {{0, Event("ClearUIScreen")},
                        {0, Event("ShowTapHint")},
                        {1, Event("ShowTapHint")},
                        {1, "Bramble shown"},
                        {1, "Bramble plays Bramble_Idle"},
                        {1, "Ambient 1"},
                        {1001, "Waiting for finger tap"}});
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);

    const long bark = Tap();
    // The second wait also ends when the page is lost; the show goes on unseen.
    Step(static_cast<int>(bark + 3500 - frame));
    ExpectSteps(bark, {{0, "Bramble Bark"},
                       {0, "Bramble fades to Bark"},
                       {500, "Bramble 0"},
                       {500, Event("HideTapHint")},
                       {3000, Event("ShowTapHint")},
                       {3000, "Waiting for finger tap"}});
    EXPECT_EQ(Count("Bramble WagTail"), 0);
    // The page is not found again in this test, so the wag, the wait for the camera and the lick
    // run while it is lost.
    SetTracked(dog, false);
    Step();
    const long wag = frame;
    ExpectSteps(wag, {{0, "Bramble WagTail"}, {0, "Bramble fades to WagTail"}, {0, Event("HideTapHint")}});
    EXPECT_FALSE(headLook->enabled());
    Step(6000);
    ExpectSteps(wag, {{6000, Event("ShowTapHint")}, {6000, Event("Instruct_GetCloserToBramble")}});
    EXPECT_TRUE(headLook->enabled());

    // At 2.1 units Bramble waits, measuring every frame; at 2.09 he licks the frame after.
    camera->transform().SetPosition({0.0f, 0.0f, -2.1f});
    Step(1000);
    EXPECT_EQ(Count("Bramble Lick"), 0);
    // The measured distance is recorded as text, so counting the entries shows that it was taken
    // every frame. One frame of the thousand may pass without an entry.
    EXPECT_GE(Count("2.1"), 999);
    camera->transform().SetPosition({0.0f, 0.0f, -2.09f});
    const long lick = StepUntil("Bramble Lick", 10);
    ASSERT_GE(lick, 0);
    // The measurement under the line comes first and the lick follows in the next frame. The
    // comparison is strict: exactly 2.1 is not close enough.
    EXPECT_TRUE(HasAt(lick - 1, "2.09"));
    EXPECT_FALSE(headLook->enabled());
    EXPECT_FALSE(screen->IsVisible());
    ExpectSteps(lick, {{0, "Bramble fades to Bramble_LickScreen"}, {0, "FX 2"}});
    // The ambient sound is at 0.35 when the lick starts and down to 0.15 by the time the last
    // voice line plays, 2500 frames later.
    EXPECT_FLOAT_EQ(ambient->GetAudioChannel()->volume, 0.35f);

    Step(2500);
    ExpectSteps(lick, {{500, Event("VR_Button_SailAway")}, {2500, "VO 9"}});
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_SailAway);
    EXPECT_FLOAT_EQ(ambient->GetAudioChannel()->volume, 0.15f);
    EXPECT_TRUE(dog->DirectorCoroutine.done());
}

// Sets up the DJ page with Vorn, his lights and the bat for the two tests below, one that lets the
// show run out and one that cuts it short.
class VornDJ : public BookletShows {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the page and props are made with its helpers.
        BookletShows::SetUp();
        dj = MakeTarget(AR_Target::ZV4_DJ);
        vorn = AnimatedProp("Vorn");
        SoundsOn(&vorn->sceneObject());
        dj->VornAnim = vorn;
        dj->VornCenter = Prop("VornCenter", &vorn->sceneObject(), true);
        lights = AnimatedProp("Lights");
        dj->VornAR_DJ_Lights = lights;
        dj->VornBatSprite4DJ = AnimatedProp("Bat");
    }
    AR_Booklet_Target* dj = nullptr;
    engine::Animator* vorn = nullptr;
    engine::Animator* lights = nullptr;
};

TEST_F(VornDJ, DancesOnATapAndOffersTheDJBattleEvenWhileThePageIsLost) {
    const long start = Find(dj);
    Step(200);
    EXPECT_TRUE(HasAt(start, Event("ClearUIScreen")));
    ExpectSteps(start, {{1, "Vorn shown"},
                        {1, "Vorn plays VornSnapDanceIdleHumanoid"},
                        {1, Event("ShowTapHint")},
                        {1, "Ambient 2"}});
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);

    const long tap = Tap();
    EXPECT_FALSE(ambient->GetAudioChannel()->isPlaying());
    // This lies between the dance at 1000 and the voice line at 4000, so that line, the hiding of
    // Vorn and the VR button all have to happen with the page lost.
    Step(2000);
    SetTracked(dj, false); // lost: the show goes on unseen
    Step(16500);
    ExpectSteps(tap, {{0, Event("HideTapHint")},
                      {0, "Vorn fades to ARStartDance"},
                      {0, "Lights shown"},
                      {0, "Vorn 0"},
                      {1000, Event("ShowAudioHint")},
                      {1000, "Vorn Dance"},
                      {4000, "VO 7"},
                      {15001, "Vorn hidden"},
                      {15001, "Lights hidden"},
                      {15001, "Bat shown"},
                      {15001, "Bat plays VornBatFlyIntoBook"},
                      {18001, "Bat hidden"},
                      {18001, Event("VR_Button_DJBattle")}});
    EXPECT_EQ(CountNamed("SmokePuff"), 1);
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_DJ);

    // The child picks VR: the DJ battle loads behind the loading scene.
    director->EnterVRTriggered();
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_DJ);
    Step(5001);
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_DJ);
}

// Losing a page lets Vorn's show go on, but another page being found must end it. The first page
// is not marked as lost here, so the takeover alone is what stops the show.
TEST_F(VornDJ, AnotherPageTakingOverStopsTheShowAndItsSound) {
    AR_Booklet_Target* other = MakeTarget(AR_Target::ZV4_ShipBook, "OtherPage");
    Find(dj);
    Step(100);
    Tap();
    // Stops 3000 frames after the tap, with the sound from the tap still playing and the voice
    // line at 4000 still to come. The check that follows is an assertion because the later test
    // for silence proves nothing if no sound was playing.
    Step(3000);
    ASSERT_TRUE(PlayingEntry(vorn->GetComponent<PlayAudioSoundGroupOnAnimCall>()) == 0);

    const long takeOver = Find(other);
    EXPECT_TRUE(dj->DirectorCoroutine.running()) << "the director reports the change a frame later";
    Step();
    EXPECT_TRUE(dj->DirectorCoroutine.done());
    EXPECT_TRUE(HasAt(takeOver + 1, "Lights hidden"));
    EXPECT_EQ(PlayingEntry(vorn->GetComponent<PlayAudioSoundGroupOnAnimCall>()), -1);
    // Runs well past tap + 18001, the frame in which an uninterrupted show would have raised the
    // VR button.
    Step(20000);
    EXPECT_EQ(Count("VO 7"), 0) << "no later step of the stopped show runs";
    EXPECT_EQ(Count(Event("VR_Button_DJBattle")), 0);
    EXPECT_EQ(director->NextSceneToLaod, SceneName::None);
}

// The fireworks need no tap to reach the finale: the button comes 15000 frames after the page is
// found. The controller gets two rockets and two bursts so that it has particle systems to work
// with.
TEST_F(BookletShows, FireworksOfferTheFinaleAfterFifteenSeconds) {
    AR_Booklet_Target* page = MakeTarget(AR_Target::ZV4_FireWorks);
    auto* fireworks = SceneObject::Create("Fireworks")->AddComponent<AR_Fireworks_Controller>();
    for (int i = 0; i < 2; ++i) {
        fireworks->FireworkRoots.emplace_back(
            SceneObject::Create("Rocket" + std::to_string(i))->AddComponent<engine::ParticleSystem>());
        fireworks->BurstRoots.emplace_back(
            SceneObject::Create("Burst" + std::to_string(i))->AddComponent<engine::ParticleSystem>());
    }
    page->fireworksController = fireworks;

    const long start = Find(page);
    EXPECT_TRUE(fireworks->isShowing);
    Step(15000);
    ExpectSteps(start, {{0, Event("ClearUIScreen")},
                        {1, Event("ShowTapHint")},
                        {15000, Event("VR_Button_FireworksFinale")}});
    EXPECT_EQ(Count(Event("ShowTapHint")), 1);
    EXPECT_EQ(Count(Event("VR_Button_FireworksFinale")), 1);
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_FireWorks);
}

// The page handing over clears the screens as it shuts down: in the frame the fireworks page is
// found when it updates after it, in the next when it updates before. The hint must come last.
TEST_F(BookletShows, FireworksTapHintOutlastsTheClearOfThePageItTookOverFrom) {
    for (const bool shipFirst : {true, false}) {
        SCOPED_TRACE(shipFirst ? "ship page updates first" : "ship page updates after");
        // The order in which the pages are made decides which one updates first, so the ship is
        // made before or after the fireworks page depending on the pass.
        AR_Booklet_Target* ship = shipFirst ? MakeTarget(AR_Target::ZV4_Ship, "Ship") : nullptr;
        AR_Booklet_Target* page = MakeTarget(AR_Target::ZV4_FireWorks, "Fireworks");
        if (!ship) ship = MakeTarget(AR_Target::ZV4_Ship, "Ship");
        ship->ShipARAnim = AnimatedProp("ShipAnim");
        SoundsOn(&ship->ShipARAnim->sceneObject());
        Find(ship);
        // Long enough for the ship to have raised its own tap hint, 250 frames into its show.
        Step(500);
        SetTracked(ship, false);
        // Remembers where the timeline stands before the handover, so that the ship's earlier hint
        // and clear are not mistaken for those of the change of page.
        const std::size_t from = timeline.size();
        Find(page);
        Step(3);
        // The search compares positions in the timeline and not frame numbers, because a clear and
        // a hint can fall in the same frame and their order still matters. A hint that never came
        // stays at -1 and fails the comparison.
        std::ptrdiff_t lastClear = -1, lastHint = -1;
        for (std::size_t i = from; i < timeline.size(); ++i) {
            if (timeline[i].what == Event("ClearUIScreen")) lastClear = static_cast<std::ptrdiff_t>(i);
            if (timeline[i].what == Event("ShowTapHint")) lastHint = static_cast<std::ptrdiff_t>(i);
        }
        EXPECT_GE(lastClear, 0) << "the ship page shut down";
        EXPECT_GT(lastHint, lastClear) << "a clear after the hint wipes it";
        // Both pages are removed so that the second pass works with a fresh pair made in the other
        // order.
        SceneObject::Destroy(&ship->sceneObject());
        SceneObject::Destroy(&page->sceneObject());
        Step();
    }
}

// Pins down two rules of ScalePop: a new pop stops the one still running, even on another object,
// and the curve is multiplied by the scale the object has when the pop starts.
TEST_F(BookletShows, ScalePopRunsOneAtATimeFromTheScaleItFinds) {
    AR_Booklet_Target* page = MakeTarget(AR_Target::ZV4_ShipBook);
    SceneObject* first = Prop("First");
    SceneObject* second = Prop("Second", nullptr, true);
    first->transform().SetLocalScale(glm::vec3(2.0f));
    page->ScalePop(first, true, 1.0f);
    EXPECT_TRUE(first->activeSelf());
    // After 499 of 1000 frames the curve is at about 0.5, and times the starting scale of 2 that
    // gives roughly 1.
    Step(499);
    EXPECT_NEAR(first->transform().localScale().x, 1.0f, 0.01f) << "half way up to twice the curve";

    page->ScalePop(second, false, 0.2f); // stops the first where it is
    Step(300);
    // Had the first pop gone on, it would be near 1.6 after these 300 frames. It is left partly
    // grown instead, so a caller that interrupts a pop has to set the scale itself.
    EXPECT_NEAR(first->transform().localScale().x, 1.0f, 0.01f);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(second->transform().localScale(), glm::vec3(0.0f));

    // The pop out left the scale at zero, and the curve times zero stays zero. The object becomes
    // active but cannot be seen, so its scale must be restored before it is popped in again.
    page->ScalePop(second, true, 0.2f); // from a scale of zero it stays invisible
    Step(300);
    EXPECT_TRUE(second->activeSelf());
    EXPECT_EQ(second->transform().localScale(), glm::vec3(0.0f));
}

} // namespace
