// Stepping 10,000 running tweens once per frame, against a bare loop that eases and writes the
// same number of transform scales.

#include "BenchSupport.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kTweens = 10'000;

// The least a frame of scale tweens can cost: per object, ease, interpolate and write the
// transform, with no bookkeeping.
void BareTransformLoop(benchmark::State& state) {
    engine::World world;
    struct Item {
        engine::SceneObject* object;
        double elapsed;
    };
    std::vector<Item> items;
    for (int i = 0; i < kTweens; ++i)
        items.push_back({engine::SceneObject::Create("Tweened" + std::to_string(i)), 0.0});
    for (auto _ : state)
        for (Item& item : items) {
            item.elapsed += bench::kFrameTime;
            const float t = static_cast<float>(item.elapsed - 2.0 * static_cast<long>(item.elapsed / 2.0));
            const float f = engine::Evaluate(engine::Ease::InOutQuad, t <= 1.0f ? t : 2.0f - t);
            item.object->transform().SetLocalScale(glm::mix(glm::vec3(1.0f), glm::vec3(1.1f), f));
        }
    bench::ReportPerItem(state, kTweens);
}

// Ping-pong scale tweens on as many objects, so that none ends during the run.
void StartTweens(engine::World& world, benchmark::State& state) {
    for (int i = 0; i < kTweens; ++i) {
        auto* object = engine::SceneObject::Create("Tweened" + std::to_string(i));
        engine::Tween::Scale(object, glm::vec3(1.1f), 1.0f)
            .SetEase(engine::Ease::InOutQuad)
            .SetLoopPingPong();
    }
    world.Step(bench::kFrameTime); // past the frame they were started in
    if (engine::Tween::System().liveCount() != static_cast<std::size_t>(kTweens))
        state.SkipWithError("not every tween started");
}

void TweenStep(benchmark::State& state) {
    engine::World world;
    StartTweens(world, state);
    engine::TweenSystem& tweens = engine::Tween::System();
    engine::TimeState& time = world.time();
    for (auto _ : state) {
        time.frameCount += 1; // a new frame, so every tween advances
        tweens.OnTweenStep();
    }
    bench::ReportPerItem(state, kTweens);
}

void WorldStepWithTweens(benchmark::State& state) {
    engine::World world;
    StartTweens(world, state);
    for (auto _ : state)
        world.Step(bench::kFrameTime);
    bench::ReportPerItem(state, kTweens);
}

} // namespace

BENCHMARK(BareTransformLoop)->Name("Tweens/BareTransformLoop");
BENCHMARK(TweenStep)->Name("Tweens/Step");
BENCHMARK(WorldStepWithTweens)->Name("Tweens/WorldStep");
