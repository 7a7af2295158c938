// The Animator: parameters, state time, transitions, play and cross-fade, events, the look-at
// pass, its place in the frame, and animators in scene files.

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"
#include "tests/TestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Entries read "Object:what@frame".
Lines& Calls() {
    // One list takes the notes of all the components below, whatever world they live in, so their
    // relative order is kept. It outlives a single test, which is why SetUp empties it.
    static Lines calls;
    return calls;
}

// Reading also empties the list, so each comparison covers just what happened since the last one.
Lines TakeCalls() {
    Lines out;
    out.swap(Calls());
    return out;
}

// The frame number comes from the clock at the moment of the call. A hand-made Step therefore
// notes the frame that ran last.
void Note(const Component& c, const std::string& what) {
    Calls().push_back(c.sceneObject().name() + ":" + what + "@" + std::to_string(Time::frameCount()));
}

// Receives animation events and look-at hooks.
class AnimTestReceiver : public Behaviour {
public:
    // These hooks let a test act in the middle of an animator step, where an event or a look-at
    // call would run game code.
    std::function<void(AnimTestReceiver&)> onMark;
    std::function<void(AnimTestReceiver&, int)> onIK;

    // The note is taken before the hook runs, because the hook may destroy the very object whose
    // name the note needs.
    void Mark() {
        Note(*this, "Mark");
        if (onMark) onMark(*this);
    }
    void Count(int n) { Note(*this, "Count " + std::to_string(n)); }
    void Say(std::string text) { Note(*this, "Say " + text); }
    void Scale(float value) { Note(*this, "Scale " + math::ToText(value)); }
    // Called for each layer that has the look-at pass, with the index of that layer.
    void OnAnimatorIK(int layer) override {
        Note(*this, "IK " + std::to_string(layer));
        if (onIK) onIK(*this, layer);
    }
};

// A second receiver type: events reach every behaviour that has the operation.
class AnimTestOther : public Behaviour {
public:
    // Has the same operation name as AnimTestReceiver, with its own text, so a list of calls tells
    // which of the two was reached.
    void Mark() { Note(*this, "Other Mark"); }
};

// What a behaviour sees of the animator before and after the animation step.
class AnimTestWatcher : public Behaviour {
public:
    std::function<void()> onUpdate;
    // Looks first and calls the hook afterwards, so the noted state is the one from before any
    // change the hook makes.
    void Update() override {
        Look("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Look("LateUpdate"); }
    // Reads the animator on its own object and uses it without a null check: the watcher belongs
    // on objects that have one.
    void Look(const char* hook) {
        const Animator* a = GetComponent<Animator>();
        Note(*this, std::string(hook) + " " + a->GetCurrentStateName(0) + " " +
                        math::ToText(a->GetCurrentStateNormalizedTime(0)));
    }
};

// Events name their operation as text, and this registration is what ties that text to a method.
// The methods take different argument types, one for each kind of event argument tried below.
REGISTER_TYPE(AnimTestReceiver) {
    type.Operation("Mark", &AnimTestReceiver::Mark);
    type.Operation("Count", &AnimTestReceiver::Count);
    type.Operation("Say", &AnimTestReceiver::Say);
    type.Operation("Scale", &AnimTestReceiver::Scale);
}
REGISTER_TYPE(AnimTestOther) {
    type.Operation("Mark", &AnimTestOther::Mark);
}
// Registered without operations, as it takes part through its update hooks and not through events.
REGISTER_TYPE(AnimTestWatcher) {}

// The world is a member and so exists before SetUp runs. A test that needs a fresh start for each
// case makes a local World, which becomes the current one; Make and FramesUntil then work on that.
class Anim : public ::testing::Test {
protected:
    void SetUp() override {
        Calls().clear();
        previousRoot_ = Assets::root();
        Assets::SetRoot(STORYBOOK_TEST_DATA);
    }
    void TearDown() override { Assets::SetRoot(previousRoot_); }

    // "Hero" with a receiver, then an animator running controllerJson (named "test").
    Animator* Make(std::string_view controllerJson, SceneObject* parent = nullptr) {
        SceneObject* object = SceneObject::Create("Hero", parent);
        // The receiver member follows the latest Make, so a test with several worlds finds the
        // newest object's receiver there.
        receiver = object->AddComponent<AnimTestReceiver>();
        Animator* animator = object->AddComponent<Animator>();
        std::string error;
        animator->SetController(AnimatorControllerRef::FromJson(json::parse(controllerJson), "test", &error));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(animator->controller) << error;
        return animator;
    }

    // Frames of dt until done() holds (at most max); how many ran.
    int FramesUntil(const std::function<bool()>& done, float dt = kFrame, int max = 1000) {
        // The condition is checked before each frame: 0 means that it held already, and a result
        // equal to max may mean that it never did.
        int frames = 0;
        while (!done() && frames < max) {
            World::Current().Step(dt);
            ++frames;
        }
        return frames;
    }

    World world;
    AnimTestReceiver* receiver = nullptr;

private:
    std::string previousRoot_;
};

// Matches the object name and the controller label that Make uses; a change there has to be made
// here as well.
const char* const kWarnPrefix = "Animator on 'Hero' (controller 'test'): ";

// Keeps the order of the log, so comparing the whole list also proves that nothing else was
// logged.
Lines Texts(const MemorySink& sink) {
    Lines out;
    for (const LogLine& line : sink.lines())
        out.push_back(line.text);
    return out;
}

TEST_F(Anim, ParametersKeepTheirTypeAndBadRequestsWarnOnce) {
    Animator* a = Make(R"({"parameters": [{"name": "on", "type": "bool", "default": true},
                                          {"name": "n", "type": "int", "default": 4},
                                          {"name": "x", "type": "float", "default": 0.5},
                                          {"name": "go", "type": "trigger"}],
                           "layers": [{"name": "Base", "states": [{"name": "A"}]}]})");
    // Read before any frame has run: defaults are in place as soon as the controller is set, and a
    // trigger starts unset.
    EXPECT_TRUE(a->GetBool("on"));
    EXPECT_EQ(a->GetInteger("n"), 4);
    EXPECT_FLOAT_EQ(a->GetFloat("x"), 0.5f);
    EXPECT_FALSE(a->GetBool("go"));
    a->SetBool("on", false);
    a->SetInteger("n", -3);
    a->SetFloat("x", 2.5f);
    a->SetTrigger("go");
    EXPECT_FALSE(a->GetBool("on"));
    EXPECT_EQ(a->GetInteger("n"), -3);
    EXPECT_FLOAT_EQ(a->GetFloat("x"), 2.5f);
    EXPECT_TRUE(a->GetBool("go")) << "GetBool reads triggers";
    a->ResetTrigger("go");
    EXPECT_FALSE(a->GetBool("go"));

    ScopedLogCapture log;
    // Three rounds of the same four bad requests give four warnings, not twelve. Reading an int as
    // a float gives 0 and not a converted value.
    for (int i = 0; i < 3; ++i) {
        a->SetBool("n", true);
        a->SetInteger("missing", 1);
        a->SetTrigger("on");
        EXPECT_EQ(a->GetFloat("n"), 0.0f);
    }
    // Still the -3 set above, though SetBool was called on this parameter three times.
    EXPECT_EQ(a->GetInteger("n"), -3) << "a request of the wrong type changes nothing";
    EXPECT_FALSE(a->GetBool("on"));
    const std::string p = kWarnPrefix;
    EXPECT_EQ(Texts(log.sink()),
              (Lines{p + "parameter 'n' is of type int, not bool", p + "no parameter 'missing'",
                     p + "parameter 'on' is of type bool, not trigger",
                     p + "parameter 'n' is of type int, not float"}));
    EXPECT_EQ(log.sink().lines()[0].level, LogLevel::Warning);

    // Setting the very same controller counts as a restart too. It brings n back to 4 and forgets
    // which warnings were given, so the request for 'missing' is logged a second time.
    a->SetController(a->controller); // a restart: defaults again, and warnings again
    EXPECT_EQ(a->GetInteger("n"), 4);
    a->SetInteger("missing", 1);
    EXPECT_EQ(log.Count("no parameter 'missing'"), 2u);
}

// The time read here is passes through the state: seconds times both speeds, divided by the
// length. "Shot" for one second gives 1 * 2 / 0.5 = 4.
TEST_F(Anim, NormalisedTimeCountsPassesAtAnimatorSpeedTimesStateSpeed) {
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [
        {"name": "Loop", "length": 2, "loop": true},
        {"name": "Shot", "length": 0.5, "speed": 2}]}]})");
    EXPECT_EQ(a->GetCurrentStateName(0), "Loop");
    EXPECT_EQ(a->GetCurrentStateNormalizedTime(0), 0.0f);
    struct Case {
        const char* state;
        float start, speed;
        int frames;
        float expected;
    };
    // The frame length is a sixtieth of a second. Going backwards for 2 s from half of a 2 s state
    // would lead to 0.5 - 1 = -0.5, and is held at 0 although the state loops.
    const Case cases[] = {
        {"Loop", 0, 1, 60, 0.5f},      // a second of a 2 s state
        {"Loop", 0, 1, 150, 1.25f},    // a quarter into the second pass
        {"Loop", 0, 2, 60, 1.0f},      // the animator's speed
        {"Shot", 0, 1, 60, 4.0f},      // the state's speed; a one-shot state counts on past 1
        {"Loop", 0.5f, -1, 120, 0},    // backwards stops at 0
        {"Loop", 0.25f, 0, 60, 0.25f}, // standing still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at speed " + math::ToText(c.speed));
        // One animator serves all the cases, so speed, state and start time are all set anew for
        // each.
        a->speed = c.speed;
        a->Play(c.state, 0, c.start);
        world.Run(c.frames, kFrame);
        EXPECT_EQ(a->GetCurrentStateName(0), c.state);
        EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), c.expected, 1e-4);
    }
}

TEST_F(Anim, StandsStillWhileDisabledOrOnAnInactiveObject) {
    SceneObject* parent = SceneObject::Create("Parent");
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [{"name": "A", "loop": true}]}]})", parent);
    AnimationSystem& system = world.System<AnimationSystem>();
    // Half a second of a state with the default length of 1 s, hence 0.5.
    world.Run(30, kFrame);
    EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), 0.5f, 1e-5);

    struct Case {
        const char* name;
        std::function<void(bool)> turn; // on or off
    };
    // Three ways to stop an animator: its own object, a parent, or the component alone. All three
    // must take it out of the animation system's count and bring it back.
    const Case cases[] = {
        {"own object", [&](bool on) { a->sceneObject().SetActive(on); }},
        {"parent", [&](bool on) { parent->SetActive(on); }},
        {"disabled", [&](bool on) { a->SetEnabled(on); }},
    };
    float time = a->GetCurrentStateNormalizedTime(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.turn(false);
        EXPECT_EQ(system.animatorCount(), 0u);
        world.Run(30, kFrame);
        // A direct call skips the system's list, so the animator has to check for itself that it
        // is active.
        a->Step(1.0f); // not even by hand
        EXPECT_EQ(a->GetCurrentStateNormalizedTime(0), time);
        EXPECT_EQ(a->GetCurrentStateName(0), "A") << "the state is kept";
        c.turn(true);
        EXPECT_EQ(system.animatorCount(), 1u);
        world.Run(30, kFrame);
        EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), time + 0.5f, 1e-4);
        // Time runs on from one case to the next, 0.5, 1.0, 1.5, 2.0, since switching back on
        // resumes the state and does not restart it.
        time = a->GetCurrentStateNormalizedTime(0);
    }
}

TEST_F(Anim, TransitionsFollowEveryConditionMode) {
    struct Case {
        const char* condition;
        std::function<void(Animator&)> set;
        bool fires;
    };
    // Both sides of each limit are tried. Greater and less are strict, so 2 is neither greater nor
    // less than 2. Parameters that are not set keep their defaults, which is why mode "false"
    // fires on an untouched bool.
    const Case cases[] = {
        {R"({"parameter": "b", "mode": "true"})", [](Animator& a) { a.SetBool("b", true); }, true},
        {R"({"parameter": "b", "mode": "true"})", [](Animator&) {}, false},
        {R"({"parameter": "b", "mode": "false"})", [](Animator&) {}, true},
        {R"({"parameter": "b", "mode": "false"})", [](Animator& a) { a.SetBool("b", true); }, false},
        {R"({"parameter": "n", "mode": "greater", "value": 2})", [](Animator& a) { a.SetInteger("n", 3); },
         true},
        {R"({"parameter": "n", "mode": "greater", "value": 2})", [](Animator& a) { a.SetInteger("n", 2); },
         false},
        {R"({"parameter": "n", "mode": "less", "value": 2})", [](Animator& a) { a.SetInteger("n", 1); },
         true},
        {R"({"parameter": "n", "mode": "less", "value": 2})", [](Animator& a) { a.SetInteger("n", 2); },
         false},
        {R"({"parameter": "n", "mode": "equals", "value": 2})", [](Animator& a) { a.SetInteger("n", 2); },
         true},
        {R"({"parameter": "n", "mode": "equals", "value": 2})", [](Animator& a) { a.SetInteger("n", 3); },
         false},
        {R"({"parameter": "n", "mode": "notEqual", "value": 2})", [](Animator& a) { a.SetInteger("n", 3); },
         true},
        {R"({"parameter": "n", "mode": "notEqual", "value": 2})", [](Animator& a) { a.SetInteger("n", 2); },
         false},
        {R"({"parameter": "x", "mode": "greater", "value": 0.5})",
         [](Animator& a) { a.SetFloat("x", 0.75f); }, true},
        {R"({"parameter": "x", "mode": "greater", "value": 0.5})", [](Animator& a) { a.SetFloat("x", 0.5f); },
         false},
        {R"({"parameter": "x", "mode": "less", "value": -0.5})", [](Animator& a) { a.SetFloat("x", -1.0f); },
         true},
        {R"({"parameter": "x", "mode": "equals", "value": 0.5})", [](Animator& a) { a.SetFloat("x", 0.5f); },
         true},
        {R"({"parameter": "x", "mode": "less", "value": -0.5})", [](Animator& a) { a.SetFloat("x", -0.5f); },
         false},
        {R"({"parameter": "x", "mode": "less", "value": -0.5})", [](Animator& a) { a.SetFloat("x", 0.25f); },
         false},
        {R"({"parameter": "x", "mode": "equals", "value": 0.5})", [](Animator& a) { a.SetFloat("x", 0.75f); },
         false},
        {R"({"parameter": "x", "mode": "equals", "value": 0.5})", [](Animator& a) { a.SetFloat("x", 0.25f); },
         false},
        {R"({"parameter": "x", "mode": "notEqual", "value": 0.5})",
         [](Animator& a) { a.SetFloat("x", 0.5f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // A new world for each case, so no parameter or state carries over.
        World w;
        Animator* a = Make(std::string(R"({
            "parameters": [{"name": "b", "type": "bool"}, {"name": "n", "type": "int"},
                           {"name": "x", "type": "float"}],
            "layers": [{"name": "Base",
                        "states": [{"name": "From", "loop": true}, {"name": "To", "loop": true}],
                        "transitions": [{"from": "From", "to": "To", "conditions": [)") +
                           c.condition + "]}]}]}");
        c.set(*a);
        // One frame is enough: the transition has no duration, so the step that finds its
        // condition met also ends in "To".
        w.Step(kFrame);
        EXPECT_EQ(a->GetCurrentStateName(0), c.fires ? "To" : "From");
    }
}

TEST_F(Anim, ATriggerStaysSetUntilATransitionConsumesIt) {
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "layers": [{"name": "Base",
                    "states": [{"name": "Idle", "loop": true}, {"name": "Jump", "length": 0.5}],
                    "transitions": [
                        {"from": "Idle", "to": "Jump",
                         "conditions": [{"parameter": "go", "mode": "trigger"}]},
                        {"from": "Jump", "to": "Idle", "exitTime": 1}]}]})");
    a->SetTrigger("go");
    // Taking the transition clears the trigger within the same step. A bool or int used as a
    // condition keeps its value.
    world.Step(kFrame);
    EXPECT_TRUE(a->IsInState(0, "Jump"));
    EXPECT_FALSE(a->GetBool("go")) << "consumed";

    a->SetTrigger("go"); // nothing from Jump uses it: it waits
    // Jump lasts 0.5 s, which is 30 frames, and leaves at its end. The step that arrives in Idle
    // does not go on to Jump although the trigger is set; that happens one frame later.
    EXPECT_EQ(FramesUntil([&] { return a->IsInState(0, "Idle"); }), 30);
    EXPECT_TRUE(a->GetBool("go"));
    world.Step(kFrame);
    EXPECT_TRUE(a->IsInState(0, "Jump"));
    EXPECT_FALSE(a->GetBool("go"));

    world.Run(30, kFrame);
    ASSERT_TRUE(a->IsInState(0, "Idle"));
    a->SetTrigger("go");
    // A trigger withdrawn before the next step leaves no trace.
    a->ResetTrigger("go");
    world.Run(5, kFrame);
    EXPECT_TRUE(a->IsInState(0, "Idle"));
}

TEST_F(Anim, ExitTimesOfOneShotAndLoopingStates) {
    struct Case {
        const char* name;
        const char* source;     // the state, as JSON
        const char* transition; // extra keys of the transition to "After"
        int setAfter;           // frames before "on" is set (-1: never; the transition has no condition)
        int expected;           // frames from the start until the transition
    };
    // Take the last column as a count of frames at 60 a second. The looping state with a late
    // condition passes 0.25 at frame 15, when "on" is still false, and again at 60 + 15 = 75. For
    // the exit time 0, the next pass begins at frame 60.
    const Case cases[] = {
        {"one-shot at 0.5", R"({"name": "S", "length": 1})", R"("exitTime": 0.5)", -1, 30},
        {"looping, past 1", R"({"name": "S", "length": 1, "loop": true})", R"("exitTime": 1.5)", -1, 90},
        // A one-shot state meets its exit time from then on; a looping one each time it passes it.
        {"one-shot, condition late", R"({"name": "S", "length": 1})",
         R"("exitTime": 0.25, "conditions": [{"parameter": "on", "mode": "true"}])", 30, 31},
        {"looping, condition late", R"({"name": "S", "length": 1, "loop": true})",
         R"("exitTime": 0.25, "conditions": [{"parameter": "on", "mode": "true"}])", 30, 75},
        {"looping, at its start", R"({"name": "S", "length": 1, "loop": true})",
         R"("exitTime": 0, "conditions": [{"parameter": "on", "mode": "true"}])", 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Animator* a = Make(std::string(R"({"parameters": [{"name": "on", "type": "bool"}],
                                           "layers": [{"name": "Base", "states": [)") +
                           c.source + R"(, {"name": "After", "loop": true}],
                           "transitions": [{"from": "S", "to": "After", )" +
                           c.transition + "}]}]}");
        int frames = 0;
        for (; frames < 200 && a->IsInState(0, "S"); ++frames) {
            // Set once 30 frames have run, so frame 31 is the first that can see it. The one-shot
            // state is past its exit time by then and leaves at once.
            if (frames == c.setAfter) a->SetBool("on", true);
            w.Step(kFrame);
        }
        EXPECT_EQ(frames, c.expected);
    }
}

TEST_F(Anim, PointsInTimeAreMetInTheFrameThatReachesThem) {
    // Frame times are single precision: 10 frames of 0.02 s fall short of 0.2 s by a hair.
    struct Case {
        float dt, length, at;
        int frame;
    };
    // Frames needed are length times at, divided by dt, rounded up: 0.3 * 0.5 / 0.02 = 7.5 gives
    // 8. Where the division comes out even, a small rounding error in the summed time must not
    // cost an extra frame.
    const Case cases[] = {
        {kFrame, 1, 0.5f, 30}, {0.02f, 1, 0.2f, 10}, {0.02f, 0.3f, 0.5f, 8}, {0.1f, 3, 0.1f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        World w;
        Calls().clear();
        const std::string length = math::ToText(c.length), at = math::ToText(c.at);
        // The event and the exit share one point in time, so this also shows that an event is not
        // lost when the state is left in the same frame, and does not fire twice.
        Animator* a =
            Make(R"({"layers": [{"name": "Base", "ikPass": false, "states": [{"name": "S", "length": )" +
                 length + R"(, "events": [{"time": )" + at + R"(, "operation": "Mark"}]}, {"name": "T"}],
                           "transitions": [{"from": "S", "to": "T", "exitTime": )" +
                 at + "}]}]}");
        EXPECT_EQ(FramesUntil([&] { return a->IsInState(0, "T"); }, c.dt), c.frame);
        // Frame numbers start again with each World, so the note's number equals the count of
        // frames.
        EXPECT_EQ(TakeCalls(), (Lines{"Hero:Mark@" + std::to_string(c.frame)}));
    }
}

// How long blends take, and where the destination stands when they end.
TEST_F(Anim, BlendsLastTheirDurationInSecondsOrAsAFractionOfTheState) {
    // The first transition lasts a quarter of A's 2 s, so 0.5 s or 30 frames. The second has a
    // fixed duration of 0.25 s, or 15 frames, and brings C in at its half.
    const char* controller = R"({"parameters": [{"name": "b", "type": "bool"}, {"name": "c", "type": "bool"}],
        "layers": [{"name": "Base",
                    "states": [{"name": "A", "length": 2, "loop": true}, {"name": "B", "loop": true},
                               {"name": "C", "loop": true}],
                    "transitions": [
                        {"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "true"}],
                         "duration": 0.25},
                        {"from": "A", "to": "C", "conditions": [{"parameter": "c", "mode": "true"}],
                         "duration": 0.25, "fixedDuration": true, "offset": 0.5}]}]})";
    struct Case {
        const char* name;
        std::function<void(Animator&)> start;
        const char* to;
        int frames;
        float timeAtEnd;
    };
    // The destination runs during the blend, so it ends at its offset plus the time of the blend
    // over its length of 1 s: 0 + 0.5 for B, 0.5 + 0.25 for C, and 0.1 + 0.25 for the fixed-time
    // fade.
    const Case cases[] = {
        {"a quarter of A's 2 s", [](Animator& a) { a.SetBool("b", true); }, "B", 30, 0.5f},
        {"0.25 s, from half way", [](Animator& a) { a.SetBool("c", true); }, "C", 15, 0.75f},
        {"CrossFade", [](Animator& a) { a.CrossFade("B", 0.25f); }, "B", 30, 0.5f},
        {"CrossFadeInFixedTime", [](Animator& a) { a.CrossFadeInFixedTime("C", 0.25f, 0, 0.1f); }, "C", 15,
         0.35f},
        {"no duration", [](Animator& a) { a.CrossFade("B", 0); }, "B", 0, kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Animator* a = Make(controller);
        c.start(*a);
        // A cross-fade is under way at once and needs no frame here. A transition on a bool begins
        // in the first step, where its destination still stands at its offset. Without a duration
        // no blend appears, and this one frame is the kFrame expected as the end time.
        FramesUntil([&] { return a->IsInTransition(0); }, kFrame, 1);
        int frames = 0;
        float lastProgress = 0;
        // The limit of 100 keeps a blend that does not end from hanging the test.
        while (a->IsInTransition(0) && frames < 100) {
            EXPECT_EQ(a->GetCurrentStateName(0), "A") << "the source stays current";
            EXPECT_EQ(a->GetNextStateName(0), c.to);
            EXPECT_GE(a->GetTransitionProgress(0), lastProgress);
            lastProgress = a->GetTransitionProgress(0);
            w.Step(kFrame);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(a->GetCurrentStateName(0), c.to);
        EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), c.timeAtEnd, 1e-4);
        EXPECT_EQ(a->GetNextStateName(0), "");
        EXPECT_EQ(a->GetTransitionProgress(0), 0.0f);
    }
}

TEST_F(Anim, ACrossFadeUnderWayGoesOnOrCompletesFirst) {
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 2, "loop": true},
        {"name": "B", "loop": true}, {"name": "C", "loop": true}]}]})");
    // The duration is a fraction of the current state, so half of A's 2 s. After 15 of 60 frames
    // the progress is 0.25, and B, 1 s long, stands at 0.25 too.
    a->CrossFade("B", 0.5f); // 1 s
    world.Run(15, kFrame);
    const float progress = a->GetTransitionProgress(0);
    EXPECT_NEAR(progress, 0.25f, 1e-4);
    // A second request for the same target is dropped entirely, its shorter duration and its
    // offset of 0.9 included. Code can thus ask for a fade every frame without holding it back.
    a->CrossFade("B", 0.1f, -1, 0.9f);
    EXPECT_EQ(a->GetTransitionProgress(0), progress) << "already headed there";
    EXPECT_NEAR(a->GetNextStateNormalizedTime(0), 0.25f, 1e-4);

    // A different target cannot wait for the running blend. B becomes current where it stands, at
    // 0.25, and the blend to C starts from there with progress 0.
    a->CrossFadeInFixedTime("C", 0.5f);
    EXPECT_EQ(a->GetCurrentStateName(0), "B") << "the first blend completed at once";
    EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), 0.25f, 1e-4);
    EXPECT_EQ(a->GetNextStateName(0), "C");
    EXPECT_EQ(a->GetTransitionProgress(0), 0.0f);

    a->Play("A", 0, 0.5f); // Play ends any blend
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(a->GetCurrentStateName(0), "A");
    EXPECT_EQ(a->GetCurrentStateNormalizedTime(0), 0.5f);
}

TEST_F(Anim, AnyStateTransitionsComeFirstAndSkipTheirTargetUnlessToSelf) {
    for (bool toSelf : {false, true}) {
        SCOPED_TRACE(toSelf ? "toSelf" : "not toSelf");
        World w;
        Animator* a =
            Make(std::string(R"({"parameters": [{"name": "b", "type": "bool"}, {"name": "n", "type": "int"}],
            "layers": [{"name": "Base", "states": [{"name": "A", "loop": true}, {"name": "B", "loop": true},
                                                   {"name": "Hit", "loop": true}],
                        "transitions": [
                            {"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "true"}]},
                            {"from": "any", "to": "Hit", "toSelf": )") +
                 (toSelf ? "true" : "false") +
                 R"(, "conditions": [{"parameter": "n", "mode": "greater", "value": 0}]}]}]})");
        // Both transitions are allowed in the first step, to B and to Hit. B is listed first, yet
        // Hit wins, because transitions from any state are tried before the state's own.
        a->SetBool("b", true);
        a->SetInteger("n", 1);
        w.Step(kFrame);
        EXPECT_TRUE(a->IsInState(0, "Hit"));
        // n stays at 1, as an int is not used up, so the condition holds in all ten frames.
        // Without toSelf the state Hit runs on for ten frames; with it, each step enters Hit again
        // at 0.
        w.Run(10, kFrame);
        EXPECT_TRUE(a->IsInState(0, "Hit"));
        // Re-entered every frame, or left running.
        EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), toSelf ? 0.0f : 10 * kFrame, 1e-5);
    }
}

TEST_F(Anim, PlayFindsTheFirstLayerThatHoldsTheState) {
    Animator* a = Make(R"({"layers": [
        {"name": "Base", "states": [{"name": "A", "loop": true}, {"name": "Shared", "loop": true}]},
        {"name": "Upper", "states": [{"name": "U", "loop": true}, {"name": "Shared", "loop": true},
                                     {"name": "OnlyUpper"}]}]})");
    // Without a layer, the search goes through the layers in order. This state is found on layer
    // 1, and layer 0 keeps playing A.
    a->Play("OnlyUpper");
    EXPECT_EQ(a->GetCurrentStateName(1), "OnlyUpper");
    EXPECT_EQ(a->GetCurrentStateName(0), "A");
    // Both layers have this state, and the first one wins. Reaching the copy on "Upper" takes an
    // explicit layer, as below.
    a->Play("Shared");
    EXPECT_EQ(a->GetCurrentStateName(0), "Shared");
    EXPECT_EQ(a->GetCurrentStateName(1), "OnlyUpper");
    a->Play("Shared", 1, 0.5f);
    EXPECT_EQ(a->GetCurrentStateName(1), "Shared");
    EXPECT_EQ(a->GetCurrentStateNormalizedTime(1), 0.5f);
    // The fade begins on layer 1 and leaves "Shared" as its current state, which the checks after
    // it depend on.
    a->CrossFade("U", 0.1f);
    EXPECT_EQ(a->GetNextStateName(1), "U");

    // A name may carry its layer in front. The prefix must be that of the layer asked about, names
    // must match in full, and a layer that does not exist answers false.
    EXPECT_TRUE(a->IsInState(1, "Shared"));
    EXPECT_TRUE(a->IsInState(1, "Upper.Shared"));
    EXPECT_FALSE(a->IsInState(1, "Base.Shared"));
    EXPECT_FALSE(a->IsInState(1, "Upper.Share"));
    EXPECT_FALSE(a->IsInState(2, "Shared"));
    EXPECT_EQ(a->layerCount(), 2);
    EXPECT_EQ(a->GetLayerIndex("Upper"), 1);
    EXPECT_EQ(a->GetLayerIndex("upper"), -1);
}

TEST_F(Anim, AnUnknownStateIsLoggedOnceAndChangesNothing) {
    Animator* a =
        Make(R"({"layers": [{"name": "Base", "states": [{"name": "A", "loop": true}, {"name": "B"}]},
                                      {"name": "Upper", "states": [{"name": "U", "loop": true}]}]})");
    // The test keeps a blend under way: 6 of 60 frames are done, so a refused request that touched
    // anything would show in the time or the progress.
    a->CrossFade("B", 1.0f);
    world.Run(6, kFrame);
    const float time = a->GetCurrentStateNormalizedTime(0), progress = a->GetTransitionProgress(0);
    ScopedLogCapture log;
    // Five bad requests made three times leave five warnings, in the order of their first
    // appearance. State "B" exists, but not on layer 1, so the message names the layer.
    for (int i = 0; i < 3; ++i) {
        a->Play("Nope");
        a->CrossFade("Nope", 0.1f);
        a->CrossFadeInFixedTime("B", 0.1f, 1);
        a->Play("A", 2);
        a->SetLayerWeight(3, 1.0f);
    }
    const std::string p = kWarnPrefix;
    EXPECT_EQ(Texts(log.sink()),
              (Lines{p + "Play: no state 'Nope'", p + "CrossFade: no state 'Nope'",
                     p + "CrossFadeInFixedTime: no state 'B' on layer 1 ('Upper')",
                     p + "Play: no layer 2 for state 'A'", p + "SetLayerWeight: no layer 3"}));
    EXPECT_EQ(a->GetCurrentStateName(0), "A");
    EXPECT_EQ(a->GetNextStateName(0), "B");
    EXPECT_EQ(a->GetCurrentStateNormalizedTime(0), time);
    EXPECT_EQ(a->GetTransitionProgress(0), progress);
    EXPECT_EQ(a->GetCurrentStateName(1), "U");

    // Without a controller there is nothing to play. The request is logged once, and the following
    // frame and the state queries must get by without one.
    Animator* bare = SceneObject::Create("Bare")->AddComponent<Animator>();
    bare->Play("A");
    bare->Play("A");
    world.Step(kFrame);
    EXPECT_EQ(log.Count("Animator on 'Bare': Play: no controller to play state 'A'"), 1u);
    EXPECT_EQ(bare->GetCurrentStateName(0), "");
    EXPECT_FALSE(bare->IsInState(0, ""));
}

TEST_F(Anim, LayerWeights) {
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [{"name": "A"}]},
                                      {"name": "Upper", "weight": 0.5, "states": [{"name": "U"}]}]})");
    EXPECT_EQ(a->GetLayerWeight(0), 1.0f);
    EXPECT_EQ(a->GetLayerWeight(1), 0.5f);
    struct Case {
        int layer;
        float set, expected;
    };
    // Weights are held between 0 and 1: 2 becomes 1, and -1 becomes 0. Layer 0 stays at 1 whatever
    // is set.
    for (const Case c : {Case{1, 0.25f, 0.25f}, Case{1, 2, 1}, Case{1, -1, 0}, Case{0, 0.2f, 1}}) {
        a->SetLayerWeight(c.layer, c.set);
        EXPECT_EQ(a->GetLayerWeight(c.layer), c.expected) << c.layer << " set to " << c.set;
    }
    // A layer past the end reads as 0.
    EXPECT_EQ(a->GetLayerWeight(2), 0.0f);
}

TEST_F(Anim, EventsCallEveryBehaviourWithTheirArgumentsWhenTimePassesThem) {
    // The events stand out of order in the text; they must be called by time, and those at 0.5 in
    // the order written, Say before Mark.
    Animator* a = Make(R"({"layers": [{"name": "Base", "ikPass": false, "states": [
        {"name": "Idle", "loop": true},
        {"name": "Jump", "length": 0.5, "events": [
            {"time": 1, "operation": "Scale", "arg": 0.25}, {"time": 0, "operation": "Count", "arg": 7},
            {"time": 0.5, "operation": "Say", "arg": "mid"}, {"time": 0.5, "operation": "Mark"}]}]}]})");
    // Added after the receiver, and called after it for the same event.
    a->sceneObject().AddComponent<AnimTestOther>();
    world.Run(5, kFrame);
    EXPECT_TRUE(TakeCalls().empty());

    a->Play("Jump");
    world.Run(40, kFrame);
    // Jump lasts 30 frames and its first step is frame 6. The middle is reached in the 15th step,
    // frame 20, and the end in the 30th, frame 35. The ten frames after that add nothing, as a
    // one-shot state does not pass its points again.
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:Count 7@6", "Hero:Say mid@20", "Hero:Mark@20", "Hero:Other Mark@20",
                                  "Hero:Scale 0.25@35"}));

    a->Play("Jump", 0, 0.5f); // entering at a time fires what is at that time
    // Starts at frame 46, after 5 + 40 frames. The event at 0 is behind the starting point and
    // stays silent.
    world.Run(40, kFrame);
    EXPECT_EQ(TakeCalls(),
              (Lines{"Hero:Say mid@46", "Hero:Mark@46", "Hero:Other Mark@46", "Hero:Scale 0.25@60"}));

    a->Play("Jump", 0, 1.0f);
    // The state is entered at exactly the time of an event, but with negative speed even that one
    // is not called.
    a->speed = -1; // backwards: none
    world.Run(40, kFrame);
    EXPECT_EQ(a->GetCurrentStateNormalizedTime(0), 0.0f);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(Anim, ALoopingStateFiresItsEventsEveryPass) {
    Animator* a = Make(R"({"layers": [{"name": "Base", "ikPass": false, "states": [
        {"name": "Loop", "length": 0.25, "loop": true,
         "events": [{"time": 0, "operation": "Count", "arg": 0},
                    {"time": 0.5, "operation": "Count", "arg": 5}]}]}]})");
    // The half of a pass lies at 7.5 frames and so falls in frame 8, then at 22.5 in frame 23.
    // Frames 15 and 30 end one pass and begin the next, which fires the event at time 0.
    world.Run(31, kFrame); // 15 frames a pass
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:Count 0@1", "Hero:Count 5@8", "Hero:Count 0@15", "Hero:Count 5@23",
                                  "Hero:Count 0@30"}));

    a->Play("Loop");
    // One second holds four passes of 0.25 s. The event at 0 comes at the entry and at the start
    // of each new pass, 1 + 4 = 5, and the one at the half comes 4 times. The world's frame stays
    // at 31.
    a->Step(1.0f); // four passes in one step
    Lines counts = TakeCalls();
    EXPECT_EQ(std::count(counts.begin(), counts.end(), "Hero:Count 0@31"), 5);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), "Hero:Count 5@31"), 4);
}

TEST_F(Anim, AnEventThatSwitchesTheAnimatorOffEndsTheStep) {
    struct Case {
        const char* name;
        std::function<void(AnimTestReceiver&)> onMark;
    };
    // Whatever an event does to its own animator, the step may not touch the old states
    // afterwards. That covers an object that is gone as well as a controller that is no longer the
    // same.
    const Case cases[] = {
        {"deactivates", [](AnimTestReceiver& r) { r.sceneObject().SetActive(false); }},
        {"disables", [](AnimTestReceiver& r) { r.GetComponent<Animator>()->SetEnabled(false); }},
        {"destroys", [](AnimTestReceiver& r) { SceneObject::Destroy(&r.sceneObject()); }},
        {"takes the controller away",
         [](AnimTestReceiver& r) { r.GetComponent<Animator>()->SetController({}); }},
        {"sets another controller",
         [](AnimTestReceiver& r) {
             // Assigned to the field directly, without SetController, so the running step has to
             // notice the change by itself. The new controller has neither events nor a look-at
             // pass, which keeps the frames after it silent.
             r.GetComponent<Animator>()->controller = AnimatorControllerRef::FromJson(
                 json::parse(R"({"layers": [{"name": "Base", "ikPass": false, "states": [{"name": "X"}]}]})"),
                 "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Calls().clear();
        // Two events at the same time, and a first layer that has the look-at pass by default. So
        // both a later event and an IK call would leave a note if the step went on.
        Make(R"({"layers": [{"name": "Base", "states": [{"name": "S", "events": [
            {"time": 0, "operation": "Mark"}, {"time": 0, "operation": "Say", "arg": "after"}]}]}]})");
        // Make has just replaced the receiver, so the hook must be set after it and for each case.
        receiver->onMark = c.onMark;
        w.Step(kFrame);
        EXPECT_EQ(TakeCalls(), (Lines{"Hero:Mark@1"})) << "no later event, no look-at pass";
        w.Run(2, kFrame);
        EXPECT_TRUE(TakeCalls().empty());
    }
}

TEST_F(Anim, AnEventWithoutAReceiverIsWarnedOnce) {
    Make(R"({"layers": [{"name": "Base", "states": [{"name": "Loop", "length": 0.1, "loop": true,
        "events": [{"time": 0.5, "operation": "Nobody"}]}], "ikPass": false}]})");
    ScopedLogCapture log;
    // The state passes its event ten times in these 60 frames, 6 frames to a pass, and logs one
    // warning.
    world.Run(60, kFrame);
    EXPECT_EQ(Texts(log.sink()),
              (Lines{std::string(kWarnPrefix) + "event 'Nobody' at 0.5 of state 'Loop' has no receiver"}));
}

TEST_F(Anim, TheLookAtPassCallsBehavioursPerLayerAndReadsBackWhatTheySet) {
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [{"name": "A", "events": [
                                          {"time": 0, "operation": "Mark"}]}]},
                                      {"name": "Face", "states": [{"name": "F"}]},
                                      {"name": "Upper", "ikPass": true, "states": [{"name": "U"}]}]})");
    // Sets the look-at for layer 0 and returns early for the others. The values are still there
    // after the call for layer 2, so a later layer does not wipe what an earlier one set.
    receiver->onIK = [&](AnimTestReceiver&, int layer) {
        if (layer != 0) return;
        a->SetLookAtWeight(0.8f, 0.21f, 0.79f, 0.0f, 0.4f);
        a->SetLookAtPosition({1, 2, 3});
    };
    world.Step(kFrame);
    // The middle layer says nothing about the pass and gets no call: it is on by default for the
    // first layer alone.
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:Mark@1", "Hero:IK 0@1", "Hero:IK 2@1"})) << "after the events";
    const LookAtWeight& w = a->lookAtWeight();
    EXPECT_FLOAT_EQ(w.weight, 0.8f);
    EXPECT_FLOAT_EQ(w.body, 0.21f);
    EXPECT_FLOAT_EQ(w.head, 0.79f);
    EXPECT_FLOAT_EQ(w.eyes, 0.0f);
    EXPECT_FLOAT_EQ(w.clamp, 0.4f);
    EXPECT_EQ(a->lookAtPosition(), glm::vec3(1, 2, 3));

    receiver->onIK = {}; // a pass that sets nothing applies no look-at
    a->sceneObject().AddComponent<AnimTestReceiver>()->SetEnabled(
        false); // nor is a disabled behaviour called
    // The weight falls back to 0 while the position keeps its last value. A behaviour that wants
    // to keep looking has to set the weight in every pass. Had the disabled receiver been called,
    // each IK line would appear twice.
    world.Step(kFrame);
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:IK 0@2", "Hero:IK 2@2"}));
    EXPECT_EQ(a->lookAtWeight().weight, 0.0f);
    EXPECT_EQ(a->lookAtPosition(), glm::vec3(1, 2, 3));

    // A second world with the pass turned off on its one layer; the list is emptied first so that
    // three silent frames can be told apart from earlier notes.
    World w2;
    Make(R"({"layers": [{"name": "Base", "ikPass": false, "states": [{"name": "A"}]}]})");
    TakeCalls();
    w2.Run(3, kFrame);
    EXPECT_TRUE(TakeCalls().empty()) << "no layer with the look-at pass";
}

TEST_F(Anim, StepsAfterUpdateAndBeforeLateUpdate) {
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "layers": [{"name": "Base", "ikPass": false,
                    "states": [{"name": "A", "loop": true}, {"name": "B", "length": 0.25, "loop": true}],
                    "transitions": [{"from": "A", "to": "B",
                                     "conditions": [{"parameter": "go", "mode": "trigger"}]}]}]})");
    auto* watcher = a->sceneObject().AddComponent<AnimTestWatcher>();
    world.Step(kFrame);
    // Update sees the time before the step and LateUpdate the time after it, one frame on. The
    // animation step thus runs between the two.
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:Update A 0@1", "Hero:LateUpdate A " + math::ToText(kFrame) + "@1"}));
    watcher->onUpdate = [&] { a->SetTrigger("go"); }; // set in Update, taken in the same frame
    world.Step(kFrame);
    // The trigger set in Update has taken effect by LateUpdate. B stands at 0 there, because the
    // step that enters a state adds no time to it.
    EXPECT_EQ(TakeCalls(), (Lines{"Hero:Update A " + math::ToText(kFrame) + "@2", "Hero:LateUpdate B 0@2"}));
}

TEST_F(Anim, SceneFilesHoldAnimatorsThatChecksCanRead) {
    const json objects = json::parse(R"([{"name": "Hero", "components": [
        {"type": "AnimTestReceiver"},
        {"type": "Animator", "fields": {"controller": "Walker", "speed": 2}}]}])");
    LoadContext context("scene.json");
    std::vector<std::unique_ptr<SceneObject>> built;
    std::string error;
    ASSERT_TRUE(SceneBuilder::BuildTrees(objects, context, built, error)) << error;
    // The built trees belong to the list until this call moves them into the active scene; the
    // search by name comes after it.
    world.AttachAll(std::move(built), *world.activeScene());
    Animator* a = SceneObject::Find("Hero")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->controller.name(), "Walker");
    EXPECT_EQ(a->speed, 2.0f);

    // Reads a field as text, the way a check refers to it. The object name in front can be left
    // out, and here there is just one animator to find.
    auto field = [](const char* reference) {
        std::string text, why;
        EXPECT_TRUE(ReadFieldText(reference, text, why)) << why;
        return text;
    };
    // The animator reports its default state before the first frame has run.
    EXPECT_EQ(field("Hero:Animator.currentState"), "Idle");
    EXPECT_EQ(field("Animator.controller"), "Walker");
    EXPECT_EQ(field("Animator.speed"), "2");
    EXPECT_EQ(field("Animator.inTransition"), "false");

    // Idle to Walk blends over a quarter of Idle's 2 s, at speed 2 in 15 frames; Walk runs at
    // its own speed 2 too.
    a->SetBool("isWalking", true);
    world.Step(kFrame);
    EXPECT_EQ(field("Animator.inTransition"), "true");
    EXPECT_EQ(field("Animator.nextState"), "Walk");
    // Walk runs for 15 frames, 0.25 s, at the animator's speed 2 times its own speed 2, which
    // makes one full pass of 1.
    world.Run(15, kFrame);
    EXPECT_EQ(field("Animator.currentState"), "Walk");
    EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), 1.0f, 1e-4);

    // The jump from any state fires its events in time order, then lands back in Idle at 0.25.
    TakeCalls();
    a->speed = 1;
    a->SetTrigger("Jump");
    // Idle counts as reached when the blend back is over. It came in at its offset of 0.25 and ran
    // for 0.25 s of its 2 s meanwhile, which gives 0.375.
    EXPECT_EQ(FramesUntil([&] { return a->IsInState(0, "Idle"); }), 43);
    EXPECT_NEAR(a->GetCurrentStateNormalizedTime(0), 0.25f + 0.25f / 2, 1e-4);
    Lines events;
    // Walker has the look-at pass, whose notes would fill the list in every frame, so they are
    // left out. Sixteen frames ran before the trigger, and the numbers below count on from there.
    for (const std::string& call : TakeCalls())
        if (call.find(":IK ") == std::string::npos) events.push_back(call);
    EXPECT_EQ(events, (Lines{"Hero:Count 3@23", "Hero:Scale 0.25@32", "Hero:Mark@32", "Hero:Say soft@41"}));
}

TEST_F(Anim, ABadControllerFailsTheSceneLoadWithOneMessage) {
    const json objects = json::parse(R"([{"name": "Hero", "components": [
        {"type": "Animator", "fields": {"controller": "BadTransition"}}]}])");
    LoadContext context("scene.json");
    std::vector<std::unique_ptr<SceneObject>> built;
    std::string error;
    // The loader's message is passed on in full, with the scene file, object, component and field
    // put in front, so one line leads to both files.
    EXPECT_FALSE(SceneBuilder::BuildTrees(objects, context, built, error));
    EXPECT_EQ(error, "scene.json: object 'Hero', component 'Animator', field 'controller': " +
                         std::string(STORYBOOK_TEST_DATA) +
                         "/animators/BadTransition.json: layer 'Base', transition 0 (Idle -> Flying): to: no "
                         "state 'Flying' in this layer");
    // A failed build hands out no objects, not even the ones it had begun.
    EXPECT_TRUE(built.empty());
}

} // namespace
} // namespace engine::test
