// One fixed step of 100 rigid bodies of mixed shapes dropped into a walled pit, where they fall,
// collide and pile up; per body. Beside it, the same scene stepped in Bullet alone: the ratio is
// what syncing transforms, writing back and reporting contacts add.

#include "BenchSupport.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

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
    std::unique_ptr<engine::World> world;
    int steps = kStepsPerDrop;
    for (auto _ : state) {
        if (steps == kStepsPerDrop) {
            state.PauseTiming();
            world.reset();
            world = std::make_unique<engine::World>(engine::WorldConfig{1, kFixedStep});
            BuildScene();
            steps = 0;
            state.ResumeTiming();
        }
        world->System<engine::PhysicsSystem>().OnFixedStep();
        ++steps;
    }
    bench::ReportPerItem(state, kBodies);
}

// The same pit and bodies straight in Bullet, with the engine's sleep thresholds.
class RawScene {
public:
    RawScene() : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        for (const Slab& slab : kPit) {
            auto& shape = shapes_.emplace_back(
                std::make_unique<btBoxShape>(btVector3(slab.half.x, slab.half.y, slab.half.z)));
            Add(shape.get(), 0.0f, slab.center);
        }
        for (const Drop& drop : Drops()) {
            switch (drop.shape) {
            case Shape::Box:
                shapes_.push_back(std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f)));
                break;
            case Shape::Sphere:
                shapes_.push_back(std::make_unique<btSphereShape>(0.25f));
                break;
            case Shape::Capsule:
                shapes_.push_back(std::make_unique<btCapsuleShapeX>(0.2f, 0.2f));
                break;
            }
            Add(shapes_.back().get(), 1.0f, drop.position);
        }
    }
    ~RawScene() {
        for (auto& body : bodies_)
            world_.removeRigidBody(body.get());
    }

    void Step() { world_.stepSimulation(kFixedStep, 0); }

private:
    void Add(btCollisionShape* shape, float mass, const glm::vec3& at) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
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
    std::unique_ptr<RawScene> scene;
    int steps = kStepsPerDrop;
    for (auto _ : state) {
        if (steps == kStepsPerDrop) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<RawScene>();
            steps = 0;
            state.ResumeTiming();
        }
        scene->Step();
        ++steps;
    }
    bench::ReportPerItem(state, kBodies);
}

} // namespace

BENCHMARK(EngineFixedStep)->Name("Physics/FixedStep/bodies:100");
BENCHMARK(RawBulletStep)->Name("Physics/RawBullet/bodies:100");
