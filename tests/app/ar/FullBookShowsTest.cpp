// The full book's shows step by step on a page built in code: the cover with its roses, the
// volleyball smash into the camera, the dolphin's jumps and Selka's dance; their taps, VR buttons
// and hand-overs.

#include "app/ar/RoseFireScript.h"
#include "tests/app/ar/ShowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::SceneObject;

// Runs booklet pages frame by frame and compares the logged calls, with their frame offsets,
// against a fixed timetable. A test builds a page and its props, makes it tracked through Find,
// steps and taps, then hands the frame returned by Find or Tap to ExpectSteps as time zero. One
// step stands for a millisecond, so an offset of 6400 is 6.4 seconds into the show. The fixtures
// share ShowTest's frame counter, log, camera and ambient player.
class FullBookShows : public ShowTest {
protected:
    // Tracking is set first and the step after it lets the page notice, so the number returned is
    // the frame in which the page was found.
    long Find(AR_Booklet_Target* target) {
        SetTracked(target, true);
        Step();
        return frame;
    }
};

class Cover : public FullBookShows {
protected:
    // Props expected to be hidden when the show starts are built with true, and those expected to
    // be shown are built without it, so both turn up as a change in the log. VornBat is built
    // without it and has no line until it appears at 24480.
    void SetUp() override {
        FullBookShows::SetUp();
        cover = MakeTarget(AR_Target::ZV4_CoverBook);
        ARBookCoverData& data = cover->arBookCoverData;
        data.VornAnim = AnimatedProp("Vorn");
        data.RoseGround = Prop("RoseGround", nullptr, true);
        data.RoseRHand = Prop("RoseRHand", nullptr, true);
        data.RoseLHand = Prop("RoseLHand", nullptr, true);
        data.RoseMouth = Prop("RoseMouth", nullptr, true);
        data.SelkaAnim = AnimatedProp("Selka", true);
        data.VornBat = AnimatedProp("VornBat");
        data.SuitCaseBag = Prop("Bag");
        data.SuitCaseBagHeld = Prop("BagHeld", nullptr, true);
        data.SuitCaseBagDropped = Prop("BagDropped", nullptr, true);
        floor = Prop("Floor", nullptr, true);
        // With the camera at (0, 1, 0), the floor lies one unit lower and two units ahead in z.
        // The velocity limits in the dance test are worked out from these two positions, so moving
        // either one changes them.
        floor->transform().SetPosition({0.0f, 0.0f, 2.0f});
        cover->Rose_Physics_Floor = floor;
        cover->Rose_Physics_Prefab = engine::TemplateRef::Load("ShowRose");
        camera->transform().SetPosition({0.0f, 1.0f, 0.0f});
    }
    AR_Booklet_Target* cover = nullptr;
    SceneObject* floor = nullptr;
};

TEST_F(Cover, VornDancesOnTheFirstTapAndLaterTapsThrowRosesUntilHeFliesIntoTheBook) {
    // The cover logs its first lines one frame after the one Find returns, hence the + 1; the
    // timetables of the other pages start at Find's own frame.
    const long start = Find(cover) + 1;
    Step(300);
    ExpectSteps(start, {{0, Event("ShowAudioHint")},
                        {0, "RoseGround hidden"},
                        {0, "RoseRHand hidden"},
                        {0, "RoseLHand hidden"},
                        {0, "RoseMouth hidden"},
                        {0, "Selka hidden"},
                        {0, "Bag shown"},
                        {0, "BagHeld hidden"},
                        {0, "BagDropped hidden"},
                        {0, "Vorn shown"},
                        {0, "Vorn plays VornCoverStart"},
                        {0, Event("ShowTapHint")}});
    EXPECT_EQ(Count("Waiting for finger tap"), 300) << "once a frame while it waits";

    const long tap = Tap();
    // The flag goes up with the first tap, yet that same tap must not count as a throw. The list
    // is therefore checked one frame later, when a wrongly thrown rose would be in it.
    EXPECT_TRUE(cover->isFireRoseReady);
    EXPECT_FALSE(ambient->GetAudioChannel()->loop);
    EXPECT_EQ(CountNamed("SmokePuff"), 1);
    Step();
    EXPECT_TRUE(cover->firedRoses.empty()) << "the tap that starts the dance throws no rose";

    // Each later tap throws a rose from the camera at the floor.
    Step(98);
    Tap();
    ASSERT_EQ(cover->firedRoses.size(), 1u);
    SceneObject* rose = cover->firedRoses[0].get();
    EXPECT_EQ(rose->parent(), floor);
    EXPECT_EQ(rose->transform().position(), camera->transform().position());
    // In y the aim starts at 1 - 3 = -2 and the floor is at 0, so the rose has 2 units to climb,
    // scaled by 0.95 to 1.9.
    const glm::vec3 velocity = rose->GetComponent<RoseFireScript>()->startingVelocity;
    EXPECT_FLOAT_EQ(velocity.y, 2.0f * 0.95f)
        << "aimed from three units under the camera, one above the floor";
    // x and z are checked as ranges because the aim may spread by up to one unit: 0 to 1 in x and,
    // with the floor two units ahead, 2 to 3 in z, both times 0.95.
    EXPECT_GE(velocity.x, 0.0f);
    EXPECT_LE(velocity.x, 0.95f);
    EXPECT_GE(velocity.z, 2.0f * 0.95f);
    EXPECT_LE(velocity.z, 3.0f * 0.95f);

    // Targets are offsets from the tap, so the frames already spent on the rose are subtracted.
    // Halfway from 1 to 0.15 is a volume of 0.575.
    Step(static_cast<int>(tap + 26480 - frame));
    EXPECT_NEAR(ambient->GetAudioChannel()->volume, (1.0f + 0.15f) / 2.0f, 0.01f) << "half way down the fade";
    // One frame before the end a rose could still be thrown. The next step, 27480, clears the flag
    // and completes the fade, in the same frame that hides VornBat in the timetable below.
    Step(static_cast<int>(tap + 27479 - frame));
    EXPECT_TRUE(cover->isFireRoseReady);
    Step();
    EXPECT_FALSE(cover->isFireRoseReady);
    EXPECT_FLOAT_EQ(ambient->GetAudioChannel()->volume, 0.15f);
    Step(10);
    Tap();
    EXPECT_EQ(cover->firedRoses.size(), 1u) << "no more roses once Vorn is gone";

    // The last event is logged at 38480, but the coroutine is still running in that frame and ends
    // in the next.
    Step(static_cast<int>(tap + 38480 - frame));
    EXPECT_TRUE(cover->DirectorCoroutine.running());
    Step();
    EXPECT_TRUE(cover->DirectorCoroutine.done());
    EXPECT_EQ(CountNamed("SmokePuff"), 2);
    // Props are swapped by hiding one and showing the other in the same frame, such as RoseGround
    // for RoseRHand at 6400, so no frame ends with two roses or with none. The order inside a
    // frame can differ: at 14800 the new rose is shown before the old one is hidden.
    ExpectSteps(tap, {{0, Event("HideTapHint")},
                      {0, "Vorn plays VornCoverDance"},
                      {0, "Ambient 3"},
                      {0, "RoseGround shown"},
                      {6400, "RoseGround hidden"},
                      {6400, "RoseRHand shown"},
                      {13200, "RoseRHand hidden"},
                      {13200, "RoseLHand shown"},
                      {14800, "RoseRHand shown"},
                      {14800, "RoseLHand hidden"},
                      {16200, "RoseRHand hidden"},
                      {16200, "RoseLHand shown"},
                      {21280, "Bag hidden"},
                      {21280, "BagHeld shown"},
                      {22480, "RoseLHand hidden"},
                      {22480, "RoseMouth shown"},
                      {22480, "BagHeld hidden"},
                      {22480, "BagDropped shown"},
                      {24480, "Vorn hidden"},
                      {24480, "VornBat shown"},
                      {24480, "VornBat plays VornBatFlyIntoBook"},
                      {27480, Event("Instruct_OpenFullBook")},
                      {27480, "VornBat hidden"},
                      {30480, "VO 0"},
                      {34480, Event("Instruct_ScanPortal_AllAboard")},
                      {35480, "VO 9"},
                      {38480, Event("Fail_ScanPortal_AllAboard")}});
}

TEST_F(Cover, RosesOutliveAHandOverAndGoWhenTheCoverStartsAgain) {
    AR_Booklet_Target* other = MakeTarget(AR_Target::ZV4_ShipBook, "OtherPage");
    Find(cover);
    Step(10);
    // This tap starts the dance and throws nothing, so a second one is needed to get a rose.
    Tap();
    Step(10);
    Tap();
    ASSERT_EQ(cover->firedRoses.size(), 1u);
    // A separate reference is kept because firedRoses is emptied later. It turns false once the
    // object is destroyed, which tells real destruction from an entry merely dropped from the
    // list.
    const engine::Ref<SceneObject> rose = cover->firedRoses[0];

    Find(other);
    Step();
    EXPECT_TRUE(cover->DirectorCoroutine.done()) << "shut down";
    EXPECT_TRUE(rose) << "the shut-down leaves the roses";

    // The cover is still marked as tracked from the first Find, so it is lost for a frame to make
    // the next Find a new sighting.
    SetTracked(cover, false);
    Step();
    Find(cover);
    Step();
    EXPECT_TRUE(cover->DirectorCoroutine.running());
    EXPECT_FALSE(rose) << "the new run clears the page";
    EXPECT_TRUE(cover->firedRoses.empty());
}

TEST_F(Cover, AtMostTwentyRosesTheNewestAndOnesDestroyedElsewhereAreDropped) {
    Step(); // the target finds the AR camera
    std::vector<engine::Ref<SceneObject>> fired;
    for (int i = 0; i < 25; ++i) {
        // FireRose is called directly with no show running, which tests the limit apart from taps
        // and the ready flag.
        cover->FireRose();
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // added.
        ASSERT_FALSE(cover->firedRoses.empty());
        fired.push_back(cover->firedRoses.back());
        Step();
    }
    ASSERT_EQ(cover->firedRoses.size(), 20u);
    // Of roses 0 to 24 the last twenty remain in firing order, so the list begins with rose 5. The
    // size is asserted first because std::equal reads as many entries from fired as the list
    // holds.
    EXPECT_TRUE(std::equal(cover->firedRoses.begin(), cover->firedRoses.end(), fired.begin() + 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(fired[static_cast<std::size_t>(i)]) << "rose " << i << " destroyed";

    // The destroyed entry still counts towards the twenty when the next rose comes, so the oldest
    // makes room as well: 20 - 1 - 1 + 1 = 19.
    SceneObject::Destroy(cover->firedRoses[3].get());
    Step();
    cover->FireRose();
    EXPECT_EQ(cover->firedRoses.size(), 19u) << "oldest and the destroyed one dropped, the new one added";
}

class Volleyball : public FullBookShows {
protected:
    void SetUp() override {
        FullBookShows::SetUp();
        page = MakeTarget(AR_Target::ZV4_VolleyballBook);
        ARMonsterVolleyballData& data = page->arMonsterVolleyballData;
        grom = AnimatedProp("Grom");
        // Grom and the ball have sound groups of their own, logged as the owner's name and an
        // index: "Ball 0" at take-off and "Grom 2" on arrival.
        SoundsOn(&grom->sceneObject());
        data.GromAnim = grom;
        sprite = AnimatedProp("BallSprite", true);
        data.VolleyballAnim = sprite;
        bone = Prop("AttachBone", &grom->sceneObject(), true);
        bone->transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        ball = Prop("Ball", bone, true);
        SoundsOn(ball);
        data.VolleyballAttachBone = bone;
        data.Volleyball = ball;
        // The ball hangs one unit up on the bone and the camera is at the same height ten units
        // away, so the flight runs straight along z and z / 10 is the share of the way covered.
        camera->transform().SetPosition({0.0f, 1.0f, 10.0f});
    }
    AR_Booklet_Target* page = nullptr;
    engine::Animator* grom = nullptr;
    engine::Animator* sprite = nullptr;
    SceneObject* bone = nullptr;
    SceneObject* ball = nullptr;
};

TEST_F(Volleyball, GromHitsOnATapAndTheBallFliesIntoTheCamera) {
    const long start = Find(page);
    Step(100);
    ExpectSteps(start, {{0, "Grom shown"},
                        {0, "Grom plays GromHitVBallToPlayerHold"},
                        {0, "Grom Monster Volleyball Startxxxxxxx"},
                        {1, "Ambient 5"},
                        {1, Event("ShowTapHint")},
                        {1, "Waiting for finger tap"}});
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);

    const long tap = Tap();
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
    EXPECT_FALSE(sprite->GetBool("GromThrowCake"));
    ExpectSteps(tap, {{0, "BUTTON PRESSED!"}, {0, Event("HideTapHint")}, {0, "VO 5"}});
    // Grom's flag is set by the tap and the sprite's 200 frames later. Stepping 199 and then one
    // more pins the delay to the exact frame.
    Step(199);
    EXPECT_FALSE(sprite->GetBool("GromThrowCake"));
    Step();
    EXPECT_TRUE(sprite->GetBool("GromThrowCake")) << "0.2 s after Grom";
    // The page's coroutine ends before the ball flies. The flight is started separately by the
    // animation event, so it has to run without that coroutine.
    Step();
    EXPECT_TRUE(page->DirectorCoroutine.done());

    // Grom's hit event, through the relay.
    const long hit = frame;
    page->StartFlyVolleyBallToCamera();
    EXPECT_TRUE(log.Contains(std::string(79, 'G')));
    EXPECT_EQ(ball->parent(), nullptr);
    // At 0.001 of the way per step, 900 steps reach 0.9, which puts the ball at z = 9. The cap of
    // 2000 steps ends the search if it never arrives.
    const long arrived = StepUntil("Grom 2", 2000);
    ExpectSteps(hit, {{1, "Ball 0"}, {1, "BallSprite plays VolleyballScream"}});
    EXPECT_NEAR(arrived - hit, 901, 2) << "90 % of the way at 1 per second, then the frame after";
    EXPECT_EQ(ball->parent(), camera);
    EXPECT_NEAR(ball->transform().position().z, 9.0f, 0.03f);
    Step(250);
    EXPECT_EQ(blackOut->alpha, 1.0f) << "the background blacks out over 0.2 s";
    // The button is due 1000 frames after the arrival; one more frame is stepped so that the one
    // looked up has passed.
    Step(static_cast<int>(arrived + 1001 - frame));
    EXPECT_TRUE(HasAt(arrived + 1000, Event("VR_Button_DJBattle")));

    // Found anew: Grom and the ball wait for a new tap before the next hit.
    SetTracked(page, false);
    Step();
    Find(page);
    Step(2);
    EXPECT_EQ(Count("Grom Monster Volleyball Startxxxxxxx"), 2);
    EXPECT_FALSE(grom->GetBool("GromThrowCake"));
    EXPECT_FALSE(sprite->GetBool("GromThrowCake"));
    // ...with the ball back in Grom's hand and the black-out going, as a hand-over leaves them.
    EXPECT_EQ(ball->parent(), bone);
    // A local position of zero puts the ball exactly on the bone; merely changing the parent could
    // have kept its place in front of the camera.
    EXPECT_EQ(ball->transform().localPosition(), glm::vec3(0.0f));
    Step(600);
    EXPECT_EQ(blackOut->alpha, 0.0f);
    Tap();
    EXPECT_TRUE(grom->GetBool("GromThrowCake"));
}

TEST_F(Volleyball, AnotherPageTakingOverMidFlightEndsTheFlight) {
    Find(page);
    Step(100);
    Tap();
    // 200 frames bring the sprite's flag and one more ends the coroutine, so the hit comes at the
    // same point as in the test above.
    Step(201);
    page->StartFlyVolleyBallToCamera();
    Step(300); // a third of the way
    ASSERT_EQ(ball->parent(), nullptr);

    AR_Booklet_Target* other = MakeTarget(AR_Target::ZV4_ShipBook, "OtherPage");
    Find(other);
    Step();
    EXPECT_EQ(ball->parent(), bone) << "the reset puts the ball back in Grom's hand";
    const glm::vec3 held = ball->transform().position();
    // Left alone, the flight would arrive some 600 frames later and offer the button 1000 after
    // that. 2000 frames cover both, so a flight still running in the background would be caught.
    Step(2000);
    EXPECT_EQ(ball->parent(), bone);
    EXPECT_EQ(ball->transform().position(), held);
    // A negative result from At means that the line was never logged.
    EXPECT_LT(At(Event("VR_Button_DJBattle")), 0) << "no VR button over the page that took over";
    EXPECT_LT(At("Grom 2"), 0);
}

TEST_F(Volleyball, WithoutFrameTimeTheBallStaysAndArrivesOnTheThousandAndSecondStep) {
    const glm::vec3 from = ball->transform().position();
    page->StartFlyVolleyBallToCamera();
    // Without frame time the ball makes no progress, so the flight is ended by a limit on its
    // steps. After 1001 of them the ball is still loose, and the next one attaches it to the
    // camera.
    for (int i = 0; i < 1001; ++i)
        StepBy(0.0f);
    EXPECT_EQ(ball->parent(), nullptr);
    EXPECT_EQ(ball->transform().position(), from);
    StepBy(0.0f);
    EXPECT_EQ(ball->parent(), camera) << "the 1002nd step arrives where the ball stands";
    EXPECT_EQ(ball->transform().position(), from);
    const long arrived = frame;
    // Frame time passes again here, and the wait after the arrival takes its usual 1000 frames.
    Step(1001);
    EXPECT_TRUE(HasAt(arrived + 1000, Event("VR_Button_DJBattle"))) << "and the show goes on";
}

class Dolphin : public FullBookShows {
protected:
    void SetUp() override {
        FullBookShows::SetUp();
        page = MakeTarget(AR_Target::ZV4_DolphinBook);
        dolphin = AnimatedProp("Dolphin", true);
        pelvis = Prop("Pelvis", &dolphin->sceneObject(), true);
        pelvis->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
        page->arDolphinData.Dolphin = dolphin;
        page->arDolphinData.DolphinPelvis = pelvis;
        page->arDolphinData.Splash = engine::TemplateRef::Load("ShowSplash");
    }
    // Read anew on each call, because the tests recognise a jump by the dolphin having been moved.
    glm::vec3 Where() const { return dolphin->transform().position(); }
    AR_Booklet_Target* page = nullptr;
    engine::Animator* dolphin = nullptr;
    SceneObject* pelvis = nullptr;
};

TEST_F(Dolphin, JumpsOnEveryTapOnceFreeAndRunsUntilAnotherPageTakesOver) {
    const long start = Find(page);
    Step(50);
    ExpectSteps(start, {{0, "Dolphin Jumping Startxxxxxxx"},
                        {1, "Ambient 6"},
                        {1, Event("ShowTapHint")},
                        {1, "Waiting for finger tap"}});
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);

    const long first = Tap();
    EXPECT_EQ(Heading(dolphin), "DolphinJump");
    EXPECT_FLOAT_EQ(Where().y, -1.13f) << "the first jump lands lower";
    // Height is fixed for a jump and compared exactly, while x and z may fall anywhere within one
    // unit of the origin.
    EXPECT_LE(std::abs(Where().x), 1.0f);
    EXPECT_LE(std::abs(Where().z), 1.0f);
    EXPECT_EQ(CountNamed("Splash"), 1);
    // A jump makes one splash at the tap and has made another by 2001 frames later, the frame in
    // which the VR button is offered.
    Step(2001);
    EXPECT_EQ(CountNamed("Splash"), 2);
    ExpectSteps(first, {{0, Event("HideTapHint")}, {2001, Event("VR_Button_FireworksFinale")}});

    // Every frame draws the animator's "Random" from 1 to 100, both ends included.
    int low = 100, high = 1;
    // low and high start at the opposite ends, so the first draw replaces them. If the draws are
    // even, a given end is missed in 3000 frames with a chance of 0.99^3000, below one in 10^12. A
    // value outside the range would show as a wrong minimum or maximum.
    for (int i = 0; i < 3000; ++i) {
        Step();
        low = std::min(low, dolphin->GetInteger("Random"));
        high = std::max(high, dolphin->GetInteger("Random"));
    }
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 100);

    Tap();
    EXPECT_FLOAT_EQ(Where().y, -0.373f) << "every later jump lands higher";
    EXPECT_EQ(CountNamed("Splash"), 3);
    const glm::vec3 landed = Where();
    // The next tap falls about halfway through the jump. It must neither move the dolphin nor
    // start a new jump, so the fourth splash is the one that closes the jump begun above.
    Step(1000);
    Tap(); // mid-jump: ignored
    EXPECT_EQ(Where(), landed);
    Step(1000);
    EXPECT_EQ(CountNamed("Splash"), 4);
    // A further minute of show time passes without a tap, and the page must still be waiting for
    // the next one.
    Step(60000);
    EXPECT_TRUE(page->DirectorCoroutine.running());

    AR_Booklet_Target* other = MakeTarget(AR_Target::ZV4_ShipBook, "OtherPage");
    Find(other);
    Step();
    EXPECT_TRUE(page->DirectorCoroutine.done());
    // A fifth splash here would mean that the page which lost the show still listens for taps.
    Tap();
    EXPECT_EQ(CountNamed("Splash"), 4);
}

TEST_F(FullBookShows, SelkaDancesOnATapAndOffersTheDJBattle) {
    AR_Booklet_Target* page = MakeTarget(AR_Target::ZV4_DJBook);
    // Two models share the dance. Both play their idle from the start, but the humanoid stays
    // hidden until the tap swaps them within one frame.
    engine::Animator* selka = AnimatedProp("Selka");
    engine::Animator* humanoid = AnimatedProp("Humanoid", true);
    page->arSelkaDJData.Selka = selka;
    page->arSelkaDJData.SelkaHumanoid = humanoid;
    page->arSelkaDJData.DJLights = Prop("DJLights");

    const long start = Find(page);
    Step(100);
    ExpectSteps(start, {{0, Event("ClearUIScreen")},
                        {1, "Selka shown"},
                        {1, "Humanoid hidden"},
                        {1, "Selka plays ARDanceIdle"},
                        {1, "Humanoid plays ARDanceIdleHumanoid"},
                        {1, Event("ShowTapHint")},
                        {1, "Ambient 2"}});

    const long tap = Tap();
    EXPECT_EQ(Heading(humanoid), "ARStartDance");
    EXPECT_TRUE(ambient->GetAudioChannel()->loop);
    // This stops exactly on the last line of the timetable, so the scene choice and the finished
    // coroutine are checked in the frame that offers the button.
    Step(15001);
    ExpectSteps(tap, {{0, Event("HideTapHint")},
                      {0, "Selka hidden"},
                      {0, "Humanoid shown"},
                      {0, "DJLights shown"},
                      {0, "Ambient 4"},
                      {1000, Event("ShowAudioHint")},
                      {1000, "Selka Dance"},
                      {15001, Event("VR_Button_DJBattle")}});
    EXPECT_EQ(director->NextSceneToLaod, SceneName::ZV4_DJ);
    EXPECT_TRUE(page->DirectorCoroutine.done());
}

} // namespace
