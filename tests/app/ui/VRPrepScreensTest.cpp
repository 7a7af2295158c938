// The VR preparation screens: the scrim's sequences (colour, splats, tongue, black layer, the
// button's delay, time-out, the button's hide and bulk hides), the mode choices' dismiss-and-act
// buttons, the preparation screen's delayed button, and the loading bar's pulse.

#include "tests/TestFrame.h"
#include "tests/app/core/AppFixture.h"

#include "app/ui/UIScreen_LoadingBar.h"
#include "app/ui/UIScreen_Manager.h"
#include "app/ui/UIScreen_VRModeSelect.h"
#include "app/ui/UIScreen_VRPrep.h"
#include "app/ui/UIScreen_VRScrim.h"
#include "app/ui/UIScreen_XRModeSelect.h"

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// Runs the VR preparation screens on small hand-built object trees and measures, in frames, when
// their parts appear, fade and report. The scrim tests watch named conditions while the world
// steps and compare the first time each held with the expected schedule. The mode choice and
// preparation tests share a fixture that builds a screen and shows it instantly, so that a button
// press starts from the full pose. The last test loads a real scene and follows the bar's fill.
// Times may be off by this slack of three frames, as waits and fades take effect on whole frames.
constexpr float kPrepSlack = 3.0f * kFrame;

using engine::Ref;
using engine::SceneObject;

// Lets the compiler work out the type, so the wiring below need not spell out the component in
// each reference.
template <class T>
Ref<T> PrepRefTo(T* t) {
    return Ref<T>(t);
}

// A director that scales the given objects in and out.
TweenAnimDirector* DirectorOver(SceneObject* holder, std::initializer_list<SceneObject*> objects) {
    auto* director = holder->AddComponent<TweenAnimDirector>();
    for (auto* o : objects)
        director->TweenObjects.emplace_back(o);
    return director;
}

class ScrimTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* object = SceneObject::Create("Scrim");
        root = SceneObject::Create("Root", object);
        // The colour image hangs below the object whose alpha is faded. The image can therefore be
        // switched off while the alpha of its group is still running.
        auto* bgGroup = SceneObject::Create("BGGroup", root);
        bg = SceneObject::Create("BG", bgGroup);
        auto* blackout = SceneObject::Create("Blackout", root);
        auto* splats = SceneObject::Create("Splats", root);
        auto* splat = SceneObject::Create("Splat", splats);
        auto* tongue = SceneObject::Create("Tongue", root);
        // The tongue's position and scale sit on nested objects of their own, so the position
        // check and the scale check read different transforms.
        auto* tonguePos = SceneObject::Create("TonguePos", tongue);
        auto* tongueScale = SceneObject::Create("TongueScale", tonguePos);
        auto* button = SceneObject::Create("ButtonHolder", root);
        auto* character = SceneObject::Create("CharacterHolder", root);

        scrim = object->AddComponent<UIScreen_VRScrim>();
        scrim->MainRoot = PrepRefTo(root);
        scrim->ScrimBGCanvasGroup = PrepRefTo(bgGroup->AddComponent<engine::CanvasGroup>());
        scrim->ScrimBG = PrepRefTo(bg->AddComponent<engine::Image>());
        scrim->ScrimBGBlackoutCanvasGroup = PrepRefTo(blackout->AddComponent<engine::CanvasGroup>());
        scrim->ScrimBGBlackout = PrepRefTo(blackout->AddComponent<engine::Image>());
        scrim->SplatsCanvasGroup = PrepRefTo(splats->AddComponent<engine::CanvasGroup>());
        scrim->Splats.push_back(PrepRefTo(splat->AddComponent<engine::Image>()));
        scrim->val_Button_Text = PrepRefTo(button->AddComponent<engine::TextLabel>());
        scrim->tongueCG = PrepRefTo(tongue->AddComponent<engine::CanvasGroup>());
        scrim->tonguePosY = PrepRefTo(tonguePos);
        scrim->tongueScaleX = PrepRefTo(tongueScale);
        scrim->tonguePosYToFrom = {-200.0f, 0.0f};
        scrim->tongueScaleXToFrom = {0.5f, 1.0f};
        scrim->tongueScaleYToFrom = {0.0f, 2.0f};
        // With straight curves from 0 to 1 the tongue ends exactly on the second value of its
        // pairs: Y position 0, scale 1 by 2.
        for (auto* curve : {&scrim->tongueCGCurve, &scrim->tonguePosYCurve, &scrim->tongueScaleXCurve,
                            &scrim->tongueScaleYCurve})
            *curve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        // The tongue runs for 1 s and the splats are due at its middle, 0.5 s; the timings below
        // are worked out from these two.
        scrim->tongueAnimTime = 1.0f;
        scrim->tongueAnimSplatTime = 0.5f;
        scrim->ButtonHolderRoot = PrepRefTo(button);
        scrim->CharacterHolderRoot = PrepRefTo(character);
        // Button and character are animated by a director on the scrim's own object, the splat by
        // a separate one on the splats' holder.
        scrim->TweenShowButtonAndChar = PrepRefTo(DirectorOver(object, {button, character}));
        scrim->TweenShowSplats = PrepRefTo(DirectorOver(splats, {splat}));
        scrim->onHideComplete = [this] { ++hides; };
        // Notes whether the root was on at the moment of the action; looking afterwards would miss
        // it, because the root is switched on again.
        scrim->onActionButton = [this] {
            ++actions;
            rootOnDuringAction = root->activeSelf();
        };
        // The components start here, so a test's Populate meets a scrim that is already running.
        world.Step(kFrame);
    }

    float BG() const { return scrim->ScrimBGCanvasGroup->alpha; }
    float SplatAlpha() const { return scrim->SplatsCanvasGroup->alpha; }
    float Black() const { return scrim->ScrimBGBlackoutCanvasGroup->alpha; }

    // Steps for `seconds`, noting the first time each watched predicate held.
    std::map<std::string, float> Watch(float seconds,
                                       const std::map<std::string, std::function<bool()>>& events) {
        // An event that never held has no entry. Reading it with [] gives 0, which fails the
        // checks against later times; to prove that something did not happen, use count().
        std::map<std::string, float> seen;
        for (float t = 0.0f; t < seconds; t += kFrame) {
            world.Step(kFrame);
            for (const auto& [name, holds] : events)
                if (!seen.count(name) && holds()) seen[name] = t + kFrame;
        }
        return seen;
    }

    engine::World world;
    SceneObject *root = nullptr, *bg = nullptr;
    UIScreen_VRScrim* scrim = nullptr;
    int hides = 0, actions = 0;
    // Starts as true, so a false can only have been written by the action callback.
    bool rootOnDuringAction = true;
    const engine::Color cake{0.9f, 0.8f, 0.6f, 1.0f};
};

TEST_F(ScrimTest, CruisingSplatsAtOnceThenColourSplatFadeAndBlackLayer) {
    // The button is due after 2 s, there is no tongue, and the colour takes 0.5 s to fade in.
    scrim->Populate("ENTER VR", 2.0f, true, true, cake, false, 0.5f);
    scrim->ShowScreen(false);
    EXPECT_EQ(scrim->val_Button_Text->text, "ENTER VR");
    EXPECT_EQ(SplatAlpha(), 1.0f) << "splats at once";
    EXPECT_EQ(scrim->Splats[0]->color, cake);
    EXPECT_TRUE(bg->activeSelf());
    EXPECT_TRUE(scrim->isScrimShown);
    auto seen = Watch(3.0f, {{"colour starts", [&] { return BG() > 0.0f; }},
                             {"colour full", [&] { return BG() >= 1.0f; }},
                             {"splats fade", [&] { return SplatAlpha() < 1.0f; }},
                             {"black starts", [&] { return Black() > 0.0f; }},
                             {"button", [&] { return scrim->isButtonShown; }}});
    // The colour waits 0.3 s and fades for 0.5 s, so it is full at 0.8 s, where the splats begin
    // to go. The black layer follows 0.75 s later, at 1.55 s, and the button at the 2 s passed in.
    EXPECT_NEAR(seen["colour starts"], 0.3f + kFrame, kPrepSlack);
    EXPECT_NEAR(seen["colour full"], 0.8f, kPrepSlack);
    EXPECT_NEAR(seen["splats fade"], 0.8f + kFrame, kPrepSlack);
    EXPECT_NEAR(seen["black starts"], 1.55f + kFrame, kPrepSlack);
    EXPECT_NEAR(seen["button"], 2.0f, kPrepSlack);
    EXPECT_TRUE(scrim->ButtonHolderRoot->activeSelf());
    EXPECT_EQ(Black(), 1.0f);
    EXPECT_EQ(SplatAlpha(), 0.0f);
    EXPECT_LT(bg->transform().localPosition().y, 100.0f) << "the colour drifts down";
}

TEST_F(ScrimTest, SailAwayWaitsForTheTonguePastItsSplatTime) {
    // The same call with the tongue switched on and a colour fade of 0.2 s.
    scrim->Populate("ENTER VR", 2.0f, true, true, cake, true, 0.2f);
    scrim->ShowScreen(false);
    EXPECT_EQ(SplatAlpha(), 0.0f) << "nothing before the tongue";
    auto seen = Watch(2.5f, {{"splats", [&] { return SplatAlpha() > 0.0f; }},
                             {"colour starts", [&] { return BG() > 0.0f; }},
                             {"colour full", [&] { return BG() >= 1.0f; }},
                             {"tongue done", [&] { return scrim->tongueCG->alpha >= 1.0f; }}});
    EXPECT_NEAR(seen["splats"], 0.5f, kPrepSlack);
    // Both moments are noted on whole frames, so a tolerance of half a frame means exactly one
    // frame apart. The 0.3 s pause would make it about 19.
    EXPECT_NEAR(seen["colour starts"] - seen["splats"], kFrame, 0.5f * kFrame)
        << "no 0.3 s pause with a tongue";
    EXPECT_NEAR(seen["colour full"] - seen["colour starts"], 0.2f, kPrepSlack);
    EXPECT_NEAR(seen["tongue done"], 1.0f, kPrepSlack);
    // Tongue position and scale have to rest on the end values, not near them.
    EXPECT_EQ(scrim->tonguePosY->transform().localPosition().y, 0.0f);
    EXPECT_EQ(scrim->tongueScaleX->transform().localScale(), glm::vec3(1.0f, 2.0f, 1.0f));
    EXPECT_TRUE(scrim->isButtonShown);
}

TEST_F(ScrimTest, ASplatTimePastTheTongueDoesNotHoldTheScrimForEver) {
    // The splat time lies beyond the tongue's length of 1 s, so the tongue never reaches it while
    // it plays.
    scrim->tongueAnimSplatTime = 5.0f;
    scrim->Populate("ENTER VR", 0.0f, true, true, cake, true, 0.2f);
    // Populate alone has started the sequence. After 1.5 s the tongue is over, and its end has to
    // release the wait for the splats.
    world.Run(90, kFrame);
    EXPECT_FALSE(scrim->isShowingTongueAnimFirstPart);
    EXPECT_EQ(SplatAlpha(), 1.0f);
}

TEST_F(ScrimTest, WithoutScrimTheButtonComesUpOnTheNextFrame) {
    // No scrim and no delay: even so the button is not there in the same call but one frame later.
    scrim->Populate("ENTER VR", 0.0f, false, false, engine::Color(0, 0, 0, 1), false, 1.0f);
    scrim->ShowScreen(false);
    EXPECT_FALSE(scrim->isButtonShown);
    EXPECT_FALSE(scrim->ButtonHolderRoot->activeSelf());
    world.Step(kFrame);
    EXPECT_TRUE(scrim->isButtonShown);
    EXPECT_TRUE(scrim->CharacterHolderRoot->activeSelf());
    EXPECT_FALSE(scrim->isScrimShown);
    EXPECT_EQ(BG(), 0.0f);
}

TEST_F(ScrimTest, TimeOutTakesTheColourAwayAndKeepsTheButton) {
    scrim->Populate("ENTER VR", 0.0f, true, false, cake, false, 0.5f);
    scrim->ShowScreen(false);
    // One second is past the 0.3 s pause and the 0.5 s fade, so the colour is full when the
    // time-out comes.
    world.Run(60, kFrame);
    ASSERT_TRUE(scrim->isButtonShown);
    scrim->HideScrim();
    EXPECT_FALSE(bg->activeSelf()) << "the colour goes off at once";
    // The image is off but its group still has full alpha; the fade of 1 s starts from here.
    EXPECT_EQ(BG(), 1.0f);
    EXPECT_TRUE(scrim->IsVisible());
    auto seen = Watch(
        1.5f, {{"faded", [&] { return BG() <= 0.0f; }}, {"done", [&] { return !scrim->isScrimShown; }}});
    EXPECT_NEAR(seen["faded"], 1.0f, kPrepSlack);
    EXPECT_NEAR(seen["done"], 1.0f, kPrepSlack);
    EXPECT_TRUE(scrim->isButtonShown);
    // A time-out is no hide: the screen stays visible and does not report one.
    EXPECT_EQ(hides, 0);
}

TEST_F(ScrimTest, TimeOutBeforeTheButtonThenBulkHideCompletesOnceFaded) {
    scrim->Populate("ENTER VR", 2.0f, true, true, cake, false, 0.5f);
    scrim->ShowScreen(false);
    // After 0.1 s the colour has not started yet, since its pause lasts 0.3 s.
    world.Run(6, kFrame);
    scrim->HideScrim();
    // Half of the time-out's fade has passed when the hide arrives. Going on with that fade would
    // finish after 0.5 s; starting it again takes the 1 s expected below.
    world.Run(30, kFrame);
    scrim->HideScreen(false);
    auto seen = Watch(2.5f, {{"hidden", [&] { return hides > 0; }}});
    EXPECT_NEAR(seen["hidden"], 1.0f, kPrepSlack) << "the 1 s fade starts again at the hide";
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(scrim->IsVisible());
    EXPECT_FALSE(scrim->isButtonShown) << "the button never came";
    EXPECT_EQ(actions, 0);
}

TEST_F(ScrimTest, AHideBeforeTheButtonCameCancelsItsReveal) {
    // A page turned between the VR button event and the button's reveal clears the screens.
    scrim->Populate("ENTER VR", 2.0f, true, true, cake, false, 0.5f);
    scrim->ShowScreen(false);
    // At 1.5 s the scrim is up and the button is still half a second away.
    world.Run(90, kFrame);
    ASSERT_FALSE(scrim->isButtonShown);
    scrim->HideScreen(false);
    // Four seconds reach well past the moment the button was due, so a reveal that survived the
    // hide would be caught.
    auto seen = Watch(4.0f, {{"hidden", [&] { return hides > 0; }},
                             {"button", [&] { return scrim->ButtonHolderRoot->activeSelf(); }}});
    EXPECT_NEAR(seen["hidden"], 1.0f, kPrepSlack) << "once the scrim's fade has ended";
    EXPECT_EQ(hides, 1);
    // Asks with count(), since reading the entry with [] would create it.
    EXPECT_EQ(seen.count("button"), 0u) << "the reveal must not bring the button over the next page";
    EXPECT_FALSE(scrim->isButtonShown);
    EXPECT_FALSE(scrim->IsVisible());
}

TEST_F(ScrimTest, ButtonTakesOnlyButtonAndCharacterAwayAndActsWithTheRootOff) {
    scrim->Populate("ENTER VR", 0.0f, true, true, cake, false, 0.5f);
    scrim->ShowScreen(false);
    // After 2.5 s the scrim's opening has run its course, so the click is the only thing that can
    // change it.
    world.Run(150, kFrame);
    ASSERT_EQ(BG(), 1.0f);
    scrim->OnClickButton();
    EXPECT_TRUE(scrim->isButtonClicked);
    // In this half second the button and character shrink, the action runs with the root off, and
    // the root comes back on.
    world.Run(30, kFrame);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(rootOnDuringAction);
    EXPECT_TRUE(root->activeSelf()) << "back on behind the next screen";
    EXPECT_FALSE(scrim->isButtonClicked);
    EXPECT_EQ(BG(), 1.0f) << "the scrim colour stays up";
    EXPECT_EQ(hides, 1);
    // The root is on again, so it is the zero scale that keeps the button out of sight.
    EXPECT_EQ(scrim->ButtonHolderRoot->transform().localScale().x, 0.0f);

    // A later bulk hide takes the colour away and completes after its fade.
    scrim->HideScreen(false);
    // The click has already reported one hide, so the second is the one to wait for.
    auto seen = Watch(1.5f, {{"hidden", [&] { return hides > 1; }}});
    EXPECT_NEAR(seen["hidden"], 1.0f, kPrepSlack);
    EXPECT_FALSE(root->activeSelf());
    // The action belongs to the click; a bulk hide must not run it again.
    EXPECT_EQ(actions, 1);
}

TEST_F(ScrimTest, InstantHideCompletesInTheCall) {
    scrim->Populate("ENTER VR", 0.0f, true, true, cake, true, 0.5f);
    scrim->ShowScreen(false);
    // Three frames in, the tongue is still moving, so the instant hide has to cut a running
    // sequence short.
    world.Run(3, kFrame);
    scrim->HideScreen(true);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(scrim->IsVisible());
}

// The dismiss-and-act buttons of the mode choices and the preparation screen: the callback runs
// once the screen's director has played its hide, and the main root stays on.
class DismissAndActTest : public ::testing::Test {
public: // the table's cases build their screens through the fixture
    // Builds a screen of type S with one scaled item. The references are set before the step that
    // starts the components, and the screen is then shown instantly, so a click right after finds
    // the item at full scale. Each call overwrites root and item, so a caller must finish with one
    // screen before making the next.
    template <class S>
    S* MakeScreen() {
        auto* object = SceneObject::Create("Screen");
        root = SceneObject::Create("Root", object);
        item = SceneObject::Create("Item", root);
        auto* screen = object->AddComponent<S>();
        screen->MainRoot = PrepRefTo(root);
        screen->TweenDirector = PrepRefTo(DirectorOver(object, {item}));
        world.Step(kFrame);
        screen->ShowScreen(true);
        return screen;
    }

    engine::World world;
    SceneObject *root = nullptr, *item = nullptr;
};

TEST_F(DismissAndActTest, EveryButtonActsAfterItsHide) {
    struct Case {
        const char* name;
        // The fixture is passed in because the cases capture nothing themselves; the counters are
        // references the screen's callbacks go on using after run returns.
        std::function<void(DismissAndActTest&, int&, int&)> run; // acts, taps
    };
    const Case cases[] = {
        {"VR",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_VRModeSelect>();
             s->onActionVRButton = [&] { ++acts; };
             // The other button's callback fails the test if it is called, so a mix-up of the two
             // cannot pass.
             s->onAction360Button = [] { ADD_FAILURE(); };
             s->OnClickVRButton();
         }},
        {"360",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_VRModeSelect>();
             s->onAction360Button = [&] { ++acts; };
             s->OnClick360Button();
         }},
        {"XR VR",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_XRModeSelect>();
             s->onClickVR = [&] { ++acts; };
             s->OnClickVR();
         }},
        {"XR 360",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_XRModeSelect>();
             s->onClick360 = [&] { ++acts; };
             s->OnClick360();
         }},
        {"prep 360",
         [](DismissAndActTest& t, int& acts, int& taps) {
             auto* s = t.MakeScreen<UIScreen_VRPrep>();
             // The tap is reported inside the click, the action after the hide. Checking acts here
             // proves that order.
             s->onTap360Mode = [&] {
                 ++taps;
                 EXPECT_EQ(acts, 0) << "the tap comes first";
             };
             s->onAction360Mode = [&] { ++acts; };
             s->OnClick360Mode();
             EXPECT_EQ(taps, 1) << "at once";
         }},
        {"prep switch viewer",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_VRPrep>();
             s->onActionSwitchViewer = [&] { ++acts; };
             s->OnClickSwitchViewer();
         }},
        {"prep enter VR",
         [](DismissAndActTest& t, int& acts, int&) {
             auto* s = t.MakeScreen<UIScreen_VRPrep>();
             s->onActionEnterVR = [&] { ++acts; };
             s->OnEnterVR();
         }},
        {"unset callback",
         [](DismissAndActTest& t, int&, int&) { t.MakeScreen<UIScreen_VRPrep>()->OnEnterVR(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks refer to these variables, so the screen is destroyed before the loop body
        // ends.
        int acts = 0, taps = 0;
        c.run(*this, acts, taps);
        // No frame has run since the click, so an action here would have skipped the hide.
        EXPECT_EQ(acts, 0) << "not before the hide";
        world.Run(30, kFrame);
        // Without a callback the hide still has to play to its end; it merely has nothing to call.
        EXPECT_EQ(acts, std::string(c.name) == "unset callback" ? 0 : 1);
        EXPECT_EQ(item->transform().localScale().x, 0.0f);
        EXPECT_TRUE(root->activeSelf()) << "the screen still counts as visible";
        // The parent of root is the screen's own object, so this removes the whole tree before the
        // next case builds one.
        SceneObject::Destroy(root->parent());
        world.Step(kFrame);
    }
}

TEST_F(DismissAndActTest, PopulateLeavesLabelsAloneForEmptyTexts) {
    auto* s = MakeScreen<UIScreen_XRModeSelect>();
    auto* labels = SceneObject::Create("Labels", root);
    s->val_Title = PrepRefTo(labels->AddComponent<engine::TextLabel>());
    s->val_Info = PrepRefTo(SceneObject::Create("Info", root)->AddComponent<engine::TextLabel>());
    s->val_Title->text = "Old title";
    // The title is empty and the old one stays; the second text is given and replaces the label's.
    s->Populate("", "Choose", "", "");
    EXPECT_EQ(s->val_Title->text, "Old title");
    EXPECT_EQ(s->val_Info->text, "Choose");
}

class VRPrepTest : public DismissAndActTest {
protected:
    // MakeScreen has already shown the screen, so these parts are wired afterwards and must be in
    // place before Populate. It can be called again once the former screen is destroyed.
    void Build() {
        prep = MakeScreen<UIScreen_VRPrep>();
        diagram = SceneObject::Create("Diagram", root);
        holder = SceneObject::Create("ButtonHolder", root);
        prep->DiagramShowRoot = PrepRefTo(diagram);
        prep->ButtonHolderRoot = PrepRefTo(holder);
        layout = holder->AddComponent<engine::LayoutElement>();
        prep->ButtonHolderLayoutElement = PrepRefTo(layout);
        prep->val_Info = PrepRefTo(SceneObject::Create("Info", root)->AddComponent<engine::TextLabel>());
    }
    UIScreen_VRPrep* prep = nullptr;
    SceneObject *diagram = nullptr, *holder = nullptr;
    engine::LayoutElement* layout = nullptr;
};

TEST_F(VRPrepTest, ButtonOpensItsRoomAfterItsRealTimeDelay) {
    struct Case {
        bool compatible;
        float delay;
        float timeScale;
    };
    for (const Case c : {Case{true, 20.0f, 1.0f}, Case{false, 1.0f, 1.0f}, Case{false, 1.0f, 0.5f}}) {
        SCOPED_TRACE(c.delay);
        Build();
        engine::Time::SetTimeScale(c.timeScale);
        prep->Populate("", "Please place your phone in your VR viewer", "PLAY WITHOUT VR VIEWER",
                       c.compatible, c.delay);
        EXPECT_EQ(prep->val_Info->text, "Please place your phone in your VR viewer");
        EXPECT_EQ(diagram->activeSelf(), c.compatible);
        EXPECT_FALSE(holder->activeSelf());
        EXPECT_FALSE(prep->isButtonShown);
        float shownAt = -1.0f, fullAt = -1.0f;
        for (float t = 0.0f; t < c.delay + 1.0f; t += kFrame) {
            world.Step(kFrame);
            if (shownAt < 0 && prep->isButtonShown) {
                shownAt = t + kFrame;
                EXPECT_TRUE(holder->activeSelf());
                EXPECT_EQ(layout->minHeight, 0.0f);
            }
            if (fullAt < 0 && layout->minHeight >= 100.0f) fullAt = t + kFrame;
        }
        EXPECT_NEAR(shownAt, c.delay, kPrepSlack);
        EXPECT_NEAR(fullAt - shownAt, 0.25f / c.timeScale, kPrepSlack) << "the room opens in game time";
        engine::Time::SetTimeScale(1.0f);
        SceneObject::Destroy(root->parent());
        world.Step(kFrame);
    }
}

TEST_F(VRPrepTest, NoDelayShowsTheButtonAtOnce) {
    Build();
    // With a delay of 0 the button is there when Populate returns, with no frame in between.
    prep->Populate("", "", "", false, 0.0f);
    EXPECT_TRUE(prep->isButtonShown);
    EXPECT_TRUE(holder->activeSelf());
}

class LoadingBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* object = SceneObject::Create("LoadingBar");
        root = SceneObject::Create("Root", object);
        fill = SceneObject::Create("Fill", root)->AddComponent<engine::Image>();
        // Set before the bar starts, since the bar takes its base colour from the fill.
        fill->color = base;
        bar = object->AddComponent<UIScreen_LoadingBar>();
        bar->MainRoot = PrepRefTo(root);
        bar->FillBar = PrepRefTo(fill);
        world.Step(kFrame);
    }
    engine::World world;
    SceneObject* root = nullptr;
    engine::Image* fill = nullptr;
    UIScreen_LoadingBar* bar = nullptr;
    const engine::Color base{0.2f, 0.4f, 0.6f, 1.0f};
};

TEST_F(LoadingBarTest, PulsesPerFrameToHalfWhiteAndBack) {
    EXPECT_EQ(bar->baseColor, base);
    // Each channel goes half of the way to 1: 0.2 becomes 0.2 + 0.8 / 2 = 0.6, 0.4 becomes 0.7 and
    // 0.6 becomes 0.8. Alpha is 1 already.
    const engine::Color halfWhite(0.6f, 0.7f, 0.8f, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bar->pulseColor[i], halfWhite[i], 1e-6f);
    world.Run(10, kFrame);
    EXPECT_EQ(fill->color, base) << "no pulse before the bar shows";

    bar->ShowScreen(true);
    EXPECT_TRUE(bar->isPulsing);
    int peak = -1, back = -1;
    // Both sweeps take about 253 frames, so 300 leaves some room and still ends the loop if the
    // pulse never turns.
    for (int frame = 1; frame <= 300 && back < 0; ++frame) {
        world.Step(kFrame);
        // The peak is the first frame where the direction has turned; the return is the first
        // frame after it with the percentage back at 0.
        if (peak < 0 && bar->pulseDir < 0) peak = frame;
        if (peak > 0 && back < 0 && bar->pulsePct <= 0.0f) back = frame;
    }
    // 125 frames a sweep: about 2.1 s at 60 frames per second, each way.
    EXPECT_NEAR(peak, 127, 2);
    EXPECT_NEAR(back - peak, 126, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fill->color[i], base[i], 0.02f);

    // About half a sweep, so the colour is clearly off its base. Hiding at the base would not show
    // whether the colour is kept or reset.
    world.Run(60, kFrame);
    bar->HideScreen(true);
    const engine::Color kept = fill->color;
    EXPECT_NE(kept, base);
    world.Run(10, kFrame);
    EXPECT_EQ(fill->color, kept) << "keeps the colour it had";
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(LoadingBarTest, SetFillSetsTheBarsFillAmount) {
    for (float fillPct : {0.0f, 0.37f, 1.0f}) {
        bar->SetFill(fillPct);
        EXPECT_EQ(fill->fillAmount, fillPct);
    }
}

// A scene load with the screen-space bar: the manager shows the bar at 0, the loader fills it
// with the load's progress, and it is full and gone when the engine reports 0.9.
class LoadingBarLoadTest : public AppFixture {};

TEST_F(LoadingBarLoadTest, FollowsAnAsynchronousLoad) {
    SetUpWorld();
    world->scenes().LoadScene("SplashScreens");
    Frames(1);
    auto* managerObject = SceneObject::Create("UISCREEN_MANAGER");
    // The bar is a child of the manager, and the manager also gets a direct reference to it below.
    auto* barObject = SceneObject::Create("LoadingBar", managerObject);
    auto* barRoot = SceneObject::Create("Root", barObject);
    auto* fill = SceneObject::Create("Fill", barRoot)->AddComponent<engine::Image>();
    auto* bar = barObject->AddComponent<UIScreen_LoadingBar>();
    bar->MainRoot = PrepRefTo(barRoot);
    bar->FillBar = PrepRefTo(fill);
    auto* manager = managerObject->AddComponent<UIScreen_Manager>();
    manager->uiScreen_LoadingBar = PrepRefTo(bar);
    // The bar starts off and half full, so the load has to show it and also set the fill back to
    // 0.
    barRoot->SetActive(false);
    fill->fillAmount = 0.5f;
    Frames(1);

    // The first part of the load runs inside this call: the bar is up, pulsing and empty before
    // the next frame.
    manager->StartSequence(GameData::AsynchronousLoadLevel("EULA", LoadingBarType::ScreenSpace));
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_TRUE(bar->isPulsing);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    std::vector<float> fills;
    // The limit of 30 frames makes a bar that never goes away fail the checks below instead of
    // hanging the test.
    while (bar->IsVisible() && fills.size() < 30) {
        Frames(1);
        // Taken after the frame, so the last value is from the frame in which the bar went away.
        fills.push_back(fill->fillAmount);
    }
    ASSERT_FALSE(fills.empty());
    for (std::size_t i = 1; i < fills.size(); ++i)
        EXPECT_GE(fills[i], fills[i - 1]) << "frame " << i;
    EXPECT_EQ(fills.back(), 1.0f);
    // The fill is the load's progress divided by 0.9: 0.81 / 0.9 = 0.9 one frame before the end,
    // then 0.9 / 0.9 = 1.
    EXPECT_NEAR(fills[fills.size() - 2], 0.9f, 1e-4f) << "0.81 of 0.9 the frame before";
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(bar->isPulsing);
    // The new scene is looked for two frames after the bar has gone, since a full bar does not by
    // itself mean the scene is active.
    Frames(2);
    EXPECT_EQ(ActiveScene(), "EULA");
}

} // namespace
