// Whole drops of 100 rigid bodies of mixed shapes into a walled pit, where they fall, collide and
// pile up: 150 fixed steps each, per body and step. Beside it, the same scene stepped in Bullet
// alone with the engine's settings (friction, margins, damping, sleep thresholds): the ratio is
// what syncing transforms, writing back and reporting contacts add. Both sides time whole drops
// from a scene already built, so they sample the same mix of falling, colliding and settling, and
// neither times building its bodies.

#include "BenchSupport.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBodies = 100;
constexpr float kFixedStep = 0.02f;
constexpr int kStepsPerDrop = 150; // 3 s: falling, colliding, settling; then a fresh drop

enum class Shape { Box, Sphere, Capsule };

struct Drop {
    Shape shape;
    glm::vec3 position;
};

// 4 layers of 5 x 5, shapes taking turns, every other layer shifted so that they tumble.
std::vector<Drop> Drops() {
    std::vector<Drop> drops;
    for (int i = 0; i < kBodies; ++i) {
        const int layer = i / 25, row = (i / 5) % 5, column = i % 5;
        const float shift = (layer % 2) * 0.3f;
        drops.push_back({static_cast<Shape>(i % 3),
                         {-1.6f + column * 0.8f + shift, 1.0f + layer * 0.9f, -1.6f + row * 0.8f + shift}});
    }
    return drops;
}

// Floor and four walls of a 5 x 5 pit: centre, half extents.
struct Slab {
    glm::vec3 center, half;
};
constexpr Slab kPit[] = {
    {{0.0f, -0.5f, 0.0f}, {3.0f, 0.5f, 3.0f}},  {{-2.75f, 1.5f, 0.0f}, {0.25f, 1.5f, 3.0f}},
    {{2.75f, 1.5f, 0.0f}, {0.25f, 1.5f, 3.0f}}, {{0.0f, 1.5f, -2.75f}, {3.0f, 1.5f, 0.25f}},
    {{0.0f, 1.5f, 2.75f}, {3.0f, 1.5f, 0.25f}},
};

void BuildScene() {
    for (const Slab& slab : kPit) {
        engine::SceneObject* wall = engine::SceneObject::Create("Wall");
        wall->transform().SetPosition(slab.center);
        wall->AddComponent<engine::BoxCollider>()->size = slab.half * 2.0f;
    }
    for (const Drop& drop : Drops()) {
        engine::SceneObject* body = engine::SceneObject::Create("Body");
        body->transform().SetPosition(drop.position);
        switch (drop.shape) {
        case Shape::Box:
            body->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.5f);
            break;
        case Shape::Sphere:
            body->AddComponent<engine::SphereCollider>()->radius = 0.25f;
            break;
        case Shape::Capsule: {
            auto* capsule = body->AddComponent<engine::CapsuleCollider>();
            capsule->radius = 0.2f;
            capsule->height = 0.6f;
            capsule->direction = engine::CapsuleDirection::X;
            break;
        }
        }
        body->AddComponent<engine::Rigidbody>();
    }
}

void EngineFixedStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>(engine::WorldConfig{1, kFixedStep});
        BuildScene();
        auto& physics = world->System<engine::PhysicsSystem>();
        physics.Sync(); // the bodies exist before the clock runs
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerDrop; ++step)
            physics.OnFixedStep();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    bench::ReportPerItem(state, kBodies * kStepsPerDrop);
}

// The engine's settings, repeated here: a collider's default friction (contacts average the two),
// its box margin, and a rigid body's default angular drag as Bullet damping.
constexpr float kFriction = 0.6f;
constexpr float kAngularDrag = 0.05f;

float AngularDamping() {
    return 1.0f - std::pow(1.0f / (1.0f + kAngularDrag * kFixedStep), 1.0f / kFixedStep);
}

// The same pit and bodies straight in Bullet, with the engine's settings.
class RawScene {
public:
    RawScene() : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        for (const Slab& slab : kPit) {
            Add(Box(btVector3(slab.half.x, slab.half.y, slab.half.z)), 0.0f, slab.center);
        }
        for (const Drop& drop : Drops()) {
            btCollisionShape* shape = nullptr;
            switch (drop.shape) {
            case Shape::Box:
                shape = Box(btVector3(0.25f, 0.25f, 0.25f));
                break;
            case Shape::Sphere:
                shape = shapes_.emplace_back(std::make_unique<btSphereShape>(0.25f)).get();
                break;
            case Shape::Capsule:
                shape = shapes_.emplace_back(std::make_unique<btCapsuleShapeX>(0.2f, 0.2f)).get();
                break;
            }
            Add(shape, 1.0f, drop.position);
        }
    }
    ~RawScene() {
        for (auto& body : bodies_)
            world_.removeRigidBody(body.get());
    }

    void Step() { world_.stepSimulation(kFixedStep, 0); }

private:
    btCollisionShape* Box(const btVector3& half) {
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(std::min(0.04f, 0.1f * half[half.minAxis()]));
        return shapes_.emplace_back(std::move(box)).get();
    }

    void Add(btCollisionShape* shape, float mass, const glm::vec3& at) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        info.m_friction = kFriction;
        info.m_restitution = 0.0f;
        if (mass > 0.0f) info.m_angularDamping = AngularDamping();
        bodies_.push_back(std::make_unique<btRigidBody>(info));
        world_.addRigidBody(bodies_.back().get());
    }

    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

void RawBulletStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<RawScene>();
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerDrop; ++step)
            scene->Step();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    bench::ReportPerItem(state, kBodies * kStepsPerDrop);
}

} // namespace

// A scene of N bodies, apart in the air or each resting on one floor, unloaded as a scene change
// does. Per body, so equal figures at 1k and
// 10k mean the teardown is linear.
void UnloadBodies(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(0));
    const bool resting = state.range(1) != 0; // on one floor, each touching it
    std::vector<engine::SceneObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>(engine::WorldConfig{1, kFixedStep});
        objects.clear();
        for (int i = 0; i < bodies; ++i) {
            engine::SceneObject* body = engine::SceneObject::Create("Body");
            body->transform().SetPosition(
                {static_cast<float>(i % 100) * 2.0f, 0.0f, static_cast<float>(i / 100) * 2.0f});
            body->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.5f);
            body->AddComponent<engine::Rigidbody>()->useGravity = false;
            objects.push_back(body);
        }
        if (resting) {
            engine::SceneObject* floor = engine::SceneObject::Create("Floor");
            floor->transform().SetPosition({100.0f, -0.5f, 100.0f});
            floor->AddComponent<engine::BoxCollider>()->size = glm::vec3(400.0f, 1.0f, 400.0f);
            for (engine::SceneObject* body : objects)
                body->GetComponent<engine::Rigidbody>()->useGravity = true;
        }
        auto& physics = world->System<engine::PhysicsSystem>();
        physics.Sync();
        for (int step = 0; resting && step < 3; ++step)
            physics.OnFixedStep();
        state.ResumeTiming();
        world->UnloadScene(*objects.front()->scene());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    bench::ReportPerItem(state, bodies);
}

BENCHMARK(EngineFixedStep)->Name("Physics/FixedStep/bodies:100");
BENCHMARK(UnloadBodies)
    ->Name("Physics/Unload")
    ->ArgNames({"bodies", "resting"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RawBulletStep)->Name("Physics/RawBullet/bodies:100");
