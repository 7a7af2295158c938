// The tween service: frame timing, eases and curves, loops, pause, cancel, completion and the
// targets it writes.

#include "engine/tween/Tween.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Gives the scene loader a component with a curve field, so that the last test can read a curve
// from JSON.
class TweenCurveHolder : public Behaviour {
public:
    AnimationCurve curve;
};

// The type name and the field name are the ones the JSON of the curve file test uses.
REGISTER_TYPE(TweenCurveHolder) {
    type.Field("curve", &TweenCurveHolder::curve);
}

// Gives each test a world of its own with one object, Panel, that carries a CanvasGroup. Tests
// create tweens and then step whole frames of kFrame seconds, so expected values can be worked out
// from frame counts.
class TweenRun : public ::testing::Test {
protected:
    void SetUp() override {
        object = SceneObject::Create("Panel");
        group = object->AddComponent<CanvasGroup>();
    }

    // Steps frames and returns the frame count at the end.
    std::uint64_t Frames(int n) {
        world.Run(n, kFrame);
        return Time::frameCount();
    }

    // The world is a member and so exists before SetUp creates the objects. The two pointers below
    // do not own what they point to.
    World world;
    SceneObject* object = nullptr;
    CanvasGroup* group = nullptr;
};

// Follows one tween through its whole life: creation writes nothing, each frame moves the value by
// a twelfth, and the last frame sets the end value, calls back once and retires the id.
TEST_F(TweenRun, StartsNextFrameAndEndsExactlyOnItsLastFrame) {
    group->alpha = 0.0f;
    std::vector<std::uint64_t> completions;
    TweenDescr tween = Tween::Alpha(group, 1.0f, 0.2f).SetOnComplete([&] {
        completions.push_back(Time::frameCount());
        EXPECT_EQ(group->alpha, 1.0f); // the end value is in place when the callback runs
    });
    // A started tween has a positive id; 0 is the id of one that never started, as the null target
    // checks further down show.
    EXPECT_GT(tween.id(), 0);
    EXPECT_EQ(group->alpha, 0.0f);

    // 12 frames of 1/60 s make 0.2 s: the tween that began in frame 1 ends in frame 12.
    std::vector<float> seen;
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        seen.push_back(group->alpha);
    }
    // After frame n the value is n/12, so seen[0] is 1/12 and seen[5] is 6/12 = 0.5. The last
    // value is compared exactly, because the end must not carry rounding error from summed frame
    // times.
    EXPECT_NEAR(seen[0], 1.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(seen[5], 0.5f, 1e-5f);
    EXPECT_NEAR(seen[10], 11.0f / 12.0f, 1e-5f);
    EXPECT_EQ(seen[11], 1.0f);
    EXPECT_EQ(completions, (std::vector<std::uint64_t>{12}));
    // The handle and the id may still be asked after the end; they report that the tween is gone.
    EXPECT_FALSE(Tween::Descr(tween.id()));
    EXPECT_FALSE(tween.alive());
    EXPECT_FALSE(Tween::IsTweening(tween.id()));

    // More frames must not repeat the callback, and the finished tween must have left the live
    // list.
    Frames(5);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(Tween::System().liveCount(), 0u);
}

TEST_F(TweenRun, EasesAndCurvesShapeTheWay) {
    SceneObject* b = SceneObject::Create("B");
    SceneObject* c = SceneObject::Create("C");
    SceneObject* d = SceneObject::Create("D");
    // All scales start at 0, so each x value is simply 2 times the eased progress.
    for (SceneObject* o : {object, b, c, d})
        o->transform().SetLocalScale(glm::vec3(0.0f));
    Tween::Scale(object, glm::vec3(2.0f), 1.0f).SetEase(Ease::OutQuad);
    Tween::Scale(b, glm::vec3(2.0f), 1.0f).SetEase(Ease::InQuad);
    // Up and back down: the curve decides the end, not the end value.
    const AnimationCurve riseAndFall(
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
    bool cDone = false;
    Tween::Scale(c, glm::vec3(2.0f), 1.0f).SetEase(riseAndFall).SetOnComplete([&] { cDone = true; });
    // A curve without keys evaluates to 0: the value stays at the start.
    Tween::Scale(d, glm::vec3(2.0f), 1.0f).SetEase(AnimationCurve());

    Frames(30); // half way
    // At progress 0.5, OutQuad gives 0.75 and so 1.5, InQuad gives 0.25 and so 0.5, and the curve
    // is at its peak key of 1 and so 2.
    EXPECT_NEAR(object->transform().localScale().x, 2.0f * 0.75f, 1e-4f);
    EXPECT_NEAR(b->transform().localScale().x, 2.0f * 0.25f, 1e-4f);
    EXPECT_NEAR(c->transform().localScale().x, 2.0f, 1e-4f);
    EXPECT_EQ(d->transform().localScale().x, 0.0f);
    Frames(30);
    EXPECT_EQ(object->transform().localScale(), glm::vec3(2.0f));
    // The curve's last key is 0, so c ends back at its start. Its callback still runs, because
    // completion depends on time and not on reaching the end value.
    EXPECT_EQ(c->transform().localScale(), glm::vec3(0.0f));
    EXPECT_TRUE(cDone);
    EXPECT_EQ(d->transform().localScale().x, 0.0f);
}

TEST_F(TweenRun, DelayWaitsThenReadsTheStartValue) {
    group->alpha = 0.2f;
    // At 1/60 s a frame, the delay takes 15 frames and the tween itself 30.
    TweenDescr tween = Tween::Alpha(group, 1.0f, 0.5f).SetDelay(0.25f);
    Frames(10);
    EXPECT_EQ(group->alpha, 0.2f); // the delay leaves the value alone
    group->alpha = 0.6f;           // changed before the delay is over: the tween starts from here
    Frames(5);                     // 0.25 s passed
    EXPECT_NEAR(group->alpha, 0.6f, 1e-5f);
    // The elapsed time includes the delay.
    EXPECT_NEAR(tween.elapsed(), 0.25f, 1e-5f);
    Frames(15); // half of the tween itself
    // Half way from 0.6 to 1 is 0.8. Had the start value been read at creation, it would be 0.2 +
    // 0.8 * 0.5 = 0.6.
    EXPECT_NEAR(group->alpha, 0.8f, 1e-5f);
    Frames(15);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(tween.alive());
}

// One leg takes 60 frames, so z is -10 at frame 30, -20 at frame 60 and -10 again at frame 90 on
// the way back.
TEST_F(TweenRun, PingPongRunsForeverWithoutCompleting) {
    bool completed = false;
    TweenDescr tween =
        Tween::MoveLocalZ(object, -20.0f, 1.0f).SetLoopPingPong().SetOnComplete([&] { completed = true; });
    Frames(30);
    EXPECT_NEAR(object->transform().localPosition().z, -10.0f, 1e-3f);
    Frames(30);
    EXPECT_NEAR(object->transform().localPosition().z, -20.0f, 1e-3f);
    Frames(30);
    EXPECT_NEAR(object->transform().localPosition().z, -10.0f, 1e-3f);
    // This reaches frame 240, the end of the second round trip, where z is back at 0 with the
    // tween still alive and the callback not called.
    Frames(30 + 120);
    EXPECT_NEAR(object->transform().localPosition().z, 0.0f, 1e-3f);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(tween.alive());
}

TEST_F(TweenRun, PauseStopsTheClockUntilResumed) {
    group->alpha = 0.0f;
    // Only the id is kept, so the rest of the test reaches the tween through the static calls.
    int id = Tween::Alpha(group, 1.0f, 0.5f).SetDelay(0.1f).id();
    // Three of the delay's six frames pass before the pause, so the test also shows that a pause
    // holds the delay.
    Frames(3);
    Tween::Pause(id);
    Frames(60);
    EXPECT_EQ(group->alpha, 0.0f);
    // Descr is empty for an id that is no longer live, so this is asserted before the result is
    // dereferenced.
    ASSERT_TRUE(Tween::Descr(id));
    EXPECT_TRUE(Tween::Descr(id)->paused());
    EXPECT_NEAR(Tween::Descr(id)->elapsed(), 3 * kFrame, 1e-6f);
    Tween::Resume(id);
    Frames(3 + 15); // the rest of the delay, then half the tween
    EXPECT_NEAR(group->alpha, 0.5f, 1e-5f);
}

// Covers three tweens that end early: one cancelled by id, one whose target object is destroyed,
// and a value tween tied to that same object. None may call back, and none may stay in the live
// list.
TEST_F(TweenRun, CancelAndADestroyedTargetEndWithoutTheCallback) {
    SceneObject* other = SceneObject::Create("Other");
    bool called = false;
    int cancelled = Tween::Alpha(group, 0.0f, 0.5f).SetOnComplete([&] { called = true; }).id();
    int orphaned = Tween::Scale(other, glm::vec3(3.0f), 0.5f).SetOnComplete([&] { called = true; }).id();
    // This flag is set by the setter, not by a completion callback, so the test also fails if the
    // value is written after its owner was destroyed.
    int owned = Tween::Value(other, 0.0f, 1.0f, 0.5f, [&](float) { called = true; }).id();
    Tween::Cancel(cancelled);
    EXPECT_FALSE(Tween::Descr(cancelled));
    SceneObject::Destroy(other);
    Frames(60);
    EXPECT_FALSE(called);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(Tween::IsTweening(orphaned));
    EXPECT_FALSE(Tween::IsTweening(owned));
    EXPECT_EQ(Tween::System().liveCount(), 0u);
    // A null target starts nothing.
    EXPECT_EQ(Tween::Alpha(static_cast<CanvasGroup*>(nullptr), 1.0f, 1.0f).id(), 0);
    EXPECT_EQ(Tween::Value(nullptr, 0.0f, 1.0f, 1.0f, [](float) {}).id(), 0);
}

TEST_F(TweenRun, ScaledTimeUnlessTheTweenAsksForRealTime) {
    SceneObject* real = SceneObject::Create("Real");
    Time::SetTimeScale(0.5f);
    Tween::MoveLocal(object, {10.0f, 0.0f, 0.0f}, 1.0f);
    Tween::MoveLocal(real, {10.0f, 0.0f, 0.0f}, 1.0f).SetIgnoreTimeScale();
    // Sixty frames are one real second but half a scaled one, so the first object is half way at x
    // = 5 while the other has arrived at exactly 10.
    Frames(60);
    EXPECT_NEAR(object->transform().localPosition().x, 5.0f, 1e-3f);
    EXPECT_EQ(real->transform().localPosition().x, 10.0f);
    // With a time scale of 0 the remaining tween must stand still, not finish or jump.
    Time::SetTimeScale(0.0f);
    Frames(10);
    EXPECT_NEAR(object->transform().localPosition().x, 5.0f, 1e-3f);
    // The scale is set through a static call, so it is put back before the test ends.
    Time::SetTimeScale(1.0f);
}

TEST_F(TweenRun, SingleAxisTweensLeaveTheOtherAxesAlone) {
    object->transform().SetLocalScale({0.0f, 0.0f, 7.0f});
    object->transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    // Three tweens run on one transform at once. Each must write only its own axis, or it would
    // overwrite what the others wrote in the same frame.
    Tween::ScaleY(object, 4.0f, 0.1f);
    Tween::ScaleX(object, 2.0f, 0.2f);
    Tween::MoveLocalZ(object, -9.0f, 0.1f);
    Frames(6);
    EXPECT_EQ(object->transform().localScale().y, 4.0f);
    // Six of twelve frames have passed, so x is half way from 0 to 2, while the 0.1 s tweens have
    // just ended.
    EXPECT_NEAR(object->transform().localScale().x, 1.0f, 1e-5f);
    EXPECT_EQ(object->transform().localScale().z, 7.0f);
    EXPECT_EQ(object->transform().localPosition(), glm::vec3(1.0f, 2.0f, -9.0f));
}

TEST_F(TweenRun, CallbacksMayStartAndCancelTweensInsideTheStep) {
    // The pulse pattern: when the first tween completes, its callback starts a looping one, which
    // starts from where the first ended and first moves in the next frame.
    int loop = 0;
    // Lasts 10 s, so it is still running when the callback cancels it in frame 12.
    int victim = Tween::MoveLocalZ(object, 100.0f, 10.0f).id();
    TweenDescr first = Tween::Scale(object, glm::vec3(1.15f), 0.2f).SetEase(Ease::Spring).SetOnComplete([&] {
        Tween::Cancel(victim);
        loop = Tween::Scale(object, glm::vec3(1.1f), 0.5f).SetEase(Ease::InOutQuad).SetLoopPingPong().id();
    });
    Frames(12);
    // The loop id starts at 0, so this shows that the callback ran and that its tween got a later
    // id than the first.
    EXPECT_GT(loop, first.id());
    EXPECT_FALSE(Tween::IsTweening(victim));
    // Read after the cancelling frame, so the test does not depend on whether the victim was
    // stepped before or after the cancel in that frame.
    const float zAtCancel = object->transform().localPosition().z;
    EXPECT_NEAR(object->transform().localScale().x, 1.15f, 1e-6f);
    Frames(15); // half way down the first leg, in-out-quad: half of the way
    // The leg runs from 1.15 to 1.1 in 30 frames, so 15 frames give 1.125. A loop that had already
    // moved in the frame that started it would be one step further.
    EXPECT_NEAR(object->transform().localScale().x, 1.125f, 1e-4f);
    EXPECT_EQ(object->transform().localPosition().z, zAtCancel);
    EXPECT_TRUE(Tween::IsTweening(object));
    Tween::CancelAll(object);
    EXPECT_FALSE(Tween::IsTweening(object));
}

// A duration of 0 must still wait for a frame: nothing completes inside the creating call, and the
// first step goes straight to the end value and the callback.
TEST_F(TweenRun, ZeroDurationEndsAtItsFirstStep) {
    bool done = false;
    Tween::Alpha(group, 0.0f, 0.0f).SetOnComplete([&] { done = true; });
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(TweenRun, ValueAndUiTargets) {
    std::vector<float> values;
    // This overload takes no owner object. At 0.05 s it runs for three frames and passes about
    // 3.33, 6.67 and exactly 10.
    Tween::Value(0.0f, 10.0f, 0.05f, [&](float v) { values.push_back(v); });
    auto* image = object->AddComponent<Image>();
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchoredPosition({5.0f, 8.0f});
    Tween::Alpha(image, 0.0f, 0.05f);
    // The colour's alpha and the renderer alpha are separate values, so both tweens can run on one
    // image without disturbing each other.
    Tween::RendererAlpha(image, 0.5f, 0.05f);
    Tween::MoveAnchoredX(rect, -5.0f, 0.05f);
    Frames(3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 10.0f / 3.0f, 1e-4f);
    EXPECT_EQ(values[2], 10.0f);
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_EQ(image->rendererAlpha, 0.5f);
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(-5.0f, 8.0f));
}

TEST(TweenCurveFile, AKeylessCurveIsReportedOnceAndEvaluatesToZero) {
    World world;
    auto sink = std::make_shared<MemorySink>();
    Log::AddSink(sink);
    const auto entry = nlohmann::json::parse(
        R"([{"name": "Holder", "components": [{"type": "TweenCurveHolder", "fields": {"curve": {"keys": []}}}]}])");
    // The same entry is loaded twice, each time with a new LoadContext, so the report cannot be
    // held back by anything kept in the context.
    for (int load = 0; load < 2; ++load) {
        LoadContext context("curves.json");
        std::vector<std::unique_ptr<SceneObject>> built;
        std::string error;
        ASSERT_TRUE(SceneBuilder::BuildTrees(entry, context, built, error)) << error;
        EXPECT_EQ(built[0]->GetComponent<TweenCurveHolder>()->curve.Evaluate(0.5f), 0.0f);
    }
    Log::RemoveSink(sink);
    // The message, the file name and the object name must each turn up once over both loads, so
    // the single report also says where the curve is.
    EXPECT_EQ(sink->Count("curve has no keys; it evaluates to 0"), 1u);
    EXPECT_EQ(sink->Count("curves.json"), 1u);
    EXPECT_EQ(sink->Count("Holder"), 1u);
}

} // namespace
} // namespace engine
