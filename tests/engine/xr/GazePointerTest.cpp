// The gaze pointer: enter and exit as the view moves, presses from screen taps and from code,
// which target wins along the ray, parts of one target, and event triggers from scene files.

#include "engine/xr/GazePointer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/EventTrigger.h"
#include "engine/xr/GazeReticle.h"
#include "tests/engine/fx/SceneText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// Runs the gaze pointer against targets in front of a camera and compares the events they receive,
// in order. A GazeRig sets up the world, the camera and the pointer. Stepping it casts the gaze,
// the probes on the targets append lines to one static list, and Take hands over that list and
// empties it, so a check sees what happened since the last one. The event-trigger test builds its
// scene from text and reads the log instead, and the reticle test watches the parts that a reticle
// shows and hides.
constexpr float kGazeStep = 1.0f / 60.0f;

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Writes down every pointer event its object takes.
class GazeProbe : public Behaviour,
                  public PointerEnterHandler,
                  public PointerExitHandler,
                  public PointerDownHandler,
                  public PointerUpHandler,
                  public PointerClickHandler {
public:
    void OnPointerEnter(const PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(const PointerEventData& e) override { Note("exit", e); }
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Note("click", e); }

private:
    // Builds lines such as "Ball enter" and also checks that the event came from the gaze, not
    // from another pointer.
    void Note(const char* what, const PointerEventData& e) {
        EXPECT_EQ(e.source, PointerSource::Gaze);
        Events().push_back(name() + " " + what);
    }
};

// What event-trigger bindings call.
class GazeTestSpeaker : public Behaviour {
public:
    void Say(std::string text) { Log::Info("speaker: " + text); }
};

// Scene text finds the component by its type name and the binding by "Say", so both must match the
// strings in the test's JSON.
REGISTER_TYPE(GazeTestSpeaker) {
    type.Operation("Say", &GazeTestSpeaker::Say);
}

// A camera tagged MainCamera at the origin with a gaze pointer, and the targets of a test.
struct GazeRig {
    GazeRig() {
        Events().clear();
        SceneObject* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        pointer = eye->AddComponent<GazePointer>();
    }
    void Look(float pitch, float yaw) { camera->transform().SetLocalRotation(math::Euler(pitch, yaw, 0.0f)); }
    void Step() { world.Step(kGazeStep); }
    // Long enough for a gaze turned at once to settle on what it meets.
    void Settle() {
        for (int i = 0; i < 6; ++i)
            Step();
    }
    // Steps to the frame the gaze, turned at once, takes what it meets (a few frames at most).
    void StepUntilTaken() {
        for (int i = 0; i < 12; ++i) {
            Step();
            if (pointer->target()) return;
        }
    }
    void Tap(bool down) {
        world.input().QueuePointer(down, {Screen::width() * 0.5f, Screen::height() * 0.5f});
        Step();
    }
    std::vector<std::string> Take() { return std::exchange(Events(), {}); }

    SceneObject* Box(const char* name, Vector3 at, bool probe = true) {
        SceneObject* object = SceneObject::Create(name);
        object->transform().SetPosition(at);
        object->AddComponent<BoxCollider>();
        if (probe) object->AddComponent<GazeProbe>();
        return object;
    }
    // A world-space canvas at `at`, facing away from the camera as a viewer reads it.
    SceneObject* Board(Vector3 at) {
        SceneObject* board = SceneObject::Create("Board");
        // Kept inactive while its parts are added, so that the canvas first becomes active with
        // its mode and size in place.
        board->SetActive(false);
        board->transform().SetPosition(at);
        board->AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
        board->AddComponent<RectTransform>()->sizeDelta = {4.0f, 4.0f};
        board->SetActive(true);
        return board;
    }
    // Size and position are in the parent's units, from its centre. Without a probe, events go to
    // a handler further up, as with the two halves of a button below.
    SceneObject* Picture(const char* name, SceneObject* parent, glm::vec2 size, glm::vec2 at, bool probe) {
        SceneObject* object = SceneObject::Create(name, parent);
        auto* rect = object->AddComponent<RectTransform>();
        rect->sizeDelta = size;
        rect->SetAnchoredPosition(at);
        object->AddComponent<Image>();
        if (probe) object->AddComponent<GazeProbe>();
        return object;
    }

    World world;
    Camera* camera = nullptr;
    GazePointer* pointer = nullptr;
};

using Lines = std::vector<std::string>;

TEST(GazePointer, EntersOnceWhileOnATargetAndExitsWhenTheViewLeavesIt) {
    GazeRig rig;
    SceneObject* ball = rig.Box("Ball", {0, 0, 5});
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Ball enter"});
    EXPECT_EQ(rig.pointer->target(), ball);
    // The box is one unit wide and centred at 5, so its near face is at 4.5.
    EXPECT_FLOAT_EQ(rig.pointer->lastHit().distance, 4.5f);
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{});
    rig.Look(0.0f, 90.0f);
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Ball exit"});
    EXPECT_EQ(rig.pointer->target(), nullptr);
}

TEST(GazePointer, TapsAndCodeClickWhatTheGazeIsOn) {
    // act starts with the gaze on the ball and its enter already taken, so events lists what act
    // alone causes.
    struct Case {
        const char* what;
        std::function<void(GazeRig&)> act;
        Lines events;
    };
    // A click comes after the release, and needs the release to fall on the pressed target. When
    // the gaze has left, the ball still gets its up, after the exit, but no click. Click from code
    // sends the three events without a frame. In the last row the exit comes from turning round,
    // and the tap adds nothing.
    const Case cases[] = {
        {"a tap", [](GazeRig& r) { r.Tap(true), r.Tap(false); }, {"Ball down", "Ball up", "Ball click"}},
        {"a tap held while looking away",
         [](GazeRig& r) { r.Tap(true), r.Look(0, 90), r.Tap(false); },
         {"Ball down", "Ball exit", "Ball up"}},
        {"a click from code", [](GazeRig& r) { r.pointer->Click(); }, {"Ball down", "Ball up", "Ball click"}},
        {"a tap with clickOnTap off",
         [](GazeRig& r) { r.pointer->clickOnTap = false, r.Tap(true), r.Tap(false); },
         {}},
        {"a tap on nothing",
         [](GazeRig& r) { r.Look(0, 180), r.Step(), r.Tap(true), r.Tap(false); },
         {"Ball exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so a changed view or clickOnTap does not carry over.
        GazeRig rig;
        rig.Box("Ball", {0, 0, 5});
        rig.Step();
        ASSERT_EQ(rig.Take(), Lines{"Ball enter"});
        c.act(rig);
        EXPECT_EQ(rig.Take(), c.events);
    }
}

TEST(GazePointer, TheNearestTargetWinsAndTriggersAndDisabledCollidersLetTheGazeThrough) {
    GazeRig rig;
    SceneObject* ball = rig.Box("Ball", {0, 0, 5});
    // Mist is nearest and has a probe of its own, so a "Mist enter" line would show if a trigger
    // stopped the gaze.
    rig.Box("Mist", {0, 0, 2})->GetComponent<BoxCollider>()->isTrigger = true;
    SceneObject* board = rig.Board({0, 0, 3});
    rig.Picture("Sign", board, {1, 1}, {0, 0}, true);
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Sign enter"});
    EXPECT_NEAR(rig.pointer->lastHit().distance, 3.0f, 1e-5f);

    board->transform().SetPosition({0, 0, 8});
    rig.Step();
    // At 8 the sign is behind the ball. The old target's exit comes before the new one's enter, in
    // the same frame.
    EXPECT_EQ(rig.Take(), (Lines{"Sign exit", "Ball enter"}));

    ball->GetComponent<BoxCollider>()->SetEnabled(false);
    rig.Step();
    EXPECT_EQ(rig.Take(), (Lines{"Ball exit", "Sign enter"}));
}

TEST(GazePointer, PartsOfOneTargetShareItsEnterAndAShrunkTargetIsLeft) {
    GazeRig rig;
    SceneObject* board = rig.Board({0, 0, 3});
    SceneObject* button = SceneObject::Create("Button", board);
    // The button has the probe but no image. Its two pictures, each 1 wide and centred 0.5 to a
    // side, fill its width of 2 and are what the ray hits.
    button->AddComponent<RectTransform>()->sizeDelta = {2, 1};
    button->AddComponent<GazeProbe>();
    rig.Picture("Left", button, {1, 1}, {-0.5f, 0}, false);
    rig.Picture("Right", button, {1, 1}, {0.5f, 0}, false);

    rig.Look(0, -5); // about 0.26 left of centre
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Button enter"});
    EXPECT_EQ(rig.pointer->target()->name(), "Left");
    rig.Look(0, 5);
    rig.Step();
    // Enter and exit follow the handler, while target names the picture that was hit. From Left to
    // Right the handler is the same button, so nothing is raised though the target changes.
    EXPECT_EQ(rig.Take(), Lines{});
    EXPECT_EQ(rig.pointer->target()->name(), "Right");

    // A button shrunk to nothing for a frame is left and entered again, as a long look relies on.
    button->transform().SetLocalScale({0, 0, 1});
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Button exit"});
    button->transform().SetLocalScale({1, 1, 1});
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Button enter"});
}

TEST(GazePointer, OnlyAnEnabledPointerCastsAndOnlyTheFirstOne) {
    GazeRig rig;
    auto* second = SceneObject::Create("Reticle")->AddComponent<GazePointer>();
    rig.Box("Ball", {0, 0, 5});
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"Ball enter"}) << "one pointer casts";
    EXPECT_EQ(GazePointer::current(), rig.pointer);

    rig.pointer->SetEnabled(false);
    second->SetEnabled(false);
    EXPECT_EQ(GazePointer::current(), nullptr);
    rig.Look(0, 90);
    // The gaze would leave the ball and return, but with both pointers off neither is noticed. The
    // empty list also shows that switching off raised no exit.
    rig.Step();
    rig.Look(0, 0);
    rig.Step();
    EXPECT_EQ(rig.Take(), Lines{});
}

// What comes under a resting gaze waits for the gaze to leave it and come back; what the gaze
// goes to, or comes back to within a frame or two, is entered at once.
TEST(GazePointer, WhatComesUnderARestingGazeIsNotEnteredUntilTheGazeLeavesAndComesBack) {
    struct Case {
        const char* what;
        std::function<void(GazeRig&, SceneObject& ball)> act;
        Lines events;
        bool withholding;
    };
    auto rest = [](GazeRig& r, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i)
            r.Step();
    };
    const Case cases[] = {
        {"appears after the gaze rested",
         [&](GazeRig& r, SceneObject& ball) { rest(r, 0.5f), ball.SetActive(true), r.Step(); },
         {},
         true},
        {"appears and is looked at again",
         [&](GazeRig& r, SceneObject& ball) {
             rest(r, 0.5f), ball.SetActive(true), r.Step();
             r.Look(0, 30), r.Step(), r.Look(0, 0), r.Settle();
         },
         {"Ball enter"},
         false},
        {"appears and the gaze stays on it",
         [&](GazeRig& r, SceneObject& ball) { rest(r, 0.5f), ball.SetActive(true), rest(r, 3.0f); },
         {},
         true},
        {"appears just after the gaze came",
         [&](GazeRig& r, SceneObject& ball) {
             r.Look(0, 30), rest(r, 0.5f), r.Look(0, 0), r.Step(), ball.SetActive(true), r.Settle();
         },
         {"Ball enter"},
         false},
        {"the gaze pans slowly onto it",
         [&](GazeRig& r, SceneObject& ball) {
             ball.SetActive(true), r.Look(0, 20), rest(r, 0.5f);
             for (float yaw = 20.0f; yaw >= 0.0f; yaw -= 0.2f)
                 r.Look(0, yaw), r.Step();
         },
         {"Ball enter"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GazeRig rig;
        SceneObject* ball = rig.Box("Ball", {0, 0, 5});
        ball->SetActive(false);
        c.act(rig, *ball);
        EXPECT_EQ(rig.Take(), c.events);
        EXPECT_EQ(rig.pointer->withholding(), c.withholding);
        EXPECT_EQ(rig.pointer->target() == nullptr, c.withholding);
        EXPECT_EQ(rig.pointer->lastHit().object.get(), ball);
    }
}

// A gaze sweeping across targets enters none of them; a gaze that stops on one enters it a
// moment later, and one that pans slowly enters as it comes.
TEST(GazePointer, ASweepEntersNothingOnTheWayButALookThatStopsEntersAtOnce) {
    struct Case {
        const char* what;
        float width;             // of the target, metres at 5 m
        std::vector<float> yaws; // the head's yaw, one a frame (1/60 s)
        Lines events;            // after the last frame
        int enteredBy;           // frames after the first frame on the target; -1: never
    };
    auto sweep = [](float from, float to, float degreesPerSecond, int holdFrames = 0) {
        std::vector<float> yaws;
        const float step = degreesPerSecond / 60.0f * (to > from ? 1.0f : -1.0f);
        for (float yaw = from; (to - yaw) * step > 0.0f; yaw += step)
            yaws.push_back(yaw);
        yaws.insert(yaws.end(), static_cast<std::size_t>(holdFrames) + 1, to);
        return yaws;
    };
    auto withGap = [](std::vector<float> yaws, std::size_t at) {
        yaws.insert(yaws.begin() + static_cast<std::ptrdiff_t>(at), yaws[at]); // a frame without motion
        return yaws;
    };
    const Case cases[] = {
        {"a drag of 100 degrees in 0.6 s", 1.0f, sweep(-50, 50, 167), {}, -1},
        {"the same over a wide target", 4.0f, sweep(-50, 50, 167), {}, -1},
        {"the same with a frame without motion over the target",
         1.0f,
         withGap(sweep(-50, 50, 167), 30),
         {},
         -1},
        {"a sweep at 60 degrees a second", 4.0f, sweep(-60, 60, 60), {}, -1},
        {"a sweep that stops on the target", 1.0f, sweep(-50, 0, 167, 20), {"Ball enter"}, 6},
        {"a turn at once onto the target", 1.0f, {60, 60, 0, 0, 0, 0, 0, 0, 0}, {"Ball enter"}, 4},
        {"a slow pan across it at 20 degrees a second",
         1.0f,
         sweep(-10, 10, 20),
         {"Ball enter", "Ball exit"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GazeRig rig;
        SceneObject* ball = rig.Box("Ball", {0, 0, 5});
        ball->transform().SetLocalScale({c.width, 1, 1});
        int firstOn = -1;
        int entered = -1;
        for (std::size_t i = 0; i < c.yaws.size(); ++i) {
            rig.Look(0.0f, c.yaws[i]);
            rig.Step();
            if (firstOn < 0 && rig.pointer->lastHit().object.get() == ball) firstOn = static_cast<int>(i);
            if (entered < 0 && rig.pointer->target() == ball) entered = static_cast<int>(i);
        }
        EXPECT_NE(firstOn, -1) << "the gaze went over the target";
        EXPECT_EQ(rig.Take(), c.events);
        if (c.enteredBy < 0) {
            EXPECT_EQ(entered, -1);
        } else {
            ASSERT_NE(entered, -1);
            EXPECT_LE(entered - firstOn, c.enteredBy);
        }
    }
}

// One button clicked by a lingering dwell goes and another comes in where it was: the new one
// is not entered. The one that was clicked, shrunk away for a frame, is entered again.
TEST(GazePointer, ANewButtonUnderALingeringGazeWaitsButTheSameOneComesBack) {
    GazeRig rig;
    SceneObject* board = rig.Board({0, 0, 3});
    SceneObject* first = rig.Picture("First", board, {1, 1}, {0, 0}, true);
    SceneObject* next = rig.Picture("Next", board, {1, 1}, {0, 0}, true);
    next->SetActive(false);
    for (int i = 0; i < 60; ++i)
        rig.Step();
    EXPECT_EQ(rig.Take(), Lines{"First enter"});

    first->transform().SetLocalScale({0, 0, 1});
    rig.Step();
    first->transform().SetLocalScale({1, 1, 1});
    rig.Step();
    EXPECT_EQ(rig.Take(), (Lines{"First exit", "First enter"})) << "the same button, back a frame later";

    first->SetActive(false);
    rig.Step();
    next->SetActive(true);
    for (int i = 0; i < 120; ++i)
        rig.Step();
    EXPECT_EQ(rig.Take(), Lines{}) << "the next button is not entered while the gaze rests";
    rig.Look(0, 40);
    rig.Step();
    rig.Look(0, 0);
    rig.Settle();
    EXPECT_EQ(rig.Take(), Lines{"Next enter"});
}

TEST(GazePointer, EventTriggersFromSceneFilesCallTheirBindings) {
    World world;
    std::string error;
    // The collider's centre is 0.25 up, so the unit box still spans y 0, where the gaze passes.
    // The last call gives no type, so its target and operation have to be enough to find Say.
    ASSERT_TRUE(BuildScene(world, R"([
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "GazePointer"}]},
        {"name": "Speaker", "components": [{"type": "GazeTestSpeaker"}]},
        {"name": "Bone", "transform": {"position": [0, 0, 4]}, "components": [
            {"type": "BoxCollider", "fields": {"center": [0, 0.25, 0]}},
            {"type": "EventTrigger", "fields": {"entries": [
                {"event": "PointerEnter", "calls": [{"target": "Speaker", "type": "GazeTestSpeaker",
                                                     "operation": "Say", "arg": "looked"}]},
                {"event": "PointerClick", "calls": [
                    {"target": "Speaker", "type": "GazeTestSpeaker", "operation": "Say", "arg": "picked"},
                    {"target": "Speaker", "operation": "Say", "arg": "again"}]}]}}]}])",
                           error))
        << error;
    // Capture starts before the frame, as that frame raises the enter.
    ScopedLogCapture log;
    world.Step(kGazeStep);
    EXPECT_TRUE(log.Contains("speaker: looked"));
    EXPECT_FALSE(log.Contains("speaker: picked"));
    // Relies on the step above, which put the gaze on Bone.
    GazePointer::current()->Click();
    EXPECT_EQ(log.Count("speaker: picked"), 1u);
    EXPECT_EQ(log.Count("speaker: again"), 1u);

    auto* trigger = SceneObject::Find("Bone")->GetComponent<EventTrigger>();
    EXPECT_TRUE(trigger->Calls("GazeTestSpeaker.Say"));
    EXPECT_FALSE(trigger->Calls("GazeTestSpeaker.Shout"));
    std::string text;
    ASSERT_TRUE(ReadFieldText("GazePointer.target", text, error)) << error;
    EXPECT_EQ(text, "Bone");
}

TEST(GazePointer, AimPointsAreTheCentresOfWhatTheGazeHits) {
    GazeRig rig;
    // Scale 2 doubles the collider's 0.5 offset to 1, so the aim is at y 3, not at the object's
    // own 2.
    SceneObject* ball = rig.Box("Ball", {1, 2, 3}, false);
    ball->transform().SetLocalScale({2, 2, 2});
    ball->GetComponent<BoxCollider>()->center = {0, 0.5f, 0};
    // The character has no collider itself: its aim comes from the child's sphere at (5, 1, 0).
    SceneObject* character = SceneObject::Create("Character");
    character->transform().SetPosition({5, 0, 0});
    SceneObject* body = SceneObject::Create("Body", character);
    body->transform().SetLocalPosition({0, 1, 0});
    body->AddComponent<SphereCollider>();
    SceneObject* board = rig.Board({0, 0, 10});
    SceneObject* sign = rig.Picture("Sign", board, {1, 1}, {1, 0.5f}, false);
    SceneObject* marker = SceneObject::Create("Marker");
    marker->transform().SetPosition({-1, -1, -1});

    EXPECT_LT(glm::distance(GazePointer::AimPoint(*ball), Vector3(1, 3, 3)), 1e-5f);
    EXPECT_LT(glm::distance(GazePointer::AimPoint(*character), Vector3(5, 1, 0)), 1e-5f);
    EXPECT_LT(glm::distance(GazePointer::AimPoint(*sign), Vector3(1, 0.5f, 10)), 1e-5f);
    EXPECT_EQ(GazePointer::AimPoint(*marker), Vector3(-1, -1, -1));

    // Bent through 90°, the board draws its sign nearer and further out: the aim follows, and
    // the gaze there meets the sign.
    board->AddComponent<CurvedCanvasSettings>()->SetAngle(90.0f);
    const Vector3 aim = GazePointer::AimPoint(*sign);
    // The board is 4 wide and bent through a quarter turn, so the radius is 4 / (π/2) = 8/π, about
    // 2.546. The sign is 1 along the arc, an angle of 1/radius, about 0.393. That gives x about
    // 0.974 and z about 9.806, where flat it had 1 and 10.
    const float radius = 8.0f / std::numbers::pi_v<float>, a = 1.0f / radius;
    EXPECT_LT(glm::distance(aim, Vector3(radius * std::sin(a), 0.5f, 10 - radius + radius * std::cos(a))),
              1e-4f);
    // The camera is at the origin, so the aim point is also the direction to look.
    rig.camera->transform().SetRotation(math::LookRotation(glm::normalize(aim)));
    rig.Step();
    EXPECT_EQ(rig.pointer->target(), sign);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

TEST(GazeReticle, FollowsTheGazeAndShowsTheDwellOnATarget) {
    GazeRig rig;
    rig.Box("Ball", {0, 0, 5}, false);
    rig.Look(0.0f, 90.0f);
    SceneObject* reticle = SceneObject::Create("Reticle");
    auto* gaze = reticle->AddComponent<GazeReticle>();
    SceneObject* fill = SceneObject::Create("Fill", reticle);
    fill->AddComponent<RectTransform>();
    gaze->dwellFill = Ref<Image>(fill->AddComponent<Image>());
    fill->SetActive(false);
    SceneObject* active = SceneObject::Create("Active", reticle);
    gaze->activeSelection = Ref<SceneObject>(active);
    active->SetActive(false);
    rig.camera->transform().SetPosition({1, 2, 3});
    rig.Step();
    EXPECT_EQ(reticle->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(reticle->transform().rotation(), rig.camera->transform().rotation());
    EXPECT_FALSE(fill->activeSelf());

    rig.camera->transform().SetPosition({0, 0, 0});
    rig.Look(0.0f, 0.0f);
    rig.StepUntilTaken();
    ASSERT_EQ(gaze->target(), SceneObject::Find("Ball"));
    EXPECT_TRUE(fill->activeSelf());
    EXPECT_TRUE(active->activeSelf());
    EXPECT_EQ(gaze->dwell(), 0.0f);
    // A script may hide a part while the gaze rests: it stays as the script left it.
    active->SetActive(false);
    for (int i = 0; i < 30; ++i)
        rig.Step();
    EXPECT_NEAR(gaze->dwell(), 0.5f, 1e-3f);
    EXPECT_NEAR(fill->GetComponent<Image>()->fillAmount, 0.5f, 1e-3f);
    EXPECT_FALSE(active->activeSelf());
    for (int i = 0; i < 40; ++i)
        rig.Step();
    EXPECT_EQ(gaze->dwell(), 1.0f);

    rig.Look(0.0f, 90.0f);
    rig.Step();
    EXPECT_EQ(gaze->dwell(), 0.0f);
    EXPECT_FALSE(fill->activeSelf());
    EXPECT_EQ(fill->GetComponent<Image>()->fillAmount, 0.0f);

    // Back on the ball, then switched off: the parts go back to rest. Without following, the
    // reticle stays where it is.
    rig.Look(0.0f, 0.0f);
    rig.Step();
    EXPECT_TRUE(fill->activeSelf());
    gaze->SetEnabled(false);
    EXPECT_FALSE(fill->activeSelf());
    EXPECT_FALSE(active->activeSelf());
    gaze->SetEnabled(true);
    gaze->followGaze = false;
    rig.camera->transform().SetPosition({0, 0, -1});
    rig.Step();
    EXPECT_EQ(reticle->transform().position(), Vector3(0, 0, 0));
}

} // namespace
} // namespace engine::test
