// The animation step: 1,000 animators stepped per frame, each on its own object with a behaviour
// that takes the animation events and the look-at pass. The full controller has four states,
// six transitions and events on every state, and the app's way of driving it (a parameter set
// by name every frame, a trigger now and then); the bare one is a single looping state with
// nothing to check, the floor of what an animator costs.

#include "BenchSupport.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"

#include <string>
#include <vector>

namespace {

constexpr int kAnimators = 1000;

class BenchEventSink final : public engine::Behaviour {
public:
    void Footstep(int side) { steps += side; }
    void Land() { ++landings; }
    void OnAnimatorIK(int) override {
        if (animator) animator->SetLookAtWeight(0.5f, 0.2f, 0.8f, 0.0f, 0.4f);
    }
    engine::Ref<engine::Animator> animator;
    int steps = 0;
    int landings = 0;
};

} // namespace

REGISTER_TYPE(BenchEventSink) {
    type.Operation("Footstep", &BenchEventSink::Footstep);
    type.Operation("Land", &BenchEventSink::Land);
}

namespace {

const char* const kFullController = R"({
  "parameters": [{"name": "speed", "type": "float"}, {"name": "Jump", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [
      {"name": "Idle", "length": 2, "loop": true,
       "events": [{"time": 0.5, "operation": "Footstep", "arg": 0}]},
      {"name": "Walk", "length": 1, "loop": true,
       "events": [{"time": 0.25, "operation": "Footstep", "arg": 1},
                  {"time": 0.75, "operation": "Footstep", "arg": 2}]},
      {"name": "Run", "length": 0.6, "loop": true,
       "events": [{"time": 0.2, "operation": "Footstep", "arg": 1},
                  {"time": 0.7, "operation": "Footstep", "arg": 2}]},
      {"name": "Jump", "length": 0.8, "events": [{"time": 0.9, "operation": "Land"}]}],
    "transitions": [
      {"from": "any", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "trigger"}],
       "duration": 0.1},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0.1}],
       "duration": 0.2},
      {"from": "Walk", "to": "Run", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0.6}],
       "duration": 0.2},
      {"from": "Run", "to": "Walk", "conditions": [{"parameter": "speed", "mode": "less", "value": 0.6}],
       "duration": 0.2},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "speed", "mode": "less", "value": 0.1}],
       "duration": 0.2},
      {"from": "Jump", "to": "Idle", "exitTime": 1, "duration": 0.25}]}]})";

const char* const kBareController = R"({"layers": [{"name": "Base", "ikPass": false,
    "states": [{"name": "Loop", "length": 1, "loop": true}]}]})";

std::vector<engine::Animator*> BuildAnimators(const char* controllerJson) {
    const engine::AnimatorControllerRef controller =
        engine::AnimatorControllerRef::FromJson(nlohmann::json::parse(controllerJson), "bench");
    std::vector<engine::Animator*> animators;
    animators.reserve(kAnimators);
    for (int i = 0; i < kAnimators; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("Animated" + std::to_string(i));
        auto* sink = object->AddComponent<BenchEventSink>();
        auto* animator = object->AddComponent<engine::Animator>();
        sink->animator = animator;
        animator->SetController(controller);
        // Spread over the states' time so that events do not all fall in one frame.
        animator->Play(animator->GetCurrentStateName(0), 0, static_cast<float>(i % 97) / 97.0f);
        animators.push_back(animator);
    }
    return animators;
}

void FullControllers(benchmark::State& state) {
    engine::World world;
    std::vector<engine::Animator*> animators = BuildAnimators(kFullController);
    int frame = 0;
    for (auto _ : state) {
        // Each animator's speed sweeps 0..1 over 4 s, and it jumps every 5 s (staggered).
        for (int i = 0; i < kAnimators; ++i) {
            engine::Animator* a = animators[static_cast<std::size_t>(i)];
            const int phase = frame + i * 7;
            a->SetFloat("speed", static_cast<float>(phase % 240) / 240.0f);
            if (phase % 300 == 0) a->SetTrigger("Jump");
        }
        world.Step(bench::kFrameTime);
        ++frame;
    }
    bench::ReportPerItem(state, kAnimators);
}

void BareControllers(benchmark::State& state) {
    engine::World world;
    BuildAnimators(kBareController);
    for (auto _ : state)
        world.Step(bench::kFrameTime);
    bench::ReportPerItem(state, kAnimators);
}

} // namespace

BENCHMARK(FullControllers)->Name("Anim/Animators/full");
BENCHMARK(BareControllers)->Name("Anim/Animators/bare");
