// Update dispatch over behaviours of four types, against a plain virtual loop over the very same
// objects in the same order. With 100,000 separately allocated objects both sides mostly wait on
// memory; with 500 everything stays in cache, so what the dispatch itself costs shows.

#include "BenchSupport.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBehaviours = 100'000;
constexpr int kInCache = 500;

class TickCounter final : public engine::Behaviour {
public:
    void Update() override { ++ticks; }
    std::uint64_t ticks = 0;
};

class Accumulator final : public engine::Behaviour {
public:
    void Update() override { total += step; }
    float total = 0.0f;
    float step = 0.5f;
};

class Blinker final : public engine::Behaviour {
public:
    void Update() override {
        on = !on;
        flips += on ? 1u : 0u;
    }
    bool on = false;
    std::uint32_t flips = 0;
};

class Countdown final : public engine::Behaviour {
public:
    void Update() override {
        if (--left == 0) left = 60;
    }
    int left = 60;
};

// One behaviour per object, the four types in a fixed shuffled order so that neither side gets
// a predictable call target. Returns them in creation order, which is the dispatch order.
std::vector<engine::Behaviour*> BuildMixedScene(engine::World& world, int count) {
    std::vector<int> kinds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        kinds[static_cast<std::size_t>(i)] = i % 4;
    std::shuffle(kinds.begin(), kinds.end(), std::mt19937(7));

    std::vector<engine::Behaviour*> all;
    all.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("Actor" + std::to_string(i));
        switch (kinds[static_cast<std::size_t>(i)]) {
        case 0:
            all.push_back(object->AddComponent<TickCounter>());
            break;
        case 1:
            all.push_back(object->AddComponent<Accumulator>());
            break;
        case 2:
            all.push_back(object->AddComponent<Blinker>());
            break;
        default:
            all.push_back(object->AddComponent<Countdown>());
            break;
        }
    }
    world.Step(bench::kFrameTime); // runs every Start, so later frames are Update only
    return all;
}

template <int count>
void VirtualLoop(benchmark::State& state) {
    engine::World world;
    std::vector<engine::Behaviour*> all = BuildMixedScene(world, count);
    for (auto _ : state) {
        for (engine::Behaviour* b : all)
            b->Update();
        benchmark::ClobberMemory();
    }
    bench::ReportPerItem(state, count);
}

// A whole frame: with no sequences, late updates, fixed updates or systems live, what is left
// of World::Step beyond the Update dispatch is a few empty passes.
template <int count>
void WorldStepUpdate(benchmark::State& state) {
    engine::World world;
    std::vector<engine::Behaviour*> all = BuildMixedScene(world, count);
    for (auto _ : state)
        world.Step(bench::kFrameTime);
    bench::ReportPerItem(state, count);
    for (engine::Behaviour* b : all)
        if (auto* counter = dynamic_cast<TickCounter*>(b); counter && counter->ticks < 2) {
            state.SkipWithError("Update was not dispatched to every behaviour");
            break;
        }
}

} // namespace

BENCHMARK_TEMPLATE(VirtualLoop, kBehaviours)->Name("Update/VirtualLoop");
BENCHMARK_TEMPLATE(WorldStepUpdate, kBehaviours)->Name("Update/WorldStep");
BENCHMARK_TEMPLATE(VirtualLoop, kInCache)->Name("Update/VirtualLoop/inCache:500");
BENCHMARK_TEMPLATE(WorldStepUpdate, kInCache)->Name("Update/WorldStep/inCache:500");
