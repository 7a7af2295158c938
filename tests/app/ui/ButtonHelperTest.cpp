// Styled buttons: the looks of the four states under every flag that overrides them, the gaze
// long-look click with and without re-click (through the real gaze pointer), menu click routing
// and the colour operations.

#include "app/ui/ButtonHelper.h"
#include "tests/TestFrame.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::PointerEventKind;
using engine::SceneObject;

// A button with a glow, a long-look ring and an engine button whose clicks are counted.
class ButtonHelperTest : public ::testing::Test {
protected:
    // Creates a fresh button and points the members at it, so a test may call it repeatedly. The
    // order matters: `configure` runs after the members are set, so it can reach `button` too, and
    // before the step, because the helper reads some settings when it starts. Neither `clicks` nor
    // the time scale is reset here.
    void Build(const std::function<void(ButtonHelper&)>& configure = {}) {
        object = SceneObject::Create("Button", parent);
        button = object->AddComponent<engine::Button>();
        glow = SceneObject::Create("Glow", object)->AddComponent<engine::Image>();
        fill = SceneObject::Create("Ring", object)->AddComponent<engine::Image>();
        helper = object->AddComponent<ButtonHelper>();
        helper->Glow = glow;
        helper->LongLookFill = fill;
        if (configure) configure(*helper);
        button->AddListener([this] { ++clicks; });
        world.Step(kFrame);
    }
    // Delivers the event straight to the object, with no pointer or raycast, so these tests decide
    // exactly when a hover begins and ends.
    void Send(PointerEventKind kind) { engine::SendPointerEventTo(*object, kind, {}); }
    float ScaleX() const { return object->transform().localScale().x; }
    bool GlowOn() const { return glow->sceneObject().activeSelf(); }
    // Steps `seconds` and returns the smallest and largest X scale seen.
    std::pair<float, float> Run(float seconds) {
        float lo = ScaleX(), hi = ScaleX();
        // Rounds to whole frames, since plain truncation could lose one to float error: 0.2 s at
        // 60 frames a second is 12 steps. The scale before the first step also counts towards the
        // range.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) {
            world.Step(kFrame);
            lo = std::min(lo, ScaleX());
            hi = std::max(hi, ScaleX());
        }
        return {lo, hi};
    }

    engine::World world;
    SceneObject* parent = nullptr;
    SceneObject* object = nullptr;
    engine::Button* button = nullptr;
    engine::Image* glow = nullptr;
    engine::Image* fill = nullptr;
    ButtonHelper* helper = nullptr;
    // Adds up over successive Build calls, so tests that loop over cases set it back to zero
    // themselves.
    int clicks = 0;
};

TEST_F(ButtonHelperTest, PointerStatesGlowBreatheAndSquash) {
    Build();
    EXPECT_FALSE(GlowOn());
    Send(PointerEventKind::Enter);
    EXPECT_TRUE(GlowOn());
    Run(0.2f);
    EXPECT_NEAR(ScaleX(), 1.15f, 1e-4f) << "the spring settles on the larger pulse";
    // Long enough for the pulse to pass through both ends. The tolerance is wider than for the
    // settled values because a frame need not land exactly on the turning point.
    auto [lo, hi] = Run(1.5f);
    EXPECT_NEAR(lo, 1.1f, 2e-3f) << "breathes down to 1.1";
    EXPECT_NEAR(hi, 1.15f, 2e-3f);
    EXPECT_EQ(object->transform().localScale().z, 1.0f);

    Send(PointerEventKind::Down);
    EXPECT_EQ(helper->currentButtonState, ButtonState::Pressed);
    // The half second holds the whole squash, down to 0.8 and back to 1. The next range therefore
    // starts from rest, and a pulse that was still running would push its low or high end away
    // from 1.
    std::tie(lo, hi) = Run(0.5f);
    EXPECT_NEAR(lo, 0.8f, 1e-3f) << "squashed";
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-4f) << "and back";
    std::tie(lo, hi) = Run(0.6f);
    EXPECT_NEAR(lo, 1.0f, 1e-4f) << "the pulse stays stopped while pressed";

    Send(PointerEventKind::Up);
    EXPECT_FALSE(GlowOn());
    Send(PointerEventKind::Enter);
    Run(0.5f);
    Send(PointerEventKind::Exit);
    EXPECT_FALSE(GlowOn());
    Run(0.25f);
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-4f);
    // The range starts at the settled scale of 1, so a leftover pulse between 1.1 and 1.15 would
    // show up in `hi`.
    std::tie(lo, hi) = Run(1.0f);
    EXPECT_NEAR(hi, 1.0f, 1e-4f) << "no pulse left running";
}

TEST_F(ButtonHelperTest, FlagsThatOverrideThePointer) {
    // The first three flags are inputs and the last two the expected result. Glow and animation
    // are separate columns because they can differ: a button that is selected and disabled glows
    // but does not move.
    struct Case {
        const char* name;
        bool selectedAndDisabled, interactable, selected;
        bool glowWhileHovered; // glow with the pointer over it
        bool animates;         // pulses, squashes and long-looks
    };
    const Case cases[] = {
        {"plain", false, true, false, true, true},
        {"selected", false, true, true, true, true},
        {"selected and disabled, selected", true, true, true, true, false},
        {"selected and disabled, not selected", true, true, false, false, false},
        {"not interactable", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        Build([&](ButtonHelper& b) {
            b.isSelectedAndDisabled = c.selectedAndDisabled;
            b.isSelected = c.selected;
            b.isLongLookClick = true;
            // Set on the engine button rather than on the helper, and before Build steps the
            // world, so the helper finds it when it starts.
            button->interactable = c.interactable; // taken on start
        });
        // Without a pointer the glow needs selection plus one of the other two flags. The "not
        // interactable" row is selected but has neither, so it stays dark; "selected and disabled,
        // selected" passes.
        EXPECT_EQ(GlowOn(), c.selected && (c.interactable || c.selectedAndDisabled)) << "at rest";

        Send(PointerEventKind::Enter);
        EXPECT_EQ(GlowOn(), c.glowWhileHovered);
        // After 0.4 s the one-second ring is about 0.4 full, well over the 0.2 checked below, and
        // still too early for a click to disturb the squash check.
        auto [lo, hi] = Run(0.4f);
        EXPECT_EQ(hi > 1.05f, c.animates) << "pulse";
        EXPECT_EQ(fill->fillAmount > 0.2f, c.animates) << "long look";
        Send(PointerEventKind::Down);
        std::tie(lo, hi) = Run(0.3f);
        EXPECT_EQ(lo < 0.95f, c.animates) << "squash";
        Send(PointerEventKind::Up);
        // A new Enter starts the dwell from zero, and 1.5 s leaves room for one full second, hence
        // one click. Where animation is off no dwell runs, so the state stays at the Highlighted
        // that this Enter asked for.
        Send(PointerEventKind::Enter);
        Run(1.5f);
        EXPECT_EQ(clicks, c.animates ? 1 : 0);
        EXPECT_EQ(helper->currentButtonState, c.animates ? ButtonState::Pressed : ButtonState::Highlighted)
            << "the last request is kept whatever the look";
        // Removes this case's button and lets a frame pass, so that nothing of it is left when the
        // next Build begins.
        SceneObject::Destroy(object);
        world.Step(kFrame);
    }
}

TEST_F(ButtonHelperTest, SetInteractableReappliesTheLastRequestAtOnce) {
    Build();
    Send(PointerEventKind::Enter);
    // No pointer event is sent from here on. The helper has to remember the Enter to be able to
    // bring the glow and pulse back when it is enabled again.
    helper->SetInteractable(false);
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(GlowOn());
    Run(0.3f);
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-4f) << "the disabled look";
    helper->SetInteractable(true);
    EXPECT_TRUE(button->interactable);
    EXPECT_TRUE(GlowOn()) << "still under the pointer";
    Run(0.2f);
    EXPECT_NEAR(ScaleX(), 1.15f, 1e-4f) << "pulsing again";
}

TEST_F(ButtonHelperTest, ALongLookFillsTheRingOverOneRealSecondAndClicksOnce) {
    Build([](ButtonHelper& b) { b.isLongLookClick = true; });
    // With scaled time the ring would be only 0.125 full after half a second, not 0.5, so the
    // check below tells the two clocks apart.
    engine::Time::SetTimeScale(0.25f); // the dwell counts real time
    Send(PointerEventKind::Enter);
    Run(0.5f);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 2.0f * kFrame);
    EXPECT_EQ(clicks, 0);
    // 30 frames have passed and this adds 29, which stops one frame short of the second. The
    // single frame after it must bring the click.
    Run(0.5f - kFrame);
    EXPECT_EQ(clicks, 0) << "not before the second is up";
    Run(kFrame);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fill->fillAmount, 0.0f) << "the ring empties after the click";
    EXPECT_EQ(helper->currentButtonState, ButtonState::Pressed);
    Run(2.0f);
    EXPECT_EQ(clicks, 1) << "a held look clicks once without re-click";

    // Leaving early empties the ring and clicks nothing.
    Send(PointerEventKind::Enter);
    // Over half the dwell, so the ring is visibly filled when Exit has to empty it. The full
    // second that follows would expose a dwell that went on counting.
    Run(0.6f);
    Send(PointerEventKind::Exit);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    Run(1.0f);
    EXPECT_EQ(clicks, 1);
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(ButtonHelperTest, WithoutAnEngineButtonALongLookEndsPressedWithoutAClick) {
    Build([](ButtonHelper& b) { b.isLongLookClick = b.isLongLookClickReClick = true; });
    // Destroys the component, not its object, so the helper stays alive without a click target.
    // The step lets the removal take effect before the dwell starts; `button` must not be used
    // after this.
    SceneObject::Destroy(button);
    world.Step(kFrame);
    Send(PointerEventKind::Enter);
    Run(1.1f);
    EXPECT_EQ(helper->currentButtonState, ButtonState::Pressed);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    EXPECT_GT(ScaleX(), 0.5f) << "no zero-size frame without a click";
}

// A world-space button in front of a camera with the gaze pointer: the re-click's frame at zero
// size makes the real pointer leave and enter again.
TEST(ButtonHelperGaze, AHeldGazeClicksOnceOrAgainAfterEveryDwellWithReClick) {
    for (bool reClick : {false, true}) {
        SCOPED_TRACE(reClick ? "re-click" : "single click");
        engine::World gazeWorld;
        SceneObject* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
        eye->AddComponent<engine::GazePointer>();
        eye->transform().SetLocalRotation(engine::math::Euler(0.0f, 90.0f, 0.0f)); // away at first
        SceneObject* board = SceneObject::Create("Board");
        board->SetActive(false);
        board->transform().SetPosition({0, 0, 3});
        board->AddComponent<engine::Canvas>()->renderMode = engine::CanvasRenderMode::WorldSpace;
        board->AddComponent<engine::RectTransform>()->sizeDelta = {4.0f, 4.0f};
        board->SetActive(true);
        SceneObject* face = SceneObject::Create("Face", board);
        face->AddComponent<engine::RectTransform>()->sizeDelta = {1.0f, 1.0f};
        face->AddComponent<engine::Image>();
        auto* engineButton = face->AddComponent<engine::Button>();
        auto* ring = SceneObject::Create("Ring", face)->AddComponent<engine::Image>();
        ring->raycastTarget = false;
        auto* b = face->AddComponent<ButtonHelper>();
        b->LongLookFill = ring;
        b->isLongLookClick = true;
        b->isLongLookClickReClick = reClick;
        std::vector<float> clickTimes;
        gazeWorld.Step(kFrame);
        double start = gazeWorld.time().unscaledTime;
        engineButton->AddListener(
            [&] { clickTimes.push_back(static_cast<float>(gazeWorld.time().unscaledTime - start)); });

        // The dwell counts from the frame the gaze, turned there at once, settles on the button.
        eye->transform().SetLocalRotation(engine::math::Identity());
        auto* pointer = eye->GetComponent<engine::GazePointer>();
        for (int i = 0; i < 30 && !pointer->target(); ++i) {
            start = gazeWorld.time().unscaledTime;
            gazeWorld.Step(kFrame);
        }
        ASSERT_EQ(pointer->target(), face);
        float emptiedAfterFirst = 1.0f;
        for (int i = 0; i < 192; ++i) { // 3.2 s
            gazeWorld.Step(kFrame);
            if (clickTimes.size() == 1) emptiedAfterFirst = std::min(emptiedAfterFirst, ring->fillAmount);
        }
        const std::vector<float> dwellEnds =
            reClick ? std::vector<float>{1.0f, 2.0f, 3.0f} : std::vector<float>{1.0f};
        ASSERT_EQ(clickTimes.size(), dwellEnds.size());
        for (std::size_t i = 0; i < dwellEnds.size(); ++i) // two frames per re-entry
            EXPECT_NEAR(clickTimes[i], dwellEnds[i] + static_cast<float>(i) * 2.0f * kFrame, 1.5f * kFrame)
                << "click " << i;
        if (reClick) {
            EXPECT_EQ(emptiedAfterFirst, 0.0f) << "the ring empties between dwells";
        }

        eye->transform().SetLocalRotation(engine::math::Euler(0.0f, 90.0f, 0.0f));
        for (int i = 0; i < 90; ++i)
            gazeWorld.Step(kFrame);
        EXPECT_EQ(clickTimes.size(), dwellEnds.size()) << "no click once the gaze has left";
        EXPECT_NEAR(face->transform().localScale().x, 1.0f, 1e-4f);
        EXPECT_EQ(ring->fillAmount, 0.0f);
    }
}

// A re-click whose click takes the button off screen (a menu closing) must not leave it at zero
// size, whether the click deactivates it at once or a frame later.
TEST_F(ButtonHelperTest, AReClickThatHidesTheButtonDoesNotLeaveItAtZeroSize) {
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "hidden in the zero-size frame" : "hidden by the click");
        Build([](ButtonHelper& b) { b.isLongLookClick = b.isLongLookClickReClick = true; });
        // The listener from Build was added earlier and does the counting; this one plays the
        // closing menu by switching the object off inside the click.
        button->AddListener([this, later] {
            if (!later) object->SetActive(false);
        });
        Send(PointerEventKind::Enter);
        // Exactly one dwell, so the run ends on the click's own frame. One more step would already
        // restore the size, and the zero scale could not be seen.
        Run(1.0f);
        ASSERT_EQ(clicks, 1);
        if (later) {
            EXPECT_EQ(ScaleX(), 0.0f) << "the zero-size frame";
            object->SetActive(false);
        }
        // A frame passes while the object is inactive. The checks after reactivation come without
        // another step, so size and ring have to be right at once and not through a later update.
        world.Step(kFrame);
        object->SetActive(true);
        EXPECT_GT(ScaleX(), 0.5f);
        EXPECT_EQ(fill->fillAmount, 0.0f);
        SceneObject::Destroy(object);
        world.Step(kFrame);
        clicks = 0;
    }
}

// Stands in for a column menu.
class TestMenu : public engine::Behaviour, public ButtonClickOwner {
public:
    // Keeps just the latest object, so a test clears `last` first when it wants to prove that no
    // report came.
    void SetLastClickedObject(SceneObject* o) override { last = o; }
    SceneObject* last = nullptr;
};

TEST_F(ButtonHelperTest, OnClickSelfReportsItsActionToItsMenu) {
    Build();
    auto* menu = SceneObject::Create("Menu")->AddComponent<TestMenu>();
    std::vector<std::pair<std::string, int>> calls;
    // The callback holds `calls` by reference, so clearing the vector later restarts the count
    // without setting the click up again.
    helper->SetupClick([&](const std::string& a, int d) { calls.emplace_back(a, d); }, "OpenScenes", 2, menu);

    helper->OnClickSelf("");
    // A name given here replaces the one from SetupClick for this call, while the number 2 is
    // passed on unchanged.
    helper->OnClickSelf("Back");
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"OpenScenes", 2}, {"Back", 2}}));
    EXPECT_EQ(menu->last, object);
    EXPECT_FALSE(helper->isSelected) << "not a toggle";

    // A toggle that ignores re-clicks: one click, then nothing until deselected.
    calls.clear();
    menu->last = nullptr;
    // The first click selects the button, and being selected is what makes the following clicks
    // count as re-clicks. SetSelected(false) opens it up again, so the count goes from 1 to 2 only
    // after that.
    helper->isToggleOnClick = helper->isNoReClick = true;
    helper->OnClickSelf("");
    EXPECT_TRUE(helper->GetSelected());
    EXPECT_TRUE(GlowOn()) << "the selected look";
    helper->OnClickSelf("");
    EXPECT_EQ(calls.size(), 1u);
    menu->last = nullptr;
    helper->OnClickSelf("");
    EXPECT_EQ(menu->last, nullptr) << "an ignored click tells the menu nothing";
    helper->SetSelected(false);
    EXPECT_FALSE(GlowOn());
    helper->OnClickSelf("");
    EXPECT_EQ(calls.size(), 2u);

    // A menu that is gone is skipped.
    SceneObject::Destroy(menu);
    world.Step(kFrame);
    // The last click left the toggle selected. With the flag still on, this click would be ignored
    // and the missing menu would not be put to the test.
    helper->isNoReClick = false;
    helper->OnClickSelf("");
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ButtonHelperTest, ColourOperationsPaintFaceAndTextParts) {
    Build();
    auto part = [&](const char* name) {
        return SceneObject::Create(name, object)->AddComponent<engine::Image>();
    };
    // Wired after the helper has started, so the colours checked below come from the explicit
    // calls that follow.
    helper->Background = part("Background");
    helper->Scanline = part("Scanline");
    helper->Icon = part("Icon");
    helper->val_Text = SceneObject::Create("Text", object)->AddComponent<engine::TextLabel>();
    helper->primaryColor = ButtonHelper::ButtonColor_Default;
    helper->lighterColor = ButtonHelper::ButtonTextColor_Default;
    helper->selectedPrimaryColor = ButtonHelper::ButtonColor_Selected;
    helper->selectedLighterColor = ButtonHelper::ButtonTextColor_Negative;
    // Compares the four channels separately, alpha included, so one wrong channel cannot be hidden
    // by the others.
    auto near = [](const engine::Color& a, const engine::Color& b) {
        return glm::all(glm::lessThan(glm::abs(a - b), engine::Color(1e-4f)));
    };

    helper->GrayoutColors();
    EXPECT_TRUE(near(helper->Background->color, {0.489f, 0.526f, 0.55f, 1.0f}));
    EXPECT_TRUE(near(helper->Scanline->color, helper->Background->color));
    // A weight of 0.9 keeps a tenth of the text colour and adds 0.45 of grey: a channel at 1.0
    // becomes 0.1 + 0.45 = 0.55.
    EXPECT_TRUE(near(helper->Icon->color, glm::mix(ButtonHelper::ButtonTextColor_Default,
                                                   engine::Color(0.5f, 0.5f, 0.5f, 1.0f), 0.9f)));
    EXPECT_TRUE(near(helper->val_Text->color, helper->Icon->color));

    helper->BrightenColors(3.0f);
    EXPECT_TRUE(near(helper->Background->color, {1, 1, 1, 1})) << "clamped to white";
    // The painted colour is pure white by now, and the default could not be worked out from that.
    // Brightening must therefore start from `primaryColor`, and repeated calls do not add up.
    helper->BrightenColors(-1.0f);
    EXPECT_TRUE(near(helper->Background->color, ButtonHelper::ButtonColor_Default));

    helper->SetSelected(true);
    // Chooses between the normal and the selected colour pair by the selection flag, which is why
    // SetSelected comes first.
    helper->ResetColors();
    EXPECT_TRUE(near(helper->Background->color, ButtonHelper::ButtonColor_Selected));
    EXPECT_TRUE(near(helper->val_Text->color, ButtonHelper::ButtonTextColor_Negative));
    helper->SetButtonState(ButtonState::Pressed);
    EXPECT_TRUE(near(helper->Background->color, ButtonHelper::ButtonColor_Selected))
        << "states leave colours alone";
}

} // namespace
