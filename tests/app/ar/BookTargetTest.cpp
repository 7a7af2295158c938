// Book targets: the tracking-state handler, found / lost / hand-over, the start rule of each page
// and the shut-down of a page another page took over from.

#include "app/ar/AR_Booklet_Target.h"
#include "app/ar/AR_Fireworks_Controller.h"
#include "app/ar/CoverTracker.h"
#include "tests/app/ar/ArCoreTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/core/Input.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

using Events = std::vector<std::string>;
using engine::SceneObject;

// Pages are shown and hidden on the tracker device, and a hand-over takes two frames: in the first
// the new page becomes current, in the second the director reports the change and the old page
// shuts down. That is why so many tests step Frame twice after Show.
class BookTarget : public ArSceneTest {
protected:
    void SetUp() override {
        ArSceneTest::SetUp();
        camera = SceneObject::Create("ARCamera");
        voice = MakeSoundGroup("SelkaVOAudioSource");
        fx = MakeSoundGroup("AudioFX");
        ambient = MakeSoundGroup("AudioAmbient");
    }

    // The UI manager and the director; after the targets when `targetsFirst`, so that the
    // targets' per-frame updates run before the director's.
    void StartScene() {
        manager = MakeUIManager();
        blackOut = SceneObject::Create("BlackOut")->AddComponent<engine::CanvasGroup>();
        // The black-out is wired before any frame runs, so the manager has it from its first
        // update.
        manager->BlackOutBackgroundCG = engine::Ref<engine::CanvasGroup>(blackOut);
        director = MakeDirector();
        Frame();
        Frame();
        // Drops the start-up events, so that tests see only what their pages raise.
        TakeEvents();
    }

    // A printed target named after its page: the image target with its tracker and its image
    // plane, the target component, and content below it (one piece inactive).
    AR_Booklet_Target* MakeTarget(AR_Target which, const std::string& page) {
        SceneObject* object = SceneObject::Create(page);
        // The page name serves as object name and tracker target name alike. It is also the string
        // that Show and Hide must be given.
        object->AddComponent<engine::ImageTargetBehaviour>()->targetName = page;
        auto* tracker = object->AddComponent<CoverTracker>();
        object->AddComponent<engine::MeshRenderer>();
        auto* target = object->AddComponent<AR_Booklet_Target>();
        target->curARScene = which;
        // The target learns about tracking through this reference. A test further down clears it
        // to show that the page is then never found.
        target->meshcheck = engine::Ref<CoverTracker>(tracker);
        SceneObject* content = SceneObject::Create("Content", object);
        content->AddComponent<engine::MeshRenderer>();
        content->AddComponent<engine::BoxCollider>();
        // This inactive piece checks that the tracker handler also reaches renderers on objects
        // that are switched off.
        SceneObject* hidden = SceneObject::Create("Hidden", content);
        hidden->AddComponent<engine::MeshRenderer>();
        hidden->SetActive(false);
        return target;
    }

    SceneObject* Prop(const std::string& name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent);
    }
    engine::Animator* AnimatorProp(const std::string& name) {
        return Prop(name)->AddComponent<engine::Animator>();
    }

    // New targets start in the next frame; only then do their trackers hear the tracker.
    void Begin() { Frame(); }
    // Only tells the tracker device. The targets notice in a later Frame, so several calls to Show
    // and Hide before one Frame act together.
    void Show(const std::string& page) { engine::TrackerRuntime::device().ShowPage(page); }
    void Hide(const std::string& page) { engine::TrackerRuntime::device().HidePage(page); }
    // Press and release are given a frame each, so one call steps two frames. Without the release
    // a later call would find the pointer still down and count as no new press.
    void Tap() {
        engine::Input::device().QueuePointer(true, {640.0f, 360.0f});
        Frame();
        engine::Input::device().QueuePointer(false, {640.0f, 360.0f});
        Frame();
    }

    SceneObject* camera = nullptr;
    PlayAudioSoundGroupOnAnimCall* voice = nullptr;
    PlayAudioSoundGroupOnAnimCall* fx = nullptr;
    PlayAudioSoundGroupOnAnimCall* ambient = nullptr;
    UIScreen_Manager* manager = nullptr;
    engine::CanvasGroup* blackOut = nullptr;
    ARSceneDirector* director = nullptr;
};

TEST_F(BookTarget, TheTrackerShowsTheContentWhileThePageIsInView) {
    StartScene();
    AR_Booklet_Target* target = MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    SceneObject& page = target->sceneObject();
    auto renderers = page.GetComponentsInChildren<engine::Renderer>(true);
    auto colliders = page.GetComponentsInChildren<engine::Collider>(true);
    // The three are the image plane, Content and the inactive Hidden. Passing true to the search
    // is what includes the last one.
    ASSERT_EQ(renderers.size(), 3u);
    // Everything is switched off first, so whatever is enabled later must have been enabled by the
    // tracker handler.
    for (engine::Renderer* r : renderers)
        r->SetEnabled(false);
    for (engine::Collider* c : colliders)
        c->SetEnabled(false);
    Frame();

    Show("ZV4_ShipBook");
    Frame();
    EXPECT_TRUE(target->meshcheck->tracking);
    EXPECT_EQ(LogCount("Trackable ZV4_ShipBook found"), 1);
    EXPECT_FALSE(page.GetComponent<engine::MeshRenderer>()->enabled()) << "the image plane is never drawn";
    EXPECT_TRUE(page.FindChild("Content")->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(page.FindChild("Content/Hidden")->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(colliders[0]->enabled());

    Hide("ZV4_ShipBook");
    Frame();
    EXPECT_FALSE(target->meshcheck->tracking);
    EXPECT_EQ(LogCount("Trackable ZV4_ShipBook lost"), 1);
    for (engine::Renderer* r : renderers)
        EXPECT_FALSE(r->enabled());
    EXPECT_FALSE(colliders[0]->enabled());
}

TEST_F(BookTarget, BodiesOnALostPageHoldStillUntilItIsFoundAgain) {
    StartScene();
    AR_Booklet_Target* target = MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    SceneObject* content = target->sceneObject().FindChild("Content");
    SceneObject* rose = Prop("Rose", content);
    rose->AddComponent<engine::SphereCollider>();
    auto* body = rose->AddComponent<engine::Rigidbody>();
    SceneObject* lift = Prop("Lift", content);
    auto* fixed = lift->AddComponent<engine::Rigidbody>();
    // This body is kinematic before the page is ever lost. It shows that finding the page releases
    // only the bodies that losing it had frozen.
    fixed->isKinematic = true;
    Frame();
    Show("ZV4_ShipBook");
    Frame();
    EXPECT_FALSE(body->isKinematic);
    // Half a second of steps gives the fall time to show in the position.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_LT(rose->transform().position().y, 0.0f) << "found, the rose falls";

    Hide("ZV4_ShipBook");
    Frame();
    EXPECT_TRUE(body->isKinematic);
    // The position is taken after the loss was handled and compared exactly a second later, so
    // even slight drift fails.
    const glm::vec3 held = rose->transform().position();
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(rose->transform().position(), held);

    Show("ZV4_ShipBook");
    Frame();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(fixed->isKinematic) << "a body kinematic of its own stays so";
    Frame();
    Frame();
    EXPECT_LT(rose->transform().position().y, held.y) << "found again, it falls on";
}

TEST_F(BookTarget, AFoundPageBecomesCurrentAndALostOneKeepsItsShow) {
    StartScene();
    AR_Booklet_Target* target = MakeTarget(AR_Target::ZV4_VolleyballBook, "ZV4_VolleyballBook");
    Frame();
    EXPECT_FALSE(target->istracking());

    Show("ZV4_VolleyballBook");
    Frame();
    EXPECT_TRUE(target->istracking());
    EXPECT_TRUE(target->FirstFrameVisible);
    EXPECT_TRUE(target->currentlyRunning);
    EXPECT_EQ(director->CurrentARTarget(), AR_Target::ZV4_VolleyballBook);
    // Later events in the same frame may come from the show, so only the first one is checked: the
    // clear raised when the page became current.
    ASSERT_EQ(TakeEvents().front(), "ClearUIScreen");
    Frame();
    EXPECT_FALSE(target->FirstFrameVisible) << "only in the frame the page was found";

    // The ambient sound is started by hand to find out whether losing the page silences it. Only a
    // hand-over does that, as a later test shows.
    ambient->PlayCharAudioEevent(5);
    Hide("ZV4_VolleyballBook");
    Frame();
    Frame();
    EXPECT_FALSE(target->istracking());
    EXPECT_TRUE(target->currentlyRunning);
    EXPECT_TRUE(target->DirectorCoroutine.running()) << "the show goes on unseen";
    EXPECT_EQ(PlayingEntry(ambient), 5);
    EXPECT_EQ(director->CurrentARTarget(), AR_Target::ZV4_VolleyballBook) << "current until another is found";
}

// Which frame a page's show starts in, counted from the frame in which its page is found.
struct StartRow {
    AR_Target target;
    const char* page;
    int startFrame; // -1: the page has no show
};

// The parameter says whether the targets are created before the director. Creation order decides
// whose update runs first, and the start frames must not depend on it.
class StartRules : public BookTarget, public ::testing::WithParamInterface<bool> {};

TEST_P(StartRules, EachPageStartsItsShowInItsFrame) {
    const bool targetsFirst = GetParam();
    const StartRow rows[] = {
        {AR_Target::ZV4_FoodFight, "ZV4_FoodFight", 0},
        {AR_Target::ZV4_Cover, "ZV4_Cover", 1},
        {AR_Target::ZV4_Ship, "ZV4_Ship", 1},
        {AR_Target::ZV4_Bramble, "ZV4_Bramble", 1},
        {AR_Target::ZV4_DJ, "ZV4_DJ", 0},
        {AR_Target::ZV4_FireWorks, "ZV4_FireWorks", 0},
        {AR_Target::ZV4_CoverBook, "ZV4_CoverBook", 1},
        {AR_Target::ZV4_ShipBook, "ZV4_ShipBook", -1},
        {AR_Target::ZV4_VolleyballBook, "ZV4_VolleyballBook", 0},
        {AR_Target::ZV4_FoodFightBook, "ZV4_FoodFightBook", -1},
        {AR_Target::ZV4_DolphinBook, "ZV4_DolphinBook", 0},
        {AR_Target::ZV4_FireWorksBook, "ZV4_FireWorksBook", -1},
        {AR_Target::ZV4_BrambleBook, "ZV4_BrambleBook", -1},
        {AR_Target::ZV4_DJBook, "ZV4_DJBook", 0},
    };
    std::vector<AR_Booklet_Target*> targets;
    if (!targetsFirst) StartScene();
    for (const StartRow& row : rows)
        targets.push_back(MakeTarget(row.target, row.page));
    if (targetsFirst) StartScene();

    Begin();
    AR_Booklet_Target* previous = nullptr;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const StartRow& row = rows[i];
        AR_Booklet_Target* target = targets[i];
        Show(row.page);
        // Frame 0 is the one in which the page is found. Three frames cover the latest start in
        // the table and one more, which would reveal a show that ends at once.
        for (int frame = 0; frame < 3; ++frame) {
            Frame();
            // For a start frame of 1 the expected values are false, true, true. For -1 they are
            // false in all three frames.
            const bool started = row.startFrame >= 0 && frame >= row.startFrame;
            EXPECT_EQ(static_cast<bool>(target->DirectorCoroutine), started)
                << row.page << " frame " << frame << (targetsFirst ? " (targets first)" : "");
        }
        // FirstTime is used up by starting a show, so pages without one keep it. The ship has a
        // show but leaves the flag as it was.
        const bool keepsFirstTime = row.startFrame < 0 || row.target == AR_Target::ZV4_Ship;
        EXPECT_EQ(target->FirstTime, keepsFirstTime) << row.page;
        // The first row has no predecessor. From the second on, the page before must have been
        // shut down by now, since three frames exceed the two of a hand-over.
        if (previous) {
            EXPECT_FALSE(previous->DirectorCoroutine) << "shut down by " << row.page;
            EXPECT_FALSE(previous->currentlyRunning);
        }
        // Hiding the page first means that only one page is in view at a time. A predecessor still
        // in view could behave differently, as the dog page does in its own test.
        Hide(row.page);
        Frame();
        previous = target;
    }
}

INSTANTIATE_TEST_SUITE_P(BothUpdateOrders, StartRules, ::testing::Bool());

TEST_F(BookTarget, TheShipPageStartsWithoutBeingTrackedOnceCurrent) {
    StartScene();
    AR_Booklet_Target* ship = MakeTarget(AR_Target::ZV4_Ship, "ZV4_Ship");
    Frame();
    // The page is made current through the director and never shown to the tracker, which
    // separates the ship's start rule from tracking.
    director->EnterArModeFor(AR_Target::ZV4_Ship);
    // Removes the clear raised by EnterArModeFor, so the ClearUIScreen checked at the end has to
    // be one that came later.
    TakeEvents();
    Frame();
    Frame();
    EXPECT_FALSE(ship->istracking());
    EXPECT_TRUE(ship->DirectorCoroutine.running());
    EXPECT_TRUE(ship->FirstTime) << "the ship leaves FirstTime alone";
    EXPECT_EQ(TakeEvents().front(), "ClearUIScreen");
}

TEST_F(BookTarget, HandOverStopsTheShowAndResetsTheFoodFightProps) {
    StartScene();
    AR_Booklet_Target* food = MakeTarget(AR_Target::ZV4_FoodFight, "ZV4_FoodFight");
    MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    SceneObject* grom = Prop("Grom");
    food->GromGO = engine::Ref<SceneObject>(grom);
    food->GromAnim = engine::Ref<engine::Animator>(grom->AddComponent<engine::Animator>());
    SceneObject* holder = Prop("GromProp2");
    // Holder, cake and mesh all start away from their reset pose: the cake at (5, 5, 5) without a
    // parent, its mesh turned by 90 degrees. The reset must therefore move, attach and turn them
    // for the checks below to pass.
    holder->transform().SetPosition({1.0f, 2.0f, 3.0f});
    SceneObject* cake = Prop("Cake");
    SceneObject* mesh = Prop("CakeMesh", cake);
    mesh->transform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    cake->transform().SetPosition({5.0f, 5.0f, 5.0f});
    food->GromProp2 = engine::Ref<SceneObject>(holder);
    food->GromCake = engine::Ref<SceneObject>(cake);

    Begin();
    Show("ZV4_FoodFight");
    Frame();
    Frame(); // the show waits for its tap
    ASSERT_TRUE(food->DirectorCoroutine.running());
    // The three groups are started by hand, so the shut-down has something to stop on each
    // channel.
    ambient->PlayCharAudioEevent(0);
    fx->PlayCharAudioEevent(1);
    voice->PlayCharAudioEevent(2);
    // A copy of the handle is kept because the shut-down empties the target's own one. Only the
    // copy can still tell that the old run has ended.
    const engine::SequenceHandle run = food->DirectorCoroutine;
    TakeEvents();

    // The food fight page is not hidden, so the hand-over is caused by the new page being found
    // and not by the old one being lost.
    Show("ZV4_ShipBook");
    Frame();
    Frame();
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(food->DirectorCoroutine);
    EXPECT_FALSE(food->currentlyRunning);
    EXPECT_EQ(TakeEvents(), (Events{"ClearUIScreen", "ClearUIScreen"}))
        << "the new page's, then the shut-down's";
    EXPECT_EQ(PlayingEntry(ambient), -1);
    EXPECT_EQ(PlayingEntry(fx), -1);
    EXPECT_EQ(PlayingEntry(voice), -1);
    EXPECT_EQ(cake->parent(), holder);
    EXPECT_EQ(cake->transform().localPosition(), glm::vec3(0.0f));
    // A zero local position alone would not prove the place in the world, so the cake must also
    // end up at the holder's (1, 2, 3).
    EXPECT_NEAR(glm::length(glm::vec3(cake->transform().position() - holder->transform().position())), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::angle(mesh->transform().localRotation()), 0.0f, 1e-5f);
    EXPECT_FALSE(cake->activeSelf());
    EXPECT_FALSE(grom->activeSelf());

    // The shut-down acts only while there is a show handle. The first one emptied it, so this call
    // must not even clear the UI.
    food->ShutdownARTarget();
    EXPECT_EQ(TakeEvents(), Events{}) << "a second shut-down finds no show";
}

TEST_F(BookTarget, ShutDownFadesTheBlackOutAway) {
    StartScene();
    MakeTarget(AR_Target::ZV4_DolphinBook, "ZV4_DolphinBook");
    MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    Begin();
    Show("ZV4_DolphinBook");
    Frame();
    blackOut->alpha = 1.0f;
    Show("ZV4_ShipBook");
    // 0.25 s is 15 frames, and 2 more cover the hand-over, so the first check falls in the middle
    // of the fade. The next 15 frames bring the total to 32, by which time the alpha must be
    // exactly 0.
    for (int i = 0; i < FramesFor(0.25f) + 2; ++i)
        Frame();
    EXPECT_GT(blackOut->alpha, 0.0f);
    EXPECT_LT(blackOut->alpha, 1.0f);
    for (int i = 0; i < FramesFor(0.25f); ++i)
        Frame();
    EXPECT_EQ(blackOut->alpha, 0.0f);
}

TEST_F(BookTarget, ShutDownResetsThePropsOfEachPage) {
    StartScene();
    AR_Booklet_Target* other = MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");

    // The props each reset touches, and what they look like after it.
    AR_Booklet_Target* cover = MakeTarget(AR_Target::ZV4_Cover, "ZV4_Cover");
    SceneObject* desk = Prop("DJStation");
    cover->DJStation = engine::Ref<SceneObject>(desk);
    engine::Animator* selka = AnimatorProp("Selka");
    // The source sits on Selka's own object, apart from the shared voice, effects and ambient
    // groups, so silencing those would not stop it.
    auto* selkaSource = selka->sceneObject().AddComponent<engine::AudioSource>();
    selkaSource->clip = voice->SoundArray[0];
    cover->SelkaAnim = engine::Ref<engine::Animator>(selka);

    AR_Booklet_Target* dj = MakeTarget(AR_Target::ZV4_DJ, "ZV4_DJ");
    engine::Animator* lights = AnimatorProp("Lights");
    dj->VornAR_DJ_Lights = engine::Ref<engine::Animator>(lights);
    engine::Animator* vorn = AnimatorProp("Vorn");
    // Vorn's sound group is attached to his animator's object and is not wired to the target
    // separately.
    PlayAudioSoundGroupOnAnimCall* vornVoice = MakeSoundGroup(&vorn->sceneObject());
    dj->VornAnim = engine::Ref<engine::Animator>(vorn);

    AR_Booklet_Target* volley = MakeTarget(AR_Target::ZV4_VolleyballBook, "ZV4_VolleyballBook");
    engine::Animator* grom = AnimatorProp("Grom");
    SceneObject* hand = Prop("Hand", &grom->sceneObject());
    // The hand is offset from Grom, so a ball attached to the wrong object would not be mistaken
    // for one in the hand.
    hand->transform().SetLocalPosition({0.5f, 1.0f, 0.0f});
    SceneObject* ball = Prop("Ball");
    volley->arMonsterVolleyballData.GromAnim = engine::Ref<engine::Animator>(grom);
    volley->arMonsterVolleyballData.VolleyballAttachBone = engine::Ref<SceneObject>(hand);
    volley->arMonsterVolleyballData.Volleyball = engine::Ref<SceneObject>(ball);

    AR_Booklet_Target* djBook = MakeTarget(AR_Target::ZV4_DJBook, "ZV4_DJBook");
    engine::Animator* bookLights = AnimatorProp("BookLights");
    djBook->VornAR_DJ_Lights = engine::Ref<engine::Animator>(bookLights);

    AR_Booklet_Target* ship = MakeTarget(AR_Target::ZV4_Ship, "ZV4_Ship");
    engine::Animator* shipAnim = AnimatorProp("ShipModel");
    ship->ShipARAnim = engine::Ref<engine::Animator>(shipAnim);

    AR_Booklet_Target* dog = MakeTarget(AR_Target::ZV4_Bramble, "ZV4_Bramble");
    engine::Animator* bramble = AnimatorProp("Bramble");
    dog->BrambleAnim = engine::Ref<engine::Animator>(bramble);

    Begin();
    // All props are put back into their used state in every round, and then one page is shut down.
    // Each expectation names the page that owns the prop, so the round checks that its own props
    // were reset and those of the other pages left alone. In the cover's round the desk goes off
    // while both sets of lights, the ship and the dog stay on.
    for (AR_Booklet_Target* page : {cover, dj, volley, djBook, ship, dog}) {
        const std::string name = page->sceneObject().name();
        Show(name);
        for (int i = 0; i < 3; ++i)
            Frame();
        // A page without a running show would skip its reset, so the round would prove nothing.
        ASSERT_TRUE(page->DirectorCoroutine) << name;
        // Props as a show left them.
        desk->SetActive(true);
        selkaSource->Play();
        lights->sceneObject().SetActive(true);
        vornVoice->PlayCharAudioEevent(0);
        ball->SetParent(nullptr);
        ball->transform().SetPosition({9.0f, 9.0f, 9.0f});
        // Grom is the reverse case: the volleyball reset switches him on, so he starts each round
        // switched off.
        grom->sceneObject().SetActive(false);
        bookLights->sceneObject().SetActive(true);
        shipAnim->sceneObject().SetActive(true);
        bramble->sceneObject().SetActive(true);

        Hide(name);
        Show(other->sceneObject().name());
        Frame();
        Frame();
        EXPECT_FALSE(page->DirectorCoroutine) << name;
        EXPECT_EQ(desk->activeSelf(), page != cover) << name;
        EXPECT_EQ(selkaSource->isPlaying(), page != cover) << name;
        EXPECT_EQ(lights->sceneObject().activeSelf(), page != dj) << name;
        EXPECT_EQ(PlayingEntry(vornVoice) == 0, page != dj) << name;
        // The ball is detached again at the start of every round, so finding it in the hand means
        // that this round's shut-down put it there.
        EXPECT_EQ(ball->parent() == hand, page == volley) << name;
        if (page == volley) {
            EXPECT_EQ(ball->transform().localPosition(), glm::vec3(0.0f));
        }
        EXPECT_EQ(grom->sceneObject().activeSelf(), page == volley) << name;
        EXPECT_EQ(bookLights->sceneObject().activeSelf(), page != djBook) << name;
        EXPECT_EQ(shipAnim->sceneObject().activeSelf(), page != ship) << name;
        EXPECT_EQ(bramble->sceneObject().activeSelf(), page != dog) << name;
        // The shared follow-up page must leave the view, or it could not be found anew and take
        // over in the next round.
        Hide(other->sceneObject().name());
        Frame();
    }
    EXPECT_EQ(LogCount("Shutdown Ship AR"), 1);
}

TEST_F(BookTarget, ShutDownWithoutAShowChangesNothing) {
    StartScene();
    AR_Booklet_Target* cover = MakeTarget(AR_Target::ZV4_Cover, "ZV4_Cover");
    SceneObject* desk = Prop("DJStation");
    cover->DJStation = engine::Ref<SceneObject>(desk);
    ambient->PlayCharAudioEevent(3);
    Frame();
    // The page was never shown, so there is no show to end. The call must then leave the desk, the
    // ambient sound and the UI as they are.
    cover->ShutdownARTarget();
    Frame();
    EXPECT_EQ(TakeEvents(), Events{});
    EXPECT_TRUE(desk->activeSelf());
    EXPECT_EQ(PlayingEntry(ambient), 3);
}

TEST_F(BookTarget, TheCoverFoundTwiceInARowStartsItsShowOnce) {
    StartScene();
    AR_Booklet_Target* cover = MakeTarget(AR_Target::ZV4_Cover, "ZV4_Cover");
    Begin();
    Show("ZV4_Cover");
    Frame();
    Frame();
    // The shared state identifies the run itself. Comparing it later tells a show that went on
    // from one that was replaced by another, which running() alone cannot do.
    const auto first = cover->DirectorCoroutine.state();
    ASSERT_TRUE(first);
    Hide("ZV4_Cover");
    Frame();
    Show("ZV4_Cover");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(cover->DirectorCoroutine.state(), first);
    EXPECT_FALSE(first->done);
    // The cover was already current when it was found again, so the director sees no change, and
    // this page's show waits for one.
    EXPECT_FALSE(director->SceneChangedThisFrame);
}

TEST_F(BookTarget, TheFoodFightFoundAgainRunsASecondShowAlongsideTheFirst) {
    StartScene();
    AR_Booklet_Target* food = MakeTarget(AR_Target::ZV4_FoodFight, "ZV4_FoodFight");
    MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    Begin();
    Show("ZV4_FoodFight");
    Frame();
    // The handle is copied because the target's field will be overwritten by the second show while
    // the first run is still going.
    const engine::SequenceHandle first = food->DirectorCoroutine;
    Hide("ZV4_FoodFight");
    Frame();
    Show("ZV4_FoodFight");
    Frame();
    const engine::SequenceHandle second = food->DirectorCoroutine;
    EXPECT_NE(first.state(), second.state());
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    // Each run logs this line once as it starts, so a count of 2 confirms two real starts.
    EXPECT_EQ(LogCount("Grom Startxxxxxxx"), 2);

    // Another page taking over ends every run, not only the latest.
    Show("ZV4_ShipBook");
    Frame();
    Frame();
    EXPECT_FALSE(first.running());
    EXPECT_FALSE(second.running());
}

// The dog page stays in view while another takes over. The director's change report both ends its
// show and, since the page is still tracked, starts a new one in the same frame.
TEST_F(BookTarget, TheDogPageStillTrackedRestartsWhenAnotherPageTakesOver) {
    StartScene();
    AR_Booklet_Target* dog = MakeTarget(AR_Target::ZV4_Bramble, "ZV4_Bramble");
    MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    MakeTarget(AR_Target::ZV4_FoodFightBook, "ZV4_FoodFightBook");
    Begin();
    Show("ZV4_Bramble");
    Frame();
    Frame();
    const engine::SequenceHandle first = dog->DirectorCoroutine;
    ASSERT_TRUE(first.running());
    TakeEvents();

    Show("ZV4_ShipBook"); // the dog page stays in view
    Frame();
    EXPECT_EQ(director->CurrentARTarget(), AR_Target::ZV4_ShipBook);
    EXPECT_TRUE(first.running()) << "the director reports the change at its next update";
    Frame();
    EXPECT_FALSE(first.running()) << "shut down in the hand-over";
    const engine::SequenceHandle restarted = dog->DirectorCoroutine;
    EXPECT_TRUE(restarted.running()) << "restarted in the same frame";
    // The restart does not set this flag again. The page thus has a show but does not count as
    // running, which is why the next hand-over further down leaves the restarted show alone.
    EXPECT_FALSE(dog->currentlyRunning);
    const Events events = TakeEvents();
    // Three events are the least possible: the new page's clear, the shut-down's clear and the
    // restarted show's tap hint. The hint has to come last, or the clear would remove it.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2], "ClearUIScreen");
    EXPECT_EQ(events.back(), "ShowTapHint");

    Hide("ZV4_ShipBook");
    Show("ZV4_FoodFightBook");
    Frame();
    Frame();
    EXPECT_TRUE(restarted.running()) << "not shut down until the dog page is found anew";
}

TEST_F(BookTarget, TheFireworksStartOnceAndTapsFireBursts) {
    StartScene();
    AR_Booklet_Target* fireworks = MakeTarget(AR_Target::ZV4_FireWorks, "ZV4_FireWorks");
    MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    auto* controller = SceneObject::Create("Fireworks")->AddComponent<AR_Fireworks_Controller>();
    // The first letter of the name sorts the systems: B0 to B2 become bursts, R0 and R1 rockets.
    // Two or more of each let the no-repeat choice work normally.
    for (const char* name : {"B0", "B1", "B2", "R0", "R1"}) {
        SceneObject* object = SceneObject::Create(name);
        auto* system = object->AddComponent<engine::ParticleSystem>();
        system->playOnAwake = false;
        (name[0] == 'B' ? controller->BurstRoots : controller->FireworkRoots).emplace_back(system);
    }
    fireworks->fireworksController = engine::Ref<AR_Fireworks_Controller>(controller);

    Begin();
    Show("ZV4_FireWorks");
    Frame();
    EXPECT_TRUE(controller->isShowing);
    EXPECT_TRUE(fireworks->DirectorCoroutine.running());
    EXPECT_EQ(TakeEvents(), (Events{"ClearUIScreen", "ClearUIScreen"}));
    Frame();
    EXPECT_EQ(TakeEvents(), Events{"ShowTapHint"}) << "after the hand-over's clear";

    // The value -1 means that no burst has been fired yet, so starting the show must not fire one
    // itself.
    EXPECT_EQ(controller->lastBurstIndex, -1);
    Tap();
    EXPECT_GE(controller->lastBurstIndex, 0);
    const int burst = controller->lastBurstIndex;
    Frame();
    EXPECT_EQ(controller->lastBurstIndex, burst) << "no tap, no burst";

    Show("ZV4_ShipBook");
    Hide("ZV4_FireWorks");
    Frame();
    Frame();
    EXPECT_FALSE(controller->isShowing) << "stopped at the hand-over";
    // The page is hidden by now, so this tap reaches a target that is no longer tracked. An
    // unchanged burst index shows that it was ignored.
    Tap();
    EXPECT_EQ(controller->lastBurstIndex, burst) << "no bursts while not tracked";

    const auto handle = fireworks->DirectorCoroutine;
    Hide("ZV4_ShipBook");
    Show("ZV4_FireWorks");
    // The page is found again and given both hand-over frames, enough for any start in the table
    // above. Staying without a show is therefore the final outcome and not a matter of waiting
    // longer.
    Frame();
    Frame();
    EXPECT_FALSE(fireworks->DirectorCoroutine) << "once per life of the scene";
    EXPECT_FALSE(controller->isShowing);
    EXPECT_FALSE(handle);
}

TEST_F(BookTarget, TheTapThatStartsTheCoverDanceFiresNoRoseTheNextDoes) {
    StartScene();
    AR_Booklet_Target* cover = MakeTarget(AR_Target::ZV4_CoverBook, "ZV4_CoverBook");
    // The rose template is built in memory: an object named Rose with a RoseFireScript as its only
    // component. No asset has to be loaded.
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->name = "Rose";
    asset->root = nlohmann::json{{"name", "Rose"},
                                 {"components", nlohmann::json::array({{{"type", "RoseFireScript"}}})}};
    cover->Rose_Physics_Prefab = engine::TemplateRef(asset);
    cover->Rose_Physics_Floor = engine::Ref<SceneObject>(Prop("Floor"));
    Begin();
    Show("ZV4_CoverBook");
    Frame();
    Frame();
    ASSERT_TRUE(cover->DirectorCoroutine.running());
    // The cover's show is waiting for its tap at this point, and roses stay locked until it has
    // taken one.
    EXPECT_FALSE(cover->isFireRoseReady);

    // The forced tap acts like a touch for one update. It unlocks the roses but must not also fire
    // one, otherwise starting the dance would throw a rose.
    cover->ForceFingerTap = true;
    Frame();
    EXPECT_FALSE(cover->ForceFingerTap) << "the forced tap was taken";
    EXPECT_TRUE(cover->isFireRoseReady) << "the show took the tap";
    EXPECT_EQ(cover->firedRoses.size(), 0u);

    Tap();
    EXPECT_EQ(cover->firedRoses.size(), 1u);
    // The loss is not yet processed when Tap begins, so the page's disappearance and the press
    // arrive in the same frame. Even then no rose may be fired.
    Hide("ZV4_CoverBook");
    Tap();
    EXPECT_EQ(cover->firedRoses.size(), 1u) << "roses only while tracked";
}

TEST_F(BookTarget, TapsAreReadOncePerPressAndHeldWhileDown) {
    StartScene();
    AR_Booklet_Target* target = MakeTarget(AR_Target::ZV4_ShipBook, "ZV4_ShipBook");
    engine::Input::device().QueuePointer(true, {10.0f, 10.0f});
    Frame();
    // A press sets both flags, but the tap lasts for one update while the hold continues as long
    // as the pointer is down.
    EXPECT_TRUE(target->FingerTapped);
    EXPECT_TRUE(target->FingerHeld);
    Frame();
    EXPECT_FALSE(target->FingerTapped);
    EXPECT_TRUE(target->FingerHeld);

    // With taps off the target reads no input at all: the release queued here goes unseen, so the
    // held flag keeps its old value, and the forced tap waits.
    target->canTap = false;
    engine::Input::device().QueuePointer(false, {10.0f, 10.0f});
    target->ForceFingerTap = true;
    Frame();
    EXPECT_TRUE(target->FingerHeld) << "not read while taps are off";
    EXPECT_TRUE(target->ForceFingerTap);

    target->canTap = true;
    // Turning taps on again takes the waiting forced tap and catches up with the release, so in
    // this frame the target is tapped but not held.
    Frame();
    EXPECT_TRUE(target->FingerTapped);
    EXPECT_FALSE(target->FingerHeld);
    EXPECT_FALSE(target->ForceFingerTap);
    Frame();
    EXPECT_FALSE(target->FingerTapped);
}

TEST_F(BookTarget, ATargetWithoutItsTrackerIsNeverFound) {
    StartScene();
    AR_Booklet_Target* target = MakeTarget(AR_Target::ZV4_FoodFight, "ZV4_FoodFight");
    // Without this reference the target cannot learn that its page is in view. It must neither
    // start a show nor become current, even though the tracker device shows the page.
    target->meshcheck.reset();
    Begin();
    Show("ZV4_FoodFight");
    Frame();
    Frame();
    EXPECT_FALSE(target->istracking());
    EXPECT_FALSE(target->DirectorCoroutine);
    EXPECT_EQ(director->CurrentARTarget(), AR_Target::None);
}

} // namespace

namespace {

// The scene file form: enums by name, component references, records, and the fields and
// properties session checks read.
TEST_F(BookTarget, ASceneFileWiresTheTargetsAndChecksReadThem) {
    // The builder hands over ownership of the objects through this list, and they do not belong to
    // the world until AttachAll takes them.
    std::vector<std::unique_ptr<SceneObject>> built;
    std::string error;
    ASSERT_TRUE(
        engine::SceneBuilder::BuildSceneFile(STORYBOOK_TEST_DATA "/ar/core/ar_book.json", built, error))
        << error;
    world->AttachAll(std::move(built), *world->activeScene());
    // Reads one field as text from a reference made of object path, component and field name. A
    // failed read is reported with its reason and does not end the test.
    auto field = [](const std::string& reference) {
        std::string text, readError;
        EXPECT_TRUE(engine::ReadFieldText(reference, text, readError)) << readError;
        return text;
    };
    // The dot after the record's name reaches into the nested dolphin data, and an object
    // reference reads back as the full path of the object.
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.arDolphinData.DolphinPelvis"),
              "ZV4_DolphinBook/Dolphin/Pelvis");
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.maxNumRoses"), "12");
    // An empty show handle reads as null. Once the page has been found, the same field reads as
    // running.
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.DirectorCoroutine"), "null");
    Frame();
    Frame();
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.arSceneDirector"), "Director");
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.AudioAmbient"), "AudioAmbient");
    EXPECT_EQ(field("ZV4_VolleyballBook/Grom:GromAnimActions.arSceneDirector"), "Director");

    Show("ZV4_DolphinBook");
    Frame();
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.istracking"), "true");
    EXPECT_EQ(field("ZV4_DolphinBook:CoverTracker.tracking"), "true");
    // The target comes back as its enum name and not as a number, matching how the scene file
    // writes it.
    EXPECT_EQ(field("Director:ARSceneDirector.CurrentARTarget"), "ZV4_DolphinBook");
    EXPECT_EQ(field("ZV4_DolphinBook:AR_Booklet_Target.DirectorCoroutine"), "running");
    Frame();
    // This becomes true one frame after the page was found, because the director notices the
    // change at its next update.
    EXPECT_EQ(field("Director:ARSceneDirector.SceneChangedThisFrame"), "true");

    // Grom's hit, as his clip's event calls it, flies the full-book ball.
    SceneObject* ball = world->FindObject("ZV4_VolleyballBook/Grom/Hand/Ball");
    ASSERT_NE(ball, nullptr);
    // The method is called by name on Grom's object, as an animation event would do it, so this
    // also checks that the name is registered.
    ASSERT_TRUE(
        engine::InvokeOnObject(*world->FindObject("ZV4_VolleyballBook/Grom"), "FlyVolleyBallToCamera", {}));
    // A ball without a parent has left Grom's hand, which shows that the call acted on the ball
    // wired in by the scene file.
    EXPECT_EQ(ball->parent(), nullptr);
}

} // namespace
