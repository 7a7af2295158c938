// The screen protocol and the tween director: instant and animated shows and hides, the
// staggered timings, split scales, replaced sequences, and exactly one completion per sequence.

#include "app/ui/TweenAnimConfig.h"
#include "app/ui/UIScreen.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives a UIScreen and its TweenAnimDirector frame by frame and checks when objects move, which
// pose they rest in and how often a sequence reports its end. Build must come first, since it
// creates the objects and wires the pointers the tests use. Begin then sets the zero that Now,
// Watch and the completion callbacks measure from. The callbacks append to shown and hidden, so
// the size of those lists counts completions and their entries give the times. Some tests go
// through the screen, others call the director directly and replace its callbacks.
class ScreenBase : public ::testing::Test {
protected:
    // A screen whose director animates `count` scaled objects under the main root.
    void Build(int count) {
        screenObject = engine::SceneObject::Create("Screen");
        root = engine::SceneObject::Create("Root", screenObject);
        for (int i = 0; i < count; ++i)
            objects.push_back(engine::SceneObject::Create("Item" + std::to_string(i), root));
        director = screenObject->AddComponent<TweenAnimDirector>();
        // The order of this list is the order of the show; a hide walks it from the back.
        for (auto* o : objects)
            director->TweenObjects.emplace_back(o);
        screen = screenObject->AddComponent<UIScreen>();
        // The references are set after AddComponent but before the first step, so Start already
        // finds the screen wired.
        screen->MainRoot = engine::Ref<engine::SceneObject>(root);
        screen->TweenDirector = engine::Ref<TweenAnimDirector>(director);
        screen->onShowComplete = [this] { shown.push_back(Now()); };
        screen->onHideComplete = [this] { hidden.push_back(Now()); };
        world.Step(kFrame); // Start puts the objects in the hidden pose
    }
    float Now() { return static_cast<float>(world.time().unscaledTime) - startedAt; }
    void Begin() { startedAt = static_cast<float>(world.time().unscaledTime); }
    // Steps until `seconds` after Begin, noting when each object first leaves `from` in X.
    std::vector<float> Watch(float seconds, float from) {
        // -1 means "has not moved". An object that never leaves its pose keeps it and fails the
        // timing checks that read it.
        std::vector<float> moved(objects.size(), -1.0f);
        // The small margin keeps rounding in the summed frame times from adding one more step at
        // the end.
        while (Now() < seconds - 1e-4f) {
            world.Step(kFrame);
            // The scale is compared after the step, so a start is noted at the end of the first
            // frame that changed it. Just X is looked at; a tween that begins with Y would be
            // noted late.
            for (std::size_t i = 0; i < objects.size(); ++i)
                if (moved[i] < 0 && std::abs(objects[i]->transform().localScale().x - from) > 1e-6f)
                    moved[i] = Now();
        }
        return moved;
    }

    engine::World world;
    engine::SceneObject *screenObject = nullptr, *root = nullptr;
    std::vector<engine::SceneObject*> objects;
    TweenAnimDirector* director = nullptr;
    UIScreen* screen = nullptr;
    std::vector<float> shown, hidden;
    float startedAt = 0.0f;
};

TEST_F(ScreenBase, InstantShowAndHideActInTheSameCall) {
    Build(2);
    // With a CanvasGroup, object 0 is checked through its alpha, while object 1 has none and is
    // checked through its scale.
    auto* faded = objects[0]->AddComponent<engine::CanvasGroup>();
    auto* toggled = engine::SceneObject::Create("Toggled", root);
    toggled->SetActive(false);
    toggled->AddComponent<TweenAnimConfig>()->justTurnOnOrOff = true;
    director->TweenObjects.emplace_back(toggled);
    auto* extra = engine::SceneObject::Create("Extra");
    extra->SetActive(false);
    director->mainRootToHideOnHide = engine::Ref<engine::SceneObject>(extra);
    // The factor applies to X and Y of the shown pose: the show ends at (2, 2, 1), not (2, 2, 2).
    director->scaleFactor = 2.0f;
    // The root starts switched off, so IsVisible can turn true only if the show switches it on.
    root->SetActive(false);

    screen->ShowScreen(true);
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(faded->alpha, 1.0f);
    EXPECT_EQ(objects[1]->transform().localScale(), glm::vec3(2, 2, 1));
    EXPECT_FALSE(toggled->activeSelf()) << "just-toggle objects are not activated";
    EXPECT_FALSE(extra->activeSelf());

    // Switched on by hand so that an instant hide which touched this root would be noticed.
    extra->SetActive(true);
    screen->HideScreen(true);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(hidden.size(), 1u);
    EXPECT_EQ(faded->alpha, 0.0f);
    EXPECT_EQ(objects[1]->transform().localScale(), glm::vec3(0, 0, 1));
    EXPECT_TRUE(extra->activeSelf()) << "keeps its state";
}

TEST_F(ScreenBase, FiveObjectsComeInStaggeredAndGoOutInReverse) {
    Build(5);
    Begin();
    screen->ShowScreen(false);
    // Half a second covers the whole show: the last object starts at 0.20 s and the completion is
    // due at 0.40 s.
    std::vector<float> moved = Watch(0.5f, 0.0f);
    // Tweens start at 0, 0.05 ... 0.20 s and advance from the next frame; waits end on the first
    // frame past their time.
    const float starts[] = {0.0f, 0.05f, 0.10f, 0.15f, 0.20f};
    // For object 3 the expected time is 0.15 s plus one frame, about 0.167 s, give or take a frame
    // and a half.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(moved[static_cast<std::size_t>(i)], starts[i] + kFrame, 1.5f * kFrame) << "object " << i;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0], 0.40f, 2.0f * kFrame);
    for (auto* o : objects)
        EXPECT_EQ(o->transform().localScale(), glm::vec3(1, 1, 1));

    Begin();
    screen->HideScreen(false);
    // The hide leaves from the full scale, so movement is measured against 1 instead of 0.
    moved = Watch(0.5f, 1.0f);
    // The index is mirrored: object 4 goes first at 0 s and object 0 last at 0.20 s.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(moved[static_cast<std::size_t>(i)], starts[4 - i] + kFrame, 1.5f * kFrame)
            << "object " << i;
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(objects[0]->transform().localScale(), glm::vec3(0, 0, 1)) << "the screen's completion resets Z";
}

TEST_F(ScreenBase, DelayMultiplierStretchesThePauseAfterOnShowAndBeforeOnHide) {
    Build(3);
    objects[1]->AddComponent<TweenAnimConfig>()->delayMultiplier = 4.0f;
    objects[1]->GetComponent<TweenAnimConfig>()->tweenLocalScale = true;
    Begin();
    director->PlayShowTweens();
    std::vector<float> moved = Watch(0.6f, 0.0f);
    // The usual pause of 0.05 s times 4 gives 0.2 s between objects 1 and 2. Comparing two start
    // times cancels the one-frame offset they share.
    EXPECT_NEAR(moved[2] - moved[1], 0.2f, 1.5f * kFrame);
    Begin();
    director->PlayHideTweens();
    moved = Watch(0.6f, 1.0f);
    // The order is now 2, 1, 0, and the multiplier still belongs to object 1, so it stretches the
    // wait that leads up to it. Object 0 then follows after the plain 0.05 s.
    EXPECT_NEAR(moved[1] - moved[2], 0.2f, 1.5f * kFrame) << "the long pause comes before object 1";
    EXPECT_NEAR(moved[0] - moved[1], 0.05f, 1.5f * kFrame);
    EXPECT_EQ(objects[0]->transform().localScale(), glm::vec3(0, 0, 1))
        << "a director alone rests at scaleFactor Z";
}

TEST_F(ScreenBase, SplitYFirstOpensYThenXAndClosesXThenY) {
    Build(1);
    auto* config = objects[0]->AddComponent<TweenAnimConfig>();
    config->tweenLocalScale = config->splitScale = config->splitScaleYFirst = true;
    director->PlayShowTweens();
    world.Step(kFrame);
    glm::vec3 s = objects[0]->transform().localScale();
    EXPECT_GT(s.y, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    world.Run(4, kFrame); // past 0.05 s
    EXPECT_GT(objects[0]->transform().localScale().x, 0.0f);
    // Half a second lets both axes reach full scale, so the hide below starts from 1 on X and Y.
    world.Run(30, kFrame);
    director->PlayHideTweens();
    world.Step(kFrame);
    s = objects[0]->transform().localScale();
    EXPECT_LT(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    // Three frames into the hide make 0.05 s. The second axis follows after half the time it waits
    // in the show.
    world.Run(2, kFrame); // past 0.025 s
    EXPECT_LT(objects[0]->transform().localScale().y, 1.0f);
}

TEST_F(ScreenBase, AHideHalfwayThroughAShowLeavesTheRestAlone) {
    Build(5);
    director->PlayShowTweens();
    // Four frames are about 0.067 s: objects 0 and 1 have started, objects 2 to 4 are still in the
    // hidden pose.
    world.Run(4, kFrame); // the show has reached object 1
    int hides = 0;
    director->onHideComplete = [&] { ++hides; };
    director->PlayHideTweens();
    world.Step(kFrame);
    EXPECT_LT(objects[4]->transform().localScale().x, 1e-6f) << "never reached: stays hidden";
    // A full second outlasts both sequences, so a second completion from the replaced show or the
    // hide would be counted.
    world.Run(60, kFrame);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(director->isAnimPlaying);
}

TEST_F(ScreenBase, EverySequenceCompletesExactlyOnce) {
    struct Case {
        const char* name;
        int objects;
        bool lastJustToggles;
    };
    // In both cases the sequence cannot rely on the end of a last tween: the list is empty, or its
    // last object is merely switched.
    for (const Case c : {Case{"no objects", 0, false}, Case{"last object just toggles", 2, true}}) {
        SCOPED_TRACE(c.name);
        // Build appends to the list, so pointers to the previous case's destroyed objects have to
        // go first.
        objects.clear();
        shown.clear();
        hidden.clear();
        Build(c.objects);
        if (c.lastJustToggles) objects.back()->AddComponent<TweenAnimConfig>()->justTurnOnOrOff = true;
        screen->ShowScreen(false);
        world.Run(60, kFrame);
        EXPECT_EQ(shown.size(), 1u);
        screen->HideScreen(false);
        world.Run(60, kFrame);
        EXPECT_EQ(hidden.size(), 1u);
        EXPECT_FALSE(screen->IsVisible());
        engine::SceneObject::Destroy(screenObject);
        world.Step(kFrame);
    }
}

TEST_F(ScreenBase, AnInactiveDirectorCompletesEachSequenceAtOnce) {
    Build(2);
    objects[1]->AddComponent<TweenAnimConfig>()->justTurnOnOrOff = true;
    objects[1]->SetActive(false);
    int shows = 0, hides = 0;
    director->onShowComplete = [&] { ++shows; };
    director->onHideComplete = [&] { ++hides; };
    engine::ScopedLogCapture log;
    // This takes the director down with its object, so the sequences have to finish inside the
    // call that asks for them.
    screenObject->SetActive(false);

    director->PlayShowTweens();
    EXPECT_EQ(shows, 1) << "in the same call";
    EXPECT_FALSE(director->isAnimPlaying);
    EXPECT_EQ(objects[0]->transform().localScale(), glm::vec3(1, 1, 1)) << "left as the show leaves it";
    EXPECT_TRUE(objects[1]->activeSelf());
    director->PlayHideTweens();
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(objects[0]->transform().localScale().x, 0.0f);
    EXPECT_FALSE(objects[1]->activeSelf());
    // Further frames show that nothing was left waiting to report a second time.
    world.Run(30, kFrame);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(log.Contains("Sequence not started"));

    // A root that holds the director down is switched on first, and the show runs as usual.
    auto* holder = engine::SceneObject::Create("Holder");
    auto* held = engine::SceneObject::Create("Held", holder)->AddComponent<TweenAnimDirector>();
    held->TweenObjects.emplace_back(objects[0]);
    held->mainRootToHideOnHide = engine::Ref<engine::SceneObject>(holder);
    // The director sits under the very root it is told to switch, so a show that did not switch
    // the root on first would find the director inactive.
    holder->SetActive(false);
    world.Step(kFrame);
    int heldShows = 0;
    held->onShowComplete = [&] { ++heldShows; };
    held->PlayShowTweens();
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(heldShows, 0) << "animated, not completed at once";
    world.Run(30, kFrame);
    EXPECT_EQ(heldShows, 1);
}

TEST_F(ScreenBase, ASequenceStartedFromACompletionKeepsItsHandle) {
    Build(0);
    director->isResetOnShowTweens = false;
    int hides = 0;
    director->onHideComplete = [&] { ++hides; };
    // An empty show completes before its first wait; its completion starts a two-object hide.
    director->onShowComplete = [&] {
        director->onShowComplete = nullptr;
        for (int i = 0; i < 2; ++i) {
            objects.push_back(engine::SceneObject::Create("Late" + std::to_string(i), root));
            director->TweenObjects.emplace_back(objects.back());
        }
        director->PlayHideTweens();
    };
    // The empty show completes inside this call, and its callback adds two objects and starts the
    // hide before the call returns. The outer show must not then overwrite the handle of that
    // newer sequence.
    director->PlayShowTweens();
    ASSERT_EQ(director->TweenObjects.size(), 2u);
    // Replacing the hide must stop it: otherwise it goes on to close the first object and
    // reports a hide that was taken back.
    director->PlayShowTweens();
    // The hide takes object 1 first and object 0 after a pause, so a hide left running would have
    // had time to shrink object 0 and report.
    world.Run(60, kFrame);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(objects[0]->transform().localScale(), glm::vec3(1, 1, 1)) << "the hide never reached it";
}

TEST_F(ScreenBase, TestTriggersShowAndHide) {
    Build(1);
    // The flag is picked up by a later frame and cleared, so one request gives one show.
    screen->TEST_Show = true;
    world.Run(30, kFrame);
    EXPECT_FALSE(screen->TEST_Show);
    EXPECT_EQ(shown.size(), 1u);
    director->TestHide = true;
    world.Run(30, kFrame);
    EXPECT_FALSE(director->TestHide);
    EXPECT_EQ(objects[0]->transform().localScale().x, 0.0f);
    EXPECT_TRUE(screen->IsVisible()) << "the director alone leaves the main root on";
}

} // namespace
