// Behaviour hooks over an object's life, the order of a frame, fixed steps and destruction.

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "tests/TestFrame.h"
#include "tests/engine/core/TestProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// The trace is a static list shared by the whole test program, so it is emptied before each test.
// The world member is built before SetUp runs, and SceneObject::Create, which takes no world
// argument, makes objects that this world steps. Tests that build a second World step their
// objects through that one instead.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { Trace().clear(); }
    World world;
};

using CoreLifecycle = CoreTest;
using CoreFrame = CoreTest;
using CoreDestroy = CoreTest;

// Awake and OnEnable run inside AddComponent, before any frame, while Start waits for the next
// Step. A fixed step is 0.02 s long: one frame builds up 0.0167 s, too little, and two build up
// 0.0333 s, enough for one step, which runs ahead of Update.
TEST_F(CoreLifecycle, HooksFromCreationThroughTheFirstFrames) {
    MakeProbe("A");
    EXPECT_EQ(TakeTrace(), (Lines{"A:Awake", "A:OnEnable"}));
    world.Step(kFrame); // no fixed step fits in the first 1/60 s
    EXPECT_EQ(TakeTrace(), (Lines{"A:Start", "A:Update", "A:LateUpdate"}));
    world.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"A:FixedUpdate", "A:Update", "A:LateUpdate"}));
}

TEST_F(CoreLifecycle, AwakeWaitsForTheFirstActivation) {
    struct Case {
        const char* name;
        bool underParent; // made inactive through its parent rather than itself
    };
    for (const Case c : {Case{"inactive itself", false}, Case{"inactive parent", true}}) {
        SCOPED_TRACE(c.name);
        // A fresh world restarts the clock for each case, and the hooks expected below depend on
        // which frames a fixed step falls in.
        World w;
        Trace().clear();
        SceneObject* parent = SceneObject::Create("Parent");
        SceneObject* object = SceneObject::Create("A", parent);
        SceneObject* switched = c.underParent ? parent : object;
        switched->SetActive(false);
        // The probe must be added after the switch-off, because on an active object Awake and
        // OnEnable would run inside this call.
        object->AddComponent<TestProbe>();
        w.Run(2, kFrame);
        EXPECT_TRUE(Trace().empty()) << "an inactive object neither wakes nor starts";
        EXPECT_FALSE(object->activeInHierarchy());

        switched->SetActive(true);
        EXPECT_EQ(TakeTrace(), (Lines{"A:Awake", "A:OnEnable"}));
        // This is the world's third frame. The clock goes from 0.0333 s to 0.05 s, past 0.04 s, so
        // a fixed step falls due, but it runs before Start and the probe gets no FixedUpdate.
        w.Step(kFrame);
        EXPECT_EQ(TakeTrace(), (Lines{"A:Start", "A:Update", "A:LateUpdate"}));
        // Both hooks run inside SetActive itself, so the pair shows in the trace without a frame
        // between them.
        switched->SetActive(false);
        switched->SetActive(true);
        EXPECT_EQ(TakeTrace(), (Lines{"A:OnDisable", "A:OnEnable"})) << "Awake runs once";
    }
}

// The probe is enabled when it is made, so Awake and OnEnable are already recorded and
// SetEnabled(false) adds OnDisable at once. Start stays owed over the two disabled frames and is
// paid in the first frame after enabling.
TEST_F(CoreLifecycle, ADisabledBehaviourWakesButStartsOnlyWhenEnabled) {
    TestProbe* probe = MakeProbe("A");
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->isActiveAndEnabled());
    world.Run(2, kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"A:Awake", "A:OnEnable", "A:OnDisable"}));
    probe->SetEnabled(true);
    EXPECT_EQ(TakeTrace(), (Lines{"A:OnEnable"}));
    world.Step(kFrame);
    // This frame's fixed step comes before Start, so the new starter misses it.
    EXPECT_EQ(TakeTrace(), (Lines{"A:Start", "A:Update", "A:LateUpdate"}));
}

TEST_F(CoreLifecycle, DeactivationReachesTheWholeSubtreeButNotInactiveChildren) {
    TestProbe* top = MakeProbe("P");
    TestProbe* c = MakeProbe("C", &top->sceneObject());
    MakeProbe("G", &c->sceneObject());
    // S is switched off by its own flag before it gets its probe, so that probe has no Awake yet.
    // Any line from S in the traces below would mean that switching the parent had overridden the
    // child's own flag.
    SceneObject* sleeper = SceneObject::Create("S", &top->sceneObject());
    sleeper->SetActive(false);
    sleeper->AddComponent<TestProbe>();
    TakeTrace();

    // The change runs down the tree from parent to child, in the same order for disabling and
    // enabling.
    top->sceneObject().SetActive(false);
    EXPECT_EQ(TakeTrace(), (Lines{"P:OnDisable", "C:OnDisable", "G:OnDisable"}));
    EXPECT_FALSE(sleeper->activeInHierarchy());
    top->sceneObject().SetActive(true);
    EXPECT_EQ(TakeTrace(), (Lines{"P:OnEnable", "C:OnEnable", "G:OnEnable"}));
    EXPECT_FALSE(sleeper->activeInHierarchy());
    // The first child of C is G, two levels below the object that was switched.
    EXPECT_TRUE(c->sceneObject().child(0)->activeInHierarchy());
}

// The order follows when each component was added, not the names or the objects: A2 sits on the
// same object as A but runs after C.
TEST_F(CoreFrame, UpdateRunsInCreationOrder) {
    MakeProbe("B");
    TestProbe* a = MakeProbe("A");
    MakeProbe("C");
    // The label is set after AddComponent returns, so this probe's Awake and OnEnable are still
    // recorded under the object's name, A. The TakeTrace after the first frame throws those lines
    // away.
    a->sceneObject().AddComponent<TestProbe>()->label = "A2";
    SceneObject* late = nullptr;
    a->onUpdate = [&](TestProbe& self) {
        self.onUpdate = nullptr;
        late = SceneObject::Create("D");
        late->AddComponent<TestProbe>();
    };
    world.Step(kFrame);
    TakeTrace();
    ASSERT_NE(late, nullptr);
    world.Step(kFrame);
    Lines updates;
    // The colon in the suffix matters: "B:FixedUpdate" and "B:LateUpdate" also end in "Update",
    // but not in ":Update".
    for (auto& line : TakeTrace())
        if (line.ends_with(":Update") || line.ends_with(":Start")) updates.push_back(line);
    // A2 was added after C was made; D was made during A's Update: it starts a frame later,
    // before its first Update, which comes last.
    EXPECT_EQ(updates, (Lines{"D:Start", "B:Update", "A:Update", "C:Update", "A2:Update", "D:Update"}));
}

// The count comes from the total time, including the frame that starts the counter. At 60 fps, 61
// frames make 1.0167 s, or 50 whole steps, none of them in the first frame. At 20 fps, 21 frames
// make 1.05 s, or 52 steps, of which the first frame took 2, leaving 50. That extra frame also
// keeps the totals away from an exact multiple of 0.02 s, where float rounding could tip a step
// either way.
TEST_F(CoreFrame, FixedStepsFollowScaledTime) {
    struct Case {
        const char* name;
        float frameTime, timeScale;
        int frames, fixedSteps;
    };
    const Case cases[] = {
        {"one second at 60 fps", 1.0f / 60.0f, 1, 60, 50},
        {"one second at 30 fps", 1.0f / 30.0f, 1, 30, 50},
        {"one second at 20 fps", 0.05f, 1, 20, 50},
        {"two seconds at 60 fps", 1.0f / 60.0f, 1, 120, 100},
        {"half time scale", 1.0f / 60.0f, 0.5f, 60, 25},
        {"paused", 1.0f / 60.0f, 0, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Time::SetTimeScale(c.timeScale);
        int steps = 0;
        float seenDelta = 0;
        // The two pointers have no initial value and must be set before the first Step, since
        // FixedUpdate writes through them.
        struct Counter : Behaviour {
            int* steps;
            float* delta;
            void FixedUpdate() override {
                ++*steps;
                *delta = Time::deltaTime();
            }
        };
        auto* counter = SceneObject::Create("Counter")->AddComponent<Counter>();
        counter->steps = &steps;
        counter->delta = &seenDelta;
        w.Step(c.frameTime); // starts the counter
        // Fixed steps from the starting frame do not count towards the expected number.
        steps = 0;
        w.Run(c.frames, c.frameTime);
        EXPECT_EQ(steps, c.fixedSteps);
        // In the paused case FixedUpdate does not run, so seenDelta keeps its initial 0 and there
        // is nothing to compare.
        if (steps > 0) {
            EXPECT_FLOAT_EQ(seenDelta, 0.02f);
        }
    }
}

// Destroy only marks the object. T and its child still get their Update and LateUpdate in that
// frame, although K asked for the destruction before they ran. The teardown then follows
// LateUpdate, with T finishing both OnDisable and OnDestroy before TC begins.
TEST_F(CoreDestroy, DeferredToTheEndOfTheFrame) {
    TestProbe* killer = MakeProbe("K");
    TestProbe* target = MakeProbe("T");
    MakeProbe("TC", &target->sceneObject());
    Ref<SceneObject> object(&target->sceneObject());
    Ref<TestProbe> component(target);
    Ref<Behaviour> asBase = component;
    Ref<SceneObject> child(target->sceneObject().child(0));
    // This frame gets the Start hooks out of the way, so the traced frame is the second one, which
    // holds exactly one fixed step.
    world.Step(kFrame);
    killer->onUpdate = [&](TestProbe& self) {
        self.onUpdate = nullptr;
        SceneObject::Destroy(object.get());
        EXPECT_TRUE(object) << "still there for the rest of the frame";
        EXPECT_TRUE(object->destroyRequested());
        EXPECT_EQ(SceneObject::Find("T"), nullptr) << "but no longer found";
    };
    TakeTrace();
    world.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"K:FixedUpdate", "T:FixedUpdate", "TC:FixedUpdate", "K:Update", "T:Update",
                                  "TC:Update", "K:LateUpdate", "T:LateUpdate", "TC:LateUpdate", "T:OnDisable",
                                  "T:OnDestroy", "TC:OnDisable", "TC:OnDestroy"}));
    // Every kind of reference must turn false: to the object, to its component, to the same
    // component seen as its base, and to a child that was not itself named in the Destroy call.
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_FALSE(asBase);
    EXPECT_FALSE(child);
    // K is the one root left.
    EXPECT_EQ(world.activeScene()->rootCount(), 1u);
    world.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"K:FixedUpdate", "K:Update", "K:LateUpdate"}));
}

TEST_F(CoreDestroy, AComponentAloneLeavesItsObject) {
    TestProbe* first = MakeProbe("A");
    SceneObject& object = first->sceneObject();
    auto* second = object.AddComponent<TestProbe>();
    second->label = "A2";
    world.Step(kFrame);
    TakeTrace();
    Ref<TestProbe> ref(first);
    // This call comes between frames, so the component still gets a whole frame of hooks before it
    // goes at that frame's end. After that the pointer first is dead, and the test goes on with
    // ref and the surviving object.
    SceneObject::Destroy(first);
    EXPECT_EQ(object.GetComponent<TestProbe>(), second) << "a destroyed component is not found any more";
    world.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.components().size(), 1u);
    EXPECT_EQ(TakeTrace(), (Lines{"A:FixedUpdate", "A2:FixedUpdate", "A:Update", "A2:Update", "A:LateUpdate",
                                  "A2:LateUpdate", "A:OnDisable", "A:OnDestroy"}));
}

TEST_F(CoreDestroy, WithADelayOfScaledTime) {
    struct Case {
        float delay, timeScale;
        int frames; // the frame at whose end the object goes
    };
    // The delay runs on scaled time: 0.5 s at 1/60 s a frame is 30 frames, and at half scale each
    // frame counts 1/120 s, which makes 60. A delay of one frame time ends with the first frame.
    for (const Case c : {Case{0.5f, 1, 30}, Case{0.25f, 1, 15}, Case{0.5f, 0.5f, 60}, Case{kFrame, 1, 1}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " at time scale " + std::to_string(c.timeScale));
        World w;
        Time::SetTimeScale(c.timeScale);
        // Two frames pass first to show that the delay counts from the Destroy call. Counted from
        // the world's start, 0.5 s would be over two frames early.
        w.Run(2, kFrame);
        Ref<SceneObject> object(SceneObject::Create("Doomed"));
        SceneObject::Destroy(object.get(), c.delay);
        w.Run(c.frames - 1, kFrame);
        EXPECT_TRUE(object);
        // Unlike a Destroy without a delay, the request does not show on the object while the
        // delay is running.
        EXPECT_FALSE(object->destroyRequested());
        w.Step(kFrame);
        EXPECT_FALSE(object);
    }
}

// Hook tables: a type is dispatched only the hooks it overrides, also through a base.
struct TestOnlyLate : Behaviour {
    void LateUpdate() override { Trace().push_back("late"); }
};
struct TestUpdateBase : Behaviour {
    void Update() override { Trace().push_back("base update"); }
};
// Overrides FixedUpdate itself and takes Update from its base, so its mask needs both bits.
struct TestDerived : TestUpdateBase {
    void FixedUpdate() override { Trace().push_back("fixed"); }
};
// The empty body declares no fields. The registered type is what the test looks up through TypeOf,
// both to read its hook mask and to add the component without naming its class as a template
// argument.
REGISTER_TYPE(TestDerived) {}

TEST(CoreHooks, DetectedOnlyWhenOverridden) {
    EXPECT_EQ(HookMaskOf<Behaviour>(), 0u);
    EXPECT_EQ(HookMaskOf<TestOnlyLate>(), std::uint32_t{kHookLateUpdate});
    EXPECT_EQ(HookMaskOf<TestUpdateBase>(), std::uint32_t{kHookUpdate});
    EXPECT_EQ(HookMaskOf<TestDerived>(), std::uint32_t{kHookUpdate | kHookFixedUpdate});
    EXPECT_EQ(TypeOf<TestDerived>().hookMask, HookMaskOf<TestDerived>());
    // TestProbe overrides eight hooks, but the mask has bits for just the three per-frame ones.
    // Awake, OnEnable, Start, OnDisable and OnDestroy do not show in it.
    EXPECT_EQ(HookMaskOf<TestProbe>(), std::uint32_t{kHookUpdate | kHookLateUpdate | kHookFixedUpdate});

    World world;
    Trace().clear();
    SceneObject* object = SceneObject::Create("O");
    object->AddComponent<TestOnlyLate>();
    object->AddComponent(TypeOf<TestDerived>());
    world.Run(2, kFrame);
    // The first frame has no fixed step, so "fixed" appears once, at the head of the second frame.
    EXPECT_EQ(Trace(), (Lines{"base update", "late", "fixed", "base update", "late"}));
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// Records, in its Awake, which other objects of the joining trees it can find.
class Finder final : public Behaviour {
public:
    // Must be filled before the object joins a world, because Awake reads it once at that moment.
    std::vector<std::string> looksFor;
    std::vector<std::string> found;
    void Awake() override {
        for (const std::string& name : looksFor)
            if (SceneObject::Find(name)) found.push_back(name);
    }
};

TEST(CoreLifecycleJoin, AnAwakeFindsTheRootsThatJoinWithIt) {
    World world;
    // These roots are built outside any scene, so adding a Finder does not wake it yet and there
    // is still time to fill looksFor.
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::make_unique<SceneObject>("First"));
    roots.push_back(std::make_unique<SceneObject>("Later"));
    roots.push_back(std::make_unique<SceneObject>("Hidden"));
    roots[2]->SetActive(false);
    auto* first = roots[0]->AddComponent<Finder>();
    auto* later = roots[1]->AddComponent<Finder>();
    first->looksFor = later->looksFor = {"First", "Later", "Hidden"};
    // Ownership moves to the world, but the objects stay where they are, so the raw pointers first
    // and later remain valid. All the roots must be in place before the first Awake runs, or First
    // could not find Later. Hidden is missing from both lists because Find passes over inactive
    // objects.
    world.AttachAll(std::move(roots), *world.activeScene());
    EXPECT_EQ(first->found, (std::vector<std::string>{"First", "Later"})) << "a later root is active already";
    EXPECT_EQ(later->found, (std::vector<std::string>{"First", "Later"}));
    EXPECT_TRUE(SceneObject::Find("Later")->activeInHierarchy());
}

} // namespace
} // namespace engine::test
