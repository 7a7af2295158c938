// Timed sequences: when each wait ends, how sequences nest and wait on each other, and when they
// stop.

#include "engine/core/Sequence.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/TestFrame.h"
#include "tests/engine/core/TestProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// The pool behind sequence states, at sizes no state has, so each list starts empty here.
TEST(SequenceSlotPool, FreedSlotsAreReusedLastFirstAndOnlyWithinTheirSize) {
    // With a 16-byte max_align_t, 3000 bytes take 187.5 units, rounded up to 188, which gives
    // 3008.
    constexpr std::size_t kSize = 3000, kSlot = 3008; // rounded up to max_align_t
    auto* a = static_cast<std::byte*>(SlotPool::Allocate(kSize));
    auto* b = static_cast<std::byte*>(SlotPool::Allocate(kSize));
    auto* c = static_cast<std::byte*>(SlotPool::Allocate(kSize));
    EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(kSlot)) << "side by side in one block";
    EXPECT_EQ(c - b, static_cast<std::ptrdiff_t>(kSlot));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);

    SlotPool::Free(b, kSize);
    EXPECT_EQ(SlotPool::Allocate(kSize), b);
    // Freeing a and then c leaves c on top of the list, so c comes back first. The request for
    // 2993 bytes also rounds up to 3008 and therefore draws from the same list.
    SlotPool::Free(a, kSize);
    SlotPool::Free(c, kSize);
    EXPECT_EQ(SlotPool::Allocate(kSize - 7), c) << "a size rounding to the same slot shares the list";
    EXPECT_EQ(SlotPool::Allocate(kSize), a);
    SlotPool::Free(a, kSize);
    // Slot a is free at this point, so a list shared between sizes could have handed it out here.
    // The next line shows that it was still waiting for its own size.
    EXPECT_NE(SlotPool::Allocate(5000), a) << "another size has its own list";
    EXPECT_EQ(SlotPool::Allocate(kSize), a);

    // Past one block's worth every slot is still its own, and all of it can be written.
    std::vector<std::byte*> many;
    // At 3008 bytes each, these slots take about 15 MB. Filling each one over its full requested
    // size touches all the memory the pool has promised.
    for (int i = 0; i < 5000; ++i) {
        many.push_back(static_cast<std::byte*>(SlotPool::Allocate(kSize)));
        std::memset(many.back(), i & 0xff, kSize);
    }
    // Once the addresses are sorted, comparing neighbours is enough to find both duplicates and
    // overlaps.
    std::sort(many.begin(), many.end());
    EXPECT_EQ(std::adjacent_find(many.begin(), many.end()), many.end());
    for (std::size_t i = 1; i < many.size(); ++i)
        ASSERT_GE(many[i] - many[i - 1], static_cast<std::ptrdiff_t>(kSlot)) << "slots overlap";
    for (std::byte* p : many)
        SlotPool::Free(p, kSize);
    // All three are in use again here: b since its first reuse, c through the smaller request and
    // a through the last one. Each is therefore freed exactly once.
    for (std::byte* p : {a, b, c})
        SlotPool::Free(p, kSize);
}

// Overrides no hooks. It exists to own sequences, whose lifetime depends on its object's state.
class TestOwner : public Behaviour {};

// Counts live instances, so a test sees when a sequence's locals are destroyed.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    ~Alive() { --count; }
    // A copy would not be counted when made but would be counted when destroyed, so copying is
    // ruled out.
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;
};

std::string At(const std::string& what) {
    return what + "@" + std::to_string(Time::frameCount());
}
// Builds an expected entry for a known frame, where the overload above stamps the current one.
std::string At(const std::string& what, std::uint64_t frame) {
    return what + "@" + std::to_string(frame);
}

// Writes the frame in which the wait ended. The pointer has to stay valid until then, as the
// sequence outlives the call that creates it.
Sequence WaitFor(float seconds, bool realtime, std::uint64_t* resumedAt) {
    if (realtime)
        co_await WaitRealtime(seconds);
    else
        co_await Wait(seconds);
    *resumedAt = Time::frameCount();
}

// The name is taken by value so that the suspended sequence holds its own copy; a reference to the
// caller's temporary would dangle after the first wait. With frames at 0 there is no wait, and
// both lines are logged in the same frame.
Sequence Frames(int frames, std::string name, std::vector<std::string>* log) {
    Alive alive;
    log->push_back(At(name + ":begin"));
    for (int i = 0; i < frames; ++i)
        co_await NextFrame();
    log->push_back(At(name + ":end"));
}

// Awaits the child directly, without starting it on an owner, so there is no separate handle and
// the child lives and dies with this sequence.
Sequence Parent(int childFrames, std::vector<std::string>* log) {
    Alive alive;
    log->push_back(At("parent:begin"));
    co_await Frames(childFrames, "child", log);
    log->push_back(At("parent:after"));
}

// Waits for a sequence that was started on its own, unlike Parent, whose child belongs to it.
Sequence AwaitHandle(SequenceHandle other, std::vector<std::string>* log) {
    co_await other;
    log->push_back(At("waiter"));
}

Sequence Until(bool untilTrue, std::function<bool()> predicate, std::uint64_t* resumedAt) {
    if (untilTrue)
        co_await WaitUntil(std::move(predicate));
    else
        co_await WaitWhile(std::move(predicate));
    *resumedAt = Time::frameCount();
}

class SequenceTest : public ::testing::Test {
protected:
    // The count and the trace are static and would otherwise carry over from the previous test.
    void SetUp() override {
        Alive::count = 0;
        Trace().clear();
    }
    // The world must be declared before owner, because members are initialised in this order and
    // creating the owner's object needs a world.
    World world;
    TestOwner* owner = SceneObject::Create("Owner")->AddComponent<TestOwner>();
    std::vector<std::string> log;
};

using SequenceTiming = SequenceTest;
using SequenceStop = SequenceTest;

TEST_F(SequenceTiming, WaitEndsOnTheFirstFrameThatReachesItsDuration) {
    struct Case {
        const char* name;
        float fps, timeScale, seconds;
        bool realtime;
        int frames; // after the start frame; -1: never
    };
    // The expected frames are the duration divided by the time each frame adds, rounded up, and at
    // least 1. For example, 0.51 s at 60 fps is 30.6 frames, so 31, and at double time scale each
    // frame adds 1/30 s, so 0.5 s takes 15. A realtime wait adds 1/60 s a frame whatever the
    // scale.
    const Case cases[] = {
        {"half a second at 60 fps", 60, 1, 0.5f, false, 30},
        {"zero ends next frame", 60, 1, 0.0f, false, 1},
        {"one frame time", 60, 1, kFrame, false, 1},
        {"rounds up to whole frames", 60, 1, 0.51f, false, 31},
        {"a tenth at 50 fps", 50, 1, 0.1f, false, 5},
        {"one second at 30 fps", 30, 1, 1.0f, false, 30},
        {"half time scale takes twice the frames", 60, 0.5f, 0.5f, false, 60},
        {"double time scale takes half", 60, 2, 0.5f, false, 15},
        {"realtime ignores the time scale", 60, 0.5f, 0.5f, true, 30},
        {"realtime runs while paused", 60, 0, 0.5f, true, 30},
        {"scaled wait never ends while paused", 60, 0, 0.5f, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto* b = SceneObject::Create("Owner")->AddComponent<TestOwner>();
        Time::SetTimeScale(c.timeScale);
        const float dt = 1.0f / c.fps;
        // The wait starts at frame 3 instead of 0, so a wait measured from the world's start would
        // give a wrong count.
        w.Run(3, dt);
        const std::uint64_t start = Time::frameCount();
        std::uint64_t resumed = 0;
        SequenceHandle h = b->StartSequence(WaitFor(c.seconds, c.realtime, &resumed));
        ASSERT_TRUE(h.running());
        // The longest wait that ends takes 60 frames. The limit of 200 is there to stop the loop
        // for the wait that does not end.
        for (int i = 0; i < 200 && h.running(); ++i)
            w.Step(dt);
        if (c.frames < 0) {
            EXPECT_TRUE(h.running());
        } else {
            EXPECT_TRUE(h.done());
            EXPECT_EQ(static_cast<int>(resumed - start), c.frames);
        }
    }
}

TEST_F(SequenceTiming, FrameOrderOfTheAwaitables) {
    // The lambda captures nothing and takes its list as a parameter, because parameters are copied
    // into the coroutine's state while captures stay in the lambda object.
    auto flow = [](std::vector<std::string>* out) -> Sequence {
        out->push_back("seq:begin");
        co_await EndOfFrame();
        out->push_back("seq:eof");
        co_await NextFrame();
        out->push_back("seq:next");
        co_await EndOfFrame();
        out->push_back("seq:eof");
        co_await Wait(0);
        out->push_back("seq:wait0");
    };
    TestProbe* probe = MakeProbe("P");
    // The sequence writes into the probe trace, so one list shows the whole frame.
    probe->onStart = [&](TestProbe& p) { p.StartSequence(flow(&Trace())); };
    TakeTrace();

    // A sequence started in Start runs at once up to its first wait. EndOfFrame resumes after
    // LateUpdate of the same frame, while NextFrame and Wait resume between Update and LateUpdate
    // of a later one. That is why "seq:next" and the second "seq:eof" share a frame, with
    // LateUpdate between them.
    const std::vector<std::vector<std::string>> frames = {
        {"P:Start", "seq:begin", "P:Update", "P:LateUpdate", "seq:eof"},
        {"P:FixedUpdate", "P:Update", "seq:next", "P:LateUpdate", "seq:eof"},
        {"P:FixedUpdate", "P:Update", "seq:wait0", "P:LateUpdate"},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        world.Step(kFrame);
        EXPECT_EQ(TakeTrace(), frames[i]);
    }
}

TEST_F(SequenceTiming, StartedInsideUpdateRunsAtOnceAndWaitsFromThatFrame) {
    std::uint64_t resumed = 0;
    TestProbe* probe = MakeProbe("P");
    world.Step(kFrame);
    probe->onUpdate = [&](TestProbe& p) {
        p.onUpdate = nullptr;
        // This lambda is a temporary that is gone when the sequence resumes, so the target address
        // goes in as a parameter and not as a capture.
        p.StartSequence([](std::uint64_t* at) -> Sequence {
            Trace().push_back("seq:begin");
            co_await Wait(0);
            *at = Time::frameCount();
        }(&resumed));
    };
    TakeTrace();
    world.Step(kFrame);
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{"P:FixedUpdate", "P:Update", "seq:begin", "P:LateUpdate"}));
    EXPECT_EQ(resumed, 0u) << "the frame's own resume pass must not end a wait begun in it";
    world.Step(kFrame);
    // The wait began in frame 2, after Update but ahead of that frame's resume pass, and ends in
    // frame 3.
    EXPECT_EQ(resumed, 3u);
}

TEST_F(SequenceTiming, PredicatesAreTestedOncePerFrameFromTheNextFrame) {
    struct Case {
        const char* name;
        bool untilTrue;
        int trueFromCall; // the predicate call (1-based) from which WaitUntil's condition holds
        int frames;
    };
    const Case cases[] = {
        {"until, holds at once", true, 1, 1},
        {"until, holds on the third test", true, 3, 3},
        {"while, released at once", false, 1, 1},
        {"while, released on the fourth test", false, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's world, so the frame count keeps growing and each case
        // measures from its own start.
        world.Step(kFrame);
        const std::uint64_t start = Time::frameCount();
        std::vector<std::uint64_t> calls;
        std::uint64_t resumed = 0;
        auto predicate = [&calls, &c] {
            calls.push_back(Time::frameCount());
            bool holds = static_cast<int>(calls.size()) >= c.trueFromCall;
            // WaitWhile needs the opposite answer. With trueFromCall at 4 the predicate returns
            // true three times and false on the fourth call, which ends the wait in the fourth
            // frame.
            return c.untilTrue ? holds : !holds;
        };
        SequenceHandle h = owner->StartSequence(Until(c.untilTrue, predicate, &resumed));
        EXPECT_TRUE(calls.empty()) << "not tested in the frame it starts";
        for (int i = 0; i < 10 && h.running(); ++i)
            world.Step(kFrame);
        ASSERT_TRUE(h.done());
        EXPECT_EQ(static_cast<int>(resumed - start), c.frames);
        // The test that releases the wait is also the last one, so there are as many calls as
        // frames waited, and the loop below shows that no frame was skipped or tested twice.
        ASSERT_EQ(static_cast<int>(calls.size()), c.frames);
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i], start + 1 + i);
    }
}

TEST_F(SequenceTiming, AwaitingAChildSequenceResumesWhenItEnds) {
    // With 0 frames, parent and child both run to their end inside StartSequence. With 2, the
    // child ends at s + 2 and the parent goes on in that same frame, without losing another one.
    for (int childFrames : {0, 2}) {
        SCOPED_TRACE("child waits " + std::to_string(childFrames) + " frames");
        log.clear();
        world.Step(kFrame);
        const std::uint64_t s = Time::frameCount();
        SequenceHandle h = owner->StartSequence(Parent(childFrames, &log));
        world.Run(4, kFrame);
        const std::uint64_t end = s + static_cast<std::uint64_t>(childFrames);
        EXPECT_EQ(log, (std::vector<std::string>{At("parent:begin", s), At("child:begin", s),
                                                 At("child:end", end), At("parent:after", end)}));
        EXPECT_TRUE(h.done());
        EXPECT_EQ(Alive::count, 0);
    }
}

TEST_F(SequenceTiming, AwaitingAHandleResumesWhenTheOtherEnds) {
    world.Step(kFrame);
    const std::uint64_t s = Time::frameCount();

    // Ends normally: the waiter goes on in the same frame.
    SequenceHandle other = owner->StartSequence(Frames(3, "other", &log));
    owner->StartSequence(AwaitHandle(other, &log));
    world.Run(4, kFrame);
    EXPECT_EQ(log,
              (std::vector<std::string>{At("other:begin", s), At("other:end", s + 3), At("waiter", s + 3)}));

    // Already ended: the waiter does not wait at all.
    log.clear();
    // The handle still reports the end of a sequence that finished earlier, so this waiter runs to
    // its own end inside StartSequence.
    SequenceHandle waiter = owner->StartSequence(AwaitHandle(other, &log));
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(log, (std::vector<std::string>{At("waiter")}));

    // Stopped: the waiter goes on in the next frame.
    log.clear();
    other = owner->StartSequence(Frames(100, "other", &log));
    owner->StartSequence(AwaitHandle(other, &log));
    world.Step(kFrame);
    // The stop happens between frames, and the waiter is not resumed inside this call but in the
    // following frame. "other:end" is missing from the log because a stopped sequence does not run
    // the rest of its body.
    owner->StopSequence(other);
    const std::uint64_t stoppedAfter = Time::frameCount();
    world.Run(2, kFrame);
    EXPECT_EQ(
        log, (std::vector<std::string>{At("other:begin", stoppedAfter - 1), At("waiter", stoppedAfter + 1)}));
}

// Stopping destroys the sequence's state inside the call, which the drop from 2 to 1 shows before
// any frame runs. Holding a handle and the sequence still running are separate things: the handle
// converts to true while done() is true as well.
TEST_F(SequenceStop, StopDestroysLocalsAndKeepsTheHandle) {
    SequenceHandle a = owner->StartSequence(Frames(100, "a", &log));
    SequenceHandle b = owner->StartSequence(Frames(100, "b", &log));
    EXPECT_EQ(Alive::count, 2);
    owner->StopSequence(a);
    EXPECT_EQ(Alive::count, 1);
    EXPECT_TRUE(a) << "a stopped handle is still held";
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(b.running());

    owner->StopSequence(a); // again: nothing happens
    world.Run(3, kFrame);
    EXPECT_TRUE(b.running());
    EXPECT_EQ(Alive::count, 1);
    EXPECT_EQ(log, (std::vector<std::string>{At("a:begin", 0), At("b:begin", 0)}));
}

// The second sequence starts only after the first has ended, so a stale handle that still reached
// a live sequence would show here as other being stopped. It begins in frame 1 and waits 5 frames,
// hence the end at frame 6.
TEST_F(SequenceStop, StoppingAnEndedSequenceDoesNothing) {
    SequenceHandle ended = owner->StartSequence(Frames(1, "ended", &log));
    world.Step(kFrame);
    ASSERT_TRUE(ended.done());
    SequenceHandle other = owner->StartSequence(Frames(5, "other", &log));
    owner->StopSequence(ended);
    // An empty handle is accepted and ignored.
    owner->StopSequence(SequenceHandle{});
    EXPECT_TRUE(other.running());
    world.Run(5, kFrame);
    EXPECT_TRUE(other.done());
    EXPECT_EQ(log.back(), At("other:end", 6));
}

// Two locals are alive, one in the parent and one in the child it awaits. Both must go in the one
// call, and the scheduler must be left with no live sequence.
TEST_F(SequenceStop, StoppingAParentStopsItsInlineChild) {
    SequenceHandle parent = owner->StartSequence(Parent(100, &log));
    EXPECT_EQ(Alive::count, 2);
    world.Step(kFrame);
    owner->StopSequence(parent);
    EXPECT_EQ(Alive::count, 0);
    world.Run(3, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{At("parent:begin", 0), At("child:begin", 0)}));
    EXPECT_EQ(world.scheduler().liveCount(), 0u);
}

TEST_F(SequenceStop, OwnerStateDecidesWhetherASequenceGoesOn) {
    struct Case {
        const char* name;
        std::function<void(TestOwner&)> act;
        bool stopsAtOnce;  // locals gone before the next frame
        bool stopsByFrame; // locals gone after the next frame
    };
    // Deactivating stops the sequence inside the call, whether it is done on the object or its
    // parent. Destroying is put off to the end of the frame, so the locals survive the call but
    // not the next frame. Disabling just the behaviour does not stop its sequences.
    const Case cases[] = {
        {"object deactivated", [](TestOwner& b) { b.sceneObject().SetActive(false); }, true, true},
        {"parent deactivated", [](TestOwner& b) { b.sceneObject().parent()->SetActive(false); }, true, true},
        {"object destroyed", [](TestOwner& b) { SceneObject::Destroy(&b.sceneObject()); }, false, true},
        {"parent destroyed", [](TestOwner& b) { SceneObject::Destroy(b.sceneObject().parent()); }, false,
         true},
        {"behaviour destroyed", [](TestOwner& b) { SceneObject::Destroy(&b); }, false, true},
        {"behaviour disabled", [](TestOwner& b) { b.SetEnabled(false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Alive::count = 0;
        std::vector<std::string> out;
        SceneObject* parent = SceneObject::Create("Parent");
        auto* b = SceneObject::Create("Child", parent)->AddComponent<TestOwner>();
        SequenceHandle h = b->StartSequence(Frames(3, "s", &out));
        w.Step(kFrame);
        c.act(*b);
        EXPECT_EQ(Alive::count, c.stopsAtOnce ? 0 : 1);
        // After this step a destroyed owner is gone, so the checks below go through the handle,
        // the counter and the log and no longer through b.
        w.Step(kFrame);
        EXPECT_EQ(Alive::count, c.stopsByFrame ? 0 : 1);
        // In the disabled case the sequence has waited 2 of its 3 frames by now and ends by itself
        // here, which gives the second log line.
        w.Run(3, kFrame);
        EXPECT_EQ(Alive::count, 0);
        EXPECT_TRUE(h.done());
        EXPECT_EQ(out.size(), c.stopsByFrame ? 1u : 2u) << "only a sequence that goes on reaches its end";
    }
}

// A sequence cannot be destroyed in the middle of its own code, so it runs on to its next co_await
// and ends there. All of that happens inside StartSequence, which is why the handle is already
// done. Activating the object again does not bring the sequence back.
TEST_F(SequenceStop, DeactivatingItsOwnObjectEndsTheSequenceAtItsNextWait) {
    auto selfStop = [](TestOwner* b, std::vector<std::string>* out) -> Sequence {
        Alive alive;
        b->sceneObject().SetActive(false);
        co_await NextFrame();
        out->push_back("after");
    };
    SequenceHandle h = owner->StartSequence(selfStop(owner, &log));
    EXPECT_TRUE(h.done());
    EXPECT_EQ(Alive::count, 0);
    owner->sceneObject().SetActive(true);
    world.Run(2, kFrame);
    EXPECT_TRUE(log.empty());
}

// The returned handle is empty, yet done() is true, so a caller that polls it does not wait
// forever. The empty log shows that the body did not run even up to its first wait. The message
// names the object by its path from the root.
TEST_F(SequenceStop, StartingOnAnInactiveObjectStartsNothing) {
    ScopedLogCapture capture;
    SceneObject* parent = SceneObject::Create("Shelf");
    auto* b = SceneObject::Create("Box", parent)->AddComponent<TestOwner>();
    parent->SetActive(false);
    SequenceHandle h = b->StartSequence(Frames(1, "s", &log));
    EXPECT_FALSE(h);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(Alive::count, 0);
    world.Run(2, kFrame);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(capture.Count("'Shelf/Box' is inactive"), 1u);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

TEST(SequencePool, BlocksOfAnUnusedSlotSizeAreGivenBack) {
    struct Big {
        char bytes[300];
    };
    SlotAllocator<Big> allocator;
    // Blocks left unused by other tests would otherwise be counted in the ReleaseUnused results
    // below, where exactly 0 and then 1 are expected.
    SlotPool::ReleaseUnused(); // start from the pools as the other tests leave them
    const std::size_t before = SlotPool::blockCount();
    Big* a = allocator.allocate(1);
    Big* b = allocator.allocate(1);
    EXPECT_EQ(SlotPool::blockCount(), before + 1) << "one block serves many slots";
    allocator.deallocate(a, 1);
    EXPECT_EQ(SlotPool::ReleaseUnused(), 0u) << "a slot of the block is still in use";
    allocator.deallocate(b, 1);
    EXPECT_EQ(SlotPool::ReleaseUnused(), 1u);
    EXPECT_EQ(SlotPool::blockCount(), before);
    // The released block's slots must have left the free list too, or this call would hand out
    // memory that was given back. The block count going up shows that a new block was fetched.
    Big* c = allocator.allocate(1); // the size is served again after its blocks went
    EXPECT_EQ(SlotPool::blockCount(), before + 1);
    allocator.deallocate(c, 1);
}

} // namespace
} // namespace engine::test
