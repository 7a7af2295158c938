// The guidance screens: the instruction banner's delayed button, the hints layer (audio timer,
// hand taps with and without auto-hide), the help pop-up that comes back after a dismiss, and
// the general pop-up's delayed bottom button.

#include "app/ui/UIScreen_HelpPopup.h"
#include "app/ui/UIScreen_Hints.h"
#include "app/ui/UIScreen_Instruction.h"
#include "app/ui/UIScreen_Popup.h"
#include "tests/TestFrame.h"

#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Wraps a raw pointer in an engine::Ref and deduces the component type from the argument, so the
// set-up code below need not spell that type out for each reference field it fills.
template <class T>
engine::Ref<T> RefTo(T* object) {
    return engine::Ref<T>(object);
}

// A world and a screen object with its main root; helpers to build the parts of a screen.
class GuidanceFixture : public ::testing::Test {
protected:
    // Builds the smallest screen that can be shown: a screen object, a root assigned as MainRoot
    // and, on request, a panel under the root with a director that scales it. Without a director
    // there is no animation to wait for, so shows and hides take effect at once. The objects are
    // also left in the fixture's fields for the test to inspect.
    template <class S>
    S* MakeScreen(bool withDirector) {
        screenObject = engine::SceneObject::Create("Screen");
        root = engine::SceneObject::Create("Root", screenObject);
        // The root is switched off before the screen component is added, so a later IsVisible()
        // that returns true must come from a show and not from the set-up.
        root->SetActive(false);
        S* screen = screenObject->AddComponent<S>();
        screen->MainRoot = RefTo(root);
        if (withDirector) {
            panel = engine::SceneObject::Create("Panel", root);
            screen->TweenDirector = RefTo(MakeDirector(screenObject, panel));
        }
        return screen;
    }
    // A director on `holder` that scales `object` in and out.
    TweenAnimDirector* MakeDirector(engine::SceneObject* holder, engine::SceneObject* object) {
        // Every call adds a further director, so one holder can carry several. The instruction
        // banner relies on this: its screen object gets one director for the panel and a second
        // for the button, and each reference field points at its own.
        auto* director = holder->AddComponent<TweenAnimDirector>();
        director->TweenObjects.emplace_back(object);
        return director;
    }
    // Creates a named child that carries one component and hands back the component, not the
    // object. Where a test needs the object, for example to read activeSelf(), it goes through
    // sceneObject().
    template <class C>
    C* Part(const std::string& name, engine::SceneObject* parent) {
        return engine::SceneObject::Create(name, parent)->AddComponent<C>();
    }
    // Runs frames until `seconds` of real time have passed since the last Mark().
    void RunUntil(float seconds) {
        // Only whole frames are stepped, so the clock ends on the first frame boundary at or just
        // past the target. The small slack absorbs rounding: at 4.99995 s a target of 5 s counts
        // as reached and costs no extra frame. Targets count from the last Mark() and not from the
        // previous call, so overshoot does not add up.
        while (Elapsed() < seconds - 1e-4f)
            world.Step(kFrame);
    }
    // Uses the unscaled clock, because several tests change the time scale and still need to
    // measure real seconds.
    void Mark() { markedAt = world.time().unscaledTime; }
    float Elapsed() { return static_cast<float>(world.time().unscaledTime - markedAt); }

    engine::World world;
    // Filled by MakeScreen. The panel stays null for a screen built without a director, so only
    // tests that asked for one may read it.
    engine::SceneObject *screenObject = nullptr, *root = nullptr, *panel = nullptr;
    double markedAt = 0.0;
};

// ---- instruction banner

class GuidanceInstruction : public GuidanceFixture {
protected:
    void SetUp() override {
        screen = MakeScreen<UIScreen_Instruction>(true);
        screen->val_Info = RefTo(Part<engine::TextLabel>("Info", root));
        screen->val_Button_Text = RefTo(Part<engine::TextLabel>("ButtonText", root));
        screen->IconPortalPoint = RefTo(Part<engine::Image>("Icon", root));
        screen->IconCharacter = RefTo(Part<engine::Image>("Character", root));
        spacer = engine::SceneObject::Create("Spacer", root);
        screen->CharacterSpacerRoot = RefTo(spacer);
        holder = engine::SceneObject::Create("Holder", root);
        room = holder->AddComponent<engine::LayoutElement>();
        // The room starts closed at 0. The reveal is expected to grow it to 100, so any value
        // between the two means that it is still opening.
        room->minHeight = 0.0f;
        screen->ButtonHolderRoot = RefTo(holder);
        screen->ButtonHolderLayoutElement = RefTo(room);
        // The button sits inside the holder. The holder's active flag therefore tells whether the
        // reveal has happened, while the second director scales only the button.
        button = engine::SceneObject::Create("Button", holder);
        screen->TweenShowButton = RefTo(MakeDirector(screenObject, button));
        // One frame is run before the test body, so that the start-up work of the new components
        // is over before the first Populate.
        world.Step(kFrame);
    }
    bool HolderOn() const { return holder->activeSelf(); }

    UIScreen_Instruction* screen = nullptr;
    engine::SceneObject *spacer = nullptr, *holder = nullptr, *button = nullptr;
    engine::LayoutElement* room = nullptr;
};

TEST_F(GuidanceInstruction, DelayedButtonComesInAfterItsRealTimeDelayAndOpensItsRoom) {
    engine::Time::SetTimeScale(0.5f); // the delay is real time, the room opens in game time
    // The first flag is for the portal icon and the second for the character icon together with
    // its spacer, as the checks below show. The last argument is the button's delay in seconds.
    screen->Populate("Point at the cover", "PLAY WITHOUT BOOK", false, true, 5.0f);
    screen->ShowScreen(false);
    Mark();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(screen->val_Info->text, "Point at the cover");
    EXPECT_EQ(screen->val_Button_Text->text, "PLAY WITHOUT BOOK");
    EXPECT_FALSE(screen->IconPortalPoint->sceneObject().activeSelf());
    EXPECT_TRUE(screen->IconCharacter->sceneObject().activeSelf());
    EXPECT_TRUE(spacer->activeSelf());

    // Just short of the delay nothing may show. At half speed a delay counted in game time would
    // stand at about 2.5 s here and would end only at 10 s, so the check just after 5 s tells the
    // two clocks apart.
    RunUntil(4.95f);
    EXPECT_FALSE(HolderOn());
    EXPECT_FALSE(screen->isButtonShown);
    // The extra frame and a half covers the frame in which the delay runs out. By then the room
    // has begun to open but is not yet at 100, which shows that it grows over time and does not
    // jump.
    RunUntil(5.0f + 1.5f * kFrame);
    ASSERT_TRUE(HolderOn());
    EXPECT_TRUE(screen->isButtonShown);
    EXPECT_GT(room->minHeight, 0.0f);
    EXPECT_LT(room->minHeight, 100.0f);
    // 0.25 s of game time at half speed is 0.5 s of real time.
    RunUntil(5.4f);
    // The opening starts at about 5.0 s and should end at about 5.5 s, so 5.4 s and 5.55 s lie on
    // either side of the end. A room that opened in real time would be full at 5.25 s and fail
    // here.
    EXPECT_LT(room->minHeight, 100.0f);
    RunUntil(5.55f);
    EXPECT_EQ(room->minHeight, 100.0f);
    EXPECT_EQ(button->transform().localScale(), glm::vec3(1.0f)) << "the button tweened in";
}

TEST_F(GuidanceInstruction, RepopulatingWhileARevealIsPending) {
    struct Case {
        const char* name;
        std::string buttonText;
        float delay;
        bool holderAtOnce;  // right after the second Populate
        bool holderAt3;     // 3 s after the second Populate (5 s after the first)
        bool roomOpenedAt3; // the first reveal ran when its time came
    };
    // Only the third case lets the first reveal run, so only there is the room open at the later
    // check. In the other two the second Populate drops it, and the holder stays off although the
    // first delay has run out.
    const Case cases[] = {
        {"no button text cancels it", "", 0.0f, false, false, false},
        {"a new delay starts over", "PLAY", 4.0f, false, false, false},
        {"no delay shows at once and the old reveal still runs", "PLAY", 0.0f, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one screen, so the room is closed by hand here and each round ends with
        // an instant hide. A room left at 100 by one case would make the next case's roomOpenedAt3
        // check worthless.
        room->minHeight = 0.0f;
        screen->Populate("First", "PLAY", true, false, 5.0f);
        screen->ShowScreen(true);
        Mark();
        RunUntil(2.0f);
        screen->Populate("", c.buttonText, true, false, c.delay);
        EXPECT_EQ(screen->val_Info->text, "First") << "an empty text leaves the label alone";
        EXPECT_EQ(HolderOn(), c.holderAtOnce);
        EXPECT_EQ(screen->isButtonShown, c.holderAtOnce);
        // 5.5 s is past the end of the first delay at 5 s plus the 0.25 s the room needs to open,
        // but before 2 + 4 = 6 s, where the second case's new delay ends. One moment thus
        // separates the old reveal from the new one.
        RunUntil(5.5f);
        EXPECT_EQ(HolderOn(), c.holderAt3);
        EXPECT_EQ(room->minHeight == 100.0f, c.roomOpenedAt3);
        if (c.delay > 0.0f) {
            RunUntil(6.0f + 2.0f * kFrame);
            EXPECT_TRUE(HolderOn()) << "the new delay counts from the second Populate";
        }
        screen->HideScreen(true);
    }
}

TEST_F(GuidanceInstruction, ButtonDismissesThenActsAndACompletedHideClearsTheAction) {
    int actions = 0;
    screen->onActionButton = [&] { ++actions; };
    screen->Populate("Info", "PLAY", false, false, 0.0f);
    screen->ShowScreen(true);
    // The click only starts the dismiss animation. The action waits for that animation to end, so
    // the count is still 0 on the next line and becomes 1 during the frames that follow.
    screen->OnClickButton();
    EXPECT_EQ(actions, 0) << "acts once the hide has played";
    world.Run(30, kFrame);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(screen->IsVisible()) << "the dismiss leaves the main root on";
    EXPECT_EQ(panel->transform().localScale().x, 0.0f);

    // A hide also cancels a pending reveal.
    screen->Populate("Info", "PLAY", false, false, 1.0f);
    // The reveal is still pending when this hide begins, so the holder stays off only if the hide
    // drops it. Unlike the button's dismiss, a full HideScreen also makes the screen invisible and
    // empties onActionButton.
    screen->HideScreen(false);
    world.Run(90, kFrame);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_FALSE(HolderOn());
    EXPECT_FALSE(screen->onActionButton);
    // The callback is a std::function, and calling an empty one throws std::bad_function_call, so
    // this call must check it first.
    screen->OnClickButtonCallback(); // unset: skipped
    EXPECT_EQ(actions, 1);
}

TEST_F(GuidanceInstruction, AnActionThatHidesTheScreenRunsToItsEnd) {
    int actions = 0;
    const std::string tag(64, 'x'); // big enough that the callback lives on the heap
    screen->onActionButton = [&actions, tag, this] {
        // Emptying onActionButton destroys the callable stored there. This lambda can only finish
        // if the screen runs it from a copy or a moved-out value that lives until the call
        // returns.
        screen->HideScreen(true); // clears onActionButton while it runs
        // Reads the captured string after the hide, when the member is already empty. An intact
        // capture adds 1 and a wrong length adds 100, so damage shows up as a wrong count even if
        // nothing crashes.
        actions += tag.size() == 64 ? 1 : 100;
    };
    screen->ShowScreen(true);
    screen->OnClickButton();
    world.Run(30, kFrame);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(screen->IsVisible());
}

// ---- hints layer

class GuidanceHints : public GuidanceFixture {
protected:
    void SetUp() override {
        hints = MakeScreen<UIScreen_Hints>(false); // the layer itself shows and hides at once
        audio = engine::SceneObject::Create("Audio", root);
        tap = engine::SceneObject::Create("Tap", root);
        // The two hints have separate directors on separate objects, so one can be animating in
        // while the other goes out.
        hints->Tween_ShowAudioHint =
            RefTo(MakeDirector(engine::SceneObject::Create("AudioDirector", screenObject), audio));
        hints->Tween_ShowTapHint =
            RefTo(MakeDirector(engine::SceneObject::Create("TapDirector", screenObject), tap));
        hand = engine::SceneObject::Create("Hand", tap);
        // The finger hangs under the hand and turns with it. The tests read local angles, so they
        // see the finger's own rotation without the hand's share.
        finger = engine::SceneObject::Create("Finger", hand);
        lines = engine::SceneObject::Create("Lines", tap);
        linesGroup = lines->AddComponent<engine::CanvasGroup>();
        hints->HandRoot = RefTo(hand);
        hints->FingerRoot = RefTo(finger);
        hints->LinesRoot = RefTo(lines);
        // Each limit is a start and end pair for one channel of the tap. The ranges differ between
        // the channels, so a channel that used another's limits would end at the wrong value.
        hints->HandRotLimit = {0.0f, 40.0f};
        hints->FingerRotLimit = {10.0f, 30.0f};
        hints->LinesScaleLimit = {1.0f, 2.0f};
        // A straight line from 0 to 1 returns its input, so the expected value of every channel is
        // a plain interpolation between its limits and can be worked out by hand.
        const auto linear = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        hints->HandRotCurve = hints->FingerRotCurve = hints->LinesScaleCurve = hints->LinesAlphaCurve =
            linear;
        world.Step(kFrame);
    }
    // The angle is in degrees. With limits of 0 and 40 it stays clear of the wrap at 360, so the
    // tests can compare values directly.
    float HandAngle() const { return hand->transform().localEulerAngles().z; }

    UIScreen_Hints* hints = nullptr;
    engine::SceneObject *audio = nullptr, *tap = nullptr, *hand = nullptr, *finger = nullptr,
                        *lines = nullptr;
    engine::CanvasGroup* linesGroup = nullptr;
};

TEST_F(GuidanceHints, AudioHintStaysForItsShowAnimationPlusTwoSeconds) {
    engine::Time::SetTimeScale(0.5f); // the timer counts game time
    hints->ShowHint(HintType::Audio, true);
    Mark();
    EXPECT_TRUE(hints->IsVisible());
    EXPECT_TRUE(hints->isAudioHintShown);
    // The show's 0.2 s tween and the 2 s timer both count game time: 4.4 s of real time.
    RunUntil(4.35f);
    EXPECT_EQ(audio->transform().localScale().x, 1.0f) << "still fully shown";
    // The hide starts at about 4.4 s of real time, so by 4.6 s it has had about 0.1 s of game
    // time, enough to move the scale off 1. By 4.95 s it has had about 0.27 s and must be
    // finished.
    RunUntil(4.6f);
    EXPECT_LT(audio->transform().localScale().x, 1.0f) << "going out";
    RunUntil(4.95f);
    EXPECT_FALSE(hints->isAudioHintShown);
    EXPECT_FALSE(hints->IsVisible()) << "the last hint took the layer with it";
}

TEST_F(GuidanceHints, AudioHintWithoutAutoHideStays) {
    hints->ShowHint(HintType::Audio, false);
    // These frames give a hide timer the chance to fire, had one been started. Only the explicit
    // HideAudioHint below may take the hint down, and as no other hint is up the layer goes with
    // it.
    world.Run(300, kFrame);
    EXPECT_TRUE(hints->isAudioHintShown);
    EXPECT_TRUE(hints->IsVisible());
    hints->HideAudioHint();
    world.Run(30, kFrame);
    EXPECT_FALSE(hints->IsVisible());
}

TEST_F(GuidanceHints, AutoHideTapTapsOnceAfterAPauseThenGoes) {
    hints->ShowHint(HintType::Tap, true);
    Mark();
    EXPECT_TRUE(hints->IsVisible());
    RunUntil(0.28f);
    EXPECT_FALSE(lines->activeSelf()) << "the hand waits 0.3 s";
    // 0.8 s is the 0.3 s pause plus half of a one-second tap. The hand is then at 40 * 0.5 = 20,
    // the finger at 10 + 20 * 0.5 = 20, the lines' scale at 1 + 0.5 = 1.5 and their alpha at 0.5.
    RunUntil(0.8f);
    EXPECT_TRUE(lines->activeSelf());
    // Half-way through the tap: every channel half-way along its range.
    EXPECT_NEAR(HandAngle(), 20.0f, 1.0f);
    EXPECT_NEAR(finger->transform().localEulerAngles().z, 20.0f, 0.5f);
    EXPECT_NEAR(lines->transform().localScale().x, 1.5f, 0.03f);
    // The lines' scale must not be applied to depth: z stays at 1 while x has reached 1.5.
    EXPECT_EQ(lines->transform().localScale().z, 1.0f);
    EXPECT_NEAR(linesGroup->alpha, 0.5f, 0.03f);
    RunUntil(1.3f);
    EXPECT_TRUE(hints->isTapHintShown);
    EXPECT_NEAR(HandAngle(), 40.0f, 1.0f);
    // The hint starts to go when the tap ends at about 1.3 s. The added 0.25 s leaves time for the
    // hide tween, since the flag, the lines and the layer are checked only once it is over.
    RunUntil(1.35f + 0.25f);
    EXPECT_FALSE(hints->isTapHintShown);
    EXPECT_FALSE(lines->activeSelf());
    EXPECT_FALSE(hints->IsVisible());
    // The resting angle is recorded and not assumed, because all that matters here is that it no
    // longer changes.
    const float rested = HandAngle();
    world.Run(120, kFrame);
    EXPECT_EQ(HandAngle(), rested) << "no further taps";
}

TEST_F(GuidanceHints, TapWithoutAutoHideRepeatsUntilHidden) {
    hints->ShowHint(HintType::Tap, false);
    Mark();
    RunUntil(1.25f);
    // At 1.25 s the first tap is about 0.95 done and the hand is near 38 degrees. At 1.55 s the
    // next tap is about a quarter done and the hand is near 10, so the drop is well over the 20
    // degrees asked for.
    const float nearEnd = HandAngle();
    RunUntil(1.55f);
    EXPECT_LT(HandAngle(), nearEnd - 20.0f) << "a new tap started from the beginning";
    RunUntil(5.8f); // 0.3 s pause, then four taps and a half
    EXPECT_TRUE(hints->isTapHintShown);
    EXPECT_TRUE(hints->IsVisible());
    EXPECT_NEAR(HandAngle(), 20.0f, 2.0f);
    hints->HideTapHint();
    world.Run(30, kFrame);
    EXPECT_FALSE(hints->IsVisible());
    EXPECT_FALSE(lines->activeSelf());
}

TEST_F(GuidanceHints, HidingTheTapHintWithinThePauseMeansNoTap) {
    const float before = HandAngle();
    hints->ShowHint(HintType::Tap, false);
    // These few frames stay inside the pause, so the hide arrives before the first tap. The longer
    // run afterwards would expose a tap that was still scheduled, since it would switch the lines
    // on and move the hand away from its starting angle.
    world.Run(10, kFrame);
    hints->HideTapHint();
    world.Run(120, kFrame);
    EXPECT_FALSE(lines->activeSelf());
    EXPECT_EQ(HandAngle(), before);
    EXPECT_FALSE(hints->IsVisible());
}

TEST_F(GuidanceHints, TheLayerGoesWithTheLastOfTwoHints) {
    hints->ShowHint(HintType::Audio, false);
    hints->ShowHint(HintType::Tap, false);
    world.Run(30, kFrame);
    // The tap hint leaves first while the audio hint is still up. The end of a hint may therefore
    // take the layer down only when no other hint is shown.
    hints->HideTapHint();
    world.Run(30, kFrame);
    EXPECT_TRUE(hints->IsVisible()) << "the audio hint is still up";
    EXPECT_FALSE(hints->isTapHintShown);
    hints->HideAudioHint();
    world.Run(30, kFrame);
    EXPECT_FALSE(hints->IsVisible());
}

TEST_F(GuidanceHints, AfterTheLayerIsClearedTheNextHintBringsItBack) {
    hints->ShowHint(HintType::Tap, false);
    hints->ShowHint(HintType::Audio, false);
    world.Run(60, kFrame);
    // The argument asks for an animated hide, but the layer has no director, so it is gone within
    // this call. Both hint flags and the audio hint's scale must be reset in the same call,
    // because no frame runs before the checks.
    hints->HideScreen(false); // as a cleared screen is
    EXPECT_FALSE(hints->IsVisible());
    EXPECT_FALSE(hints->isTapHintShown);
    EXPECT_FALSE(hints->isAudioHintShown);
    EXPECT_EQ(audio->transform().localScale().x, 0.0f) << "no stale hint waits for the layer";
    // Only the tap hint is asked for. The audio hint was fully shown before the clear, so a scale
    // of 0 at the end proves that it did not return along with the layer.
    hints->ShowHint(HintType::Tap, true);
    EXPECT_TRUE(hints->IsVisible());
    world.Run(30, kFrame);
    EXPECT_EQ(tap->transform().localScale().x, 1.0f);
    EXPECT_EQ(audio->transform().localScale().x, 0.0f);
}

// ---- help pop-up

class GuidanceHelpPopup : public GuidanceFixture {
protected:
    void SetUp() override {
        popup = MakeScreen<UIScreen_HelpPopup>(true);
        visibility = engine::SceneObject::Create("Visibility", root);
        // MakeScreen puts the panel directly under the root. Moving it under the visibility object
        // lets the pop-up hide all its contents while the root stays on, which is the state it
        // waits in.
        panel->SetParent(visibility, false);
        popup->VisibilityRoot = RefTo(visibility);
        popup->val_Info = RefTo(Part<engine::TextLabel>("Info", visibility));
        popup->val_Button_Text = RefTo(Part<engine::TextLabel>("ButtonText", visibility));
        popup->Diagram_Book = RefTo(Part<engine::Image>("Diagram", visibility));
        // Each page gets its own sprite name, so the page table below can tell from the name alone
        // which field was used.
        popup->Book_AllAboard = "booklet_all_aboard";
        popup->Book_AllAboard_FullBook = "fullbook_all_aboard";
        popup->Book_LetsGetCruising = "lets_get_cruising";
        popup->Book_SailAway = "sail_away";
        popup->Book_DJBattle = "dj_battle";
        popup->Book_FireworksFinale = "fireworks_finale";
        world.Step(kFrame);
    }
    // All three conditions are needed. While the pop-up waits to return, IsVisible() is true but
    // the visibility object is off, and after the button's dismiss the panel's scale is 0. The
    // exact comparison with 1 also rules out a tween that is still running.
    bool Showing() const {
        return popup->IsVisible() && visibility->activeSelf() && panel->transform().localScale().x == 1.0f;
    }

    UIScreen_HelpPopup* popup = nullptr;
    engine::SceneObject* visibility = nullptr;
};

TEST_F(GuidanceHelpPopup, ADismissedPopupComesBackAfterItsDelay) {
    popup->Populate("", "OK", Book_Images::SailAway);
    popup->ShowScreen(false);
    world.Run(30, kFrame);
    ASSERT_TRUE(Showing());
    // Set only after the pop-up is fully shown, so just the dismiss, the wait and the return run
    // at double speed.
    engine::Time::SetTimeScale(2.0f); // the wait counts game time
    popup->OnClickDismiss();
    Mark();
    RunUntil(0.5f);
    EXPECT_TRUE(popup->isReOpen);
    EXPECT_TRUE(popup->IsVisible()) << "waiting still counts as visible";
    EXPECT_FALSE(visibility->activeSelf()) << "but shows nothing";
    // At double speed 20 s of game time take 10 s of real time, and the dismiss animation comes
    // before them. Nothing may show at 9.8 s, and by 10.4 s the return must have started and
    // finished its tween.
    RunUntil(9.8f); // 20 s of game time come after the dismiss animation
    EXPECT_FALSE(visibility->activeSelf());
    RunUntil(10.4f);
    EXPECT_TRUE(Showing());
    EXPECT_FALSE(popup->isReOpen);
}

TEST_F(GuidanceHelpPopup, AHideDuringTheWaitCancelsTheComeBack) {
    popup->Populate("", "OK", Book_Images::AllAboard);
    popup->ShowScreen(true);
    popup->OnClickDismiss();
    world.Run(60, kFrame);
    popup->HideScreen(false); // ClearUIScreen
    // The run is meant to outlast the 20 s wait. A wait that survived the hide would bring the
    // pop-up back during these frames.
    world.Run(60 * 25, kFrame);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_FALSE(popup->isReOpen);
}

TEST_F(GuidanceHelpPopup, TheButtonDismissesForGoodAndActs) {
    int actions = 0;
    popup->onActionButton = [&] { ++actions; };
    popup->Populate("Look for this page", "OK", Book_Images::DJBattle);
    popup->ShowScreen(true);
    // OnClickDismiss starts the wait for a return, but the action button does not. The long run
    // that follows would reveal a return, and the count of 1 also shows that the action is not
    // raised twice.
    popup->OnClickButton();
    world.Run(60 * 25, kFrame);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(Showing()) << "does not come back";
    EXPECT_EQ(panel->transform().localScale().x, 0.0f);
    // The callback is still set after the button's dismiss. It is the HideScreen call that empties
    // it.
    popup->HideScreen(true);
    EXPECT_FALSE(popup->onActionButton);
}

TEST_F(GuidanceHelpPopup, EachPageGivesItsPicture) {
    struct Case {
        int image;
        bool fullBook;
        bool slotOn;
        const char* sprite;
    };
    // The rows share one pop-up and their order matters: None leaves the sprite as it was, so its
    // row expects the picture set by the row before it. The value 99 matches no page and gives an
    // empty sprite with the slot on. Page 1 has two rows because the full-book flag chooses
    // between two pictures.
    const Case cases[] = {
        {1, true, true, "fullbook_all_aboard"},
        {1, false, true, "booklet_all_aboard"},
        {2, true, true, "lets_get_cruising"},
        {3, true, true, "sail_away"},
        {4, true, true, "dj_battle"},
        {5, true, true, "fireworks_finale"},
        {0, true, false, "fireworks_finale"}, // None only hides the slot
        {99, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Must come before Populate, which uses this flag to choose the picture for page 1.
        popup->IsFullBook = c.fullBook;
        popup->Populate("", "", static_cast<Book_Images>(c.image));
        EXPECT_EQ(popup->Diagram_Book->sceneObject().activeSelf(), c.slotOn);
        EXPECT_EQ(popup->Diagram_Book->sprite, c.sprite);
    }
}

// ---- general pop-up

class GuidancePopup : public GuidanceFixture {
protected:
    void SetUp() override {
        popup = MakeScreen<UIScreen_Popup>(true);
        popup->val_Info = RefTo(Part<engine::TextLabel>("Info", root));
        popup->val_NestedButton_Text = RefTo(Part<engine::TextLabel>("NestedText", root));
        popup->val_BottomButton_Text = RefTo(Part<engine::TextLabel>("BottomText", root));
        popup->Graphic_Portal = RefTo(engine::SceneObject::Create("Portal", root));
        popup->Graphic_Viewer = RefTo(engine::SceneObject::Create("Viewer", root));
        popup->NestedButton = RefTo(Part<engine::Button>("Nested", root));
        holder = engine::SceneObject::Create("Holder", root);
        popup->BottomButtonHolder = RefTo(holder);
        popup->BottomButton = RefTo(Part<engine::Button>("Bottom", holder));
        // The delay switches the holder on and this director then scales the button inside it. The
        // tests therefore read the holder's active flag for the delay and the button's scale for
        // the tween.
        popup->BottomButtonAnimHelper =
            RefTo(MakeDirector(screenObject, &popup->BottomButton->sceneObject()));
        world.Step(kFrame);
    }
    float BottomScale() const { return popup->BottomButton->sceneObject().transform().localScale().x; }

    UIScreen_Popup* popup = nullptr;
    engine::SceneObject* holder = nullptr;
};

TEST_F(GuidancePopup, PopulateSetsTextsPartsAndKeepsTheDelayOnMinusOne) {
    popup->Populate("Find this Symbol", "", "Go Back", false, true, false, true, 3.0f);
    EXPECT_EQ(popup->DelayBottomButtonTime, 3.0f);
    // The four flags stand for the nested button, the bottom button, the portal and the viewer.
    // All are the reverse of the first call's, so each check below sees a change, while the empty
    // texts and the -1 must leave the earlier values alone.
    popup->Populate("", "", "", true, false, true, false, -1.0f);
    EXPECT_EQ(popup->DelayBottomButtonTime, 3.0f);
    EXPECT_EQ(popup->val_Info->text, "Find this Symbol");
    EXPECT_EQ(popup->val_BottomButton_Text->text, "Go Back");
    EXPECT_TRUE(popup->NestedButton->sceneObject().activeSelf());
    EXPECT_FALSE(popup->BottomButton->sceneObject().activeSelf());
    EXPECT_TRUE(popup->Graphic_Portal->activeSelf());
    EXPECT_FALSE(popup->Graphic_Viewer->activeSelf());
}

TEST_F(GuidancePopup, BottomButtonComesUpAfterItsRealTimeDelay) {
    engine::Time::SetTimeScale(0.25f);
    popup->Populate("Info", "", "Go Back", false, true, false, true, 2.0f);
    popup->ShowScreen(false);
    Mark();
    EXPECT_FALSE(holder->activeSelf());
    RunUntil(1.95f);
    EXPECT_FALSE(holder->activeSelf());
    // At quarter speed a delay of 2 s in game time would end only at 8 s of real time, so finding
    // the holder on here shows that the delay follows the real clock.
    RunUntil(2.0f + 1.5f * kFrame);
    EXPECT_TRUE(holder->activeSelf());
    // The tween takes 0.2 s of game time, which is 0.2 / 0.25 = 0.8 s of real time. It ends at
    // about 2.8 s, and 2.9 s leaves a small margin.
    RunUntil(2.9f); // its tween runs in game time: 0.8 s here
    EXPECT_EQ(BottomScale(), 1.0f);
}

TEST_F(GuidancePopup, EachButtonDismissesThenActsAndAHideClearsBoth) {
    int nested = 0, bottom = 0;
    popup->onActionButton = [&] { ++nested; };
    popup->onActionBottomButton = [&] { ++bottom; };
    // The 5 s delay is long enough to be still pending while both buttons are tried, so the hide
    // at the end has something to stop.
    popup->Populate("", "", "", true, true, false, false, 5.0f);
    popup->ShowScreen(true);
    popup->OnClickBottomButton();
    world.Run(30, kFrame);
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(popup->IsVisible());
    // The first dismiss left the screen visible, so the second button can be tried without another
    // ShowScreen. The separate counters show that each button raises its own callback and not the
    // other's.
    popup->OnClickButton();
    world.Run(30, kFrame);
    EXPECT_EQ(nested, 1);

    popup->HideScreen(true);
    EXPECT_FALSE(popup->onActionButton);
    EXPECT_FALSE(popup->onActionBottomButton);
    world.Run(60 * 5, kFrame);
    EXPECT_FALSE(holder->activeSelf()) << "the hide stopped the delay";
}

// ---- from a scene file: the registered fields load and the buttons' bindings reach the screens

TEST(GuidanceSceneFile, ButtonsBoundInTheFileDismissAndTheFieldsLoad) {
    engine::World world;
    // The loaded objects belong to this vector until AttachAll takes them into the world. The
    // later lookups go through the world, so they work only after that hand-over.
    std::vector<std::unique_ptr<engine::SceneObject>> built;
    std::string error;
    ASSERT_TRUE(engine::SceneBuilder::BuildSceneFile(STORYBOOK_TEST_DATA "/ui/guidance/guidance_screens.json",
                                                     built, error))
        << error;
    world.AttachAll(std::move(built), *world.activeScene());
    // Looks an object up by its path each time. It has to find switched-off objects too, since the
    // visibility object is looked up below while it is hidden.
    auto find = [&](const char* path) { return world.FindObject(path, true); };
    // Checked before the first frame is run, so the offset must have been applied while the scene
    // was being built and attached.
    EXPECT_EQ(find("Effects")->transform().localPosition().z, -5.0f)
        << "floats at creation from the file's startZ";
    world.Step(kFrame);
    EXPECT_EQ(find("Hints")->GetComponent<UIScreen_Hints>()->HandRotLimit, glm::vec2(-10.0f, 25.0f));
    EXPECT_NEAR(find("Effects/Sprite")->transform().localEulerAngles().z, 180.0f, 1e-3f);

    auto* help = find("Help")->GetComponent<UIScreen_HelpPopup>();
    help->Populate("", "OK", Book_Images::SailAway);
    EXPECT_EQ(help->Diagram_Book->sprite, "sail_away");
    EXPECT_EQ(help->val_Button_Text->text, "OK");
    help->ShowScreen(false);
    world.Run(30, kFrame);
    // Goes through the engine button, so the dismiss reaches the screen only if the binding in the
    // file was loaded and resolved. Calling OnClickDismiss directly would not test that.
    find("Help/Root/Visibility/Dismiss")->GetComponent<engine::Button>()->Invoke();
    world.Run(30, kFrame);
    std::string isReOpen;
    // Reads the flag by its registered name and not through the pointer, which also proves that
    // the field is registered and turns into text.
    ASSERT_TRUE(engine::ReadFieldText("Help:UIScreen_HelpPopup.isReOpen", isReOpen, error)) << error;
    EXPECT_EQ(isReOpen, "true");
    EXPECT_FALSE(find("Help/Root/Visibility")->activeSelf());
    world.Run(90, kFrame);
    EXPECT_TRUE(find("Help/Root/Visibility")->activeSelf()) << "back after the file's 1.5 s";
    world.Run(30, kFrame);
    EXPECT_EQ(find("Help/Root/Visibility/Panel")->transform().localScale().x, 1.0f);

    // After the first dismiss the pop-up was back within 30 + 90 = 120 frames. Being still gone
    // after 150 frames shows that this button starts no wait.
    find("Help/Root/Visibility/Ok")->GetComponent<engine::Button>()->Invoke();
    world.Run(150, kFrame);
    EXPECT_FALSE(help->isReOpen);
    EXPECT_EQ(find("Help/Root/Visibility/Panel")->transform().localScale().x, 0.0f)
        << "the button's dismiss is for good";
}

} // namespace
