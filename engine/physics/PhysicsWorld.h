#pragma once
// The Bullet scene behind a world's physics. Static colliders and triggers are collision
// objects of their own; a Rigidbody is one Bullet rigid body whose shape is the compound of its
// solid colliders, laid out about their centre of mass. The scene is rebuilt lazily: Sync
// compares what the components say with what was last handed to Bullet.

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

class PhysicsWorld {
public:
    // Closer than this, two solid colliders touch: their contact hooks run. The colliders of a
    // body with several touch only once their bounds meet: Bullet tests compound children so.
    static constexpr float kContactOffset = 0.01f;

    // Collision groups. Pairs that could report nothing (static with static or kinematic,
    // kinematic with kinematic, two triggers without bodies) are never formed; ray casts carry
    // kGroupQuery, which triggers do not accept.
    enum Group : int {
        kGroupStatic = 1 << 0,
        kGroupDynamic = 1 << 1,
        kGroupKinematic = 1 << 2,
        kGroupTrigger = 1 << 3,     // a trigger without a body
        kGroupBodyTrigger = 1 << 4, // a trigger that moves with a body
        kGroupQuery = 1 << 5,
    };
    static int MaskOf(int group);

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Called by the components as they are enabled and disabled.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddCollider(Collider& collider);
    // Ends the collider's contacts and overlaps at once, with exit hooks on both sides.
    void RemoveCollider(Collider& collider);

    void Sync();
    // Sync, pending forces, one simulation step of dt, write-back, then contact and trigger hooks.
    void Step(float dt);

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& gravity);

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit);
    std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                       float maxDistance);

    std::size_t bodyCount() const;
    std::size_t colliderCount() const { return colliders_.size(); }

    // Body state for Rigidbody; false / the object's position when the body is not simulated.
    bool IsSleeping(const Rigidbody& body) const;
    void WakeUp(Rigidbody& body);
    bool CenterOfMass(const Rigidbody& body, glm::vec3& out) const;

    struct BodyEntry;
    struct ColliderEntry;

    // What a Bullet object stands for: a body's compound (collider null), or one collider.
    struct ObjectTag {
        BodyEntry* body = nullptr;
        ColliderEntry* collider = nullptr;
    };

    struct ShapeSpec {
        ColliderShape kind = ColliderShape::Box;
        glm::vec3 dims{0.0f}; // box: half extents; sphere: radius; capsule: radius, total height
        int axis = 1;
        bool operator==(const ShapeSpec&) const = default;
    };

    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool operator==(const Pose&) const = default;
    };

    struct ColliderEntry {
        std::uint64_t id = 0;
        Collider* collider = nullptr; // valid while the entry exists
        BodyEntry* body = nullptr;    // the body it moves with
        bool trigger = false;
        float friction = 0.0f;
        float bounciness = 0.0f;
        float volume = 0.0f;
        ShapeSpec shapeSpec;
        std::unique_ptr<btCollisionShape> shape;
        // Static colliders and triggers only; body solids live in the body's compound.
        std::unique_ptr<btCollisionObject> object;
        int group = 0;
        Pose pose; // world pose of the shape (object) or its pose in the body's frame (solid)
        ObjectTag tag;
    };

    struct BodyEntry {
        std::uint64_t id = 0;
        Rigidbody* rigidbody = nullptr;      // valid while the entry exists
        std::vector<ColliderEntry*> members; // every collider whose `body` is this one
        std::vector<ColliderEntry*> solids;  // the compound's children, in child order
        std::vector<ColliderEntry*> nextSolids;
        std::vector<Pose> solidPoses; // their poses when the compound was built
        std::vector<ShapeSpec> solidSpecs;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btCollisionShape> empty; // the shape of a body without solids
        std::unique_ptr<btRigidBody> body;
        btTransform principal = btTransform::getIdentity(); // body frame in the object's frame
        bool inWorld = false;
        bool dirty = true;
        float mass = 0.0f;
        bool kinematic = false;
        bool useGravity = true;
        float drag = -1.0f, angularDrag = -1.0f, dampingStep = 0.0f;
        Pose pose; // the object's world pose as last applied or written back
        glm::vec3 velocity{0.0f}, angularVelocity{0.0f};
        // Taken just before the step, for the relative velocity of contacts.
        glm::vec3 stepVelocity{0.0f}, stepAngularVelocity{0.0f}, stepCenter{0.0f};
        ObjectTag tag;
    };

private:
    using PairKey = std::pair<std::uint64_t, std::uint64_t>; // lower id first

    struct PairState {
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        glm::vec3 relativeVelocity{0.0f}; // b's velocity minus a's
        // Whether each side was told of the enter: only those hear the stays and the exit.
        bool heard[2] = {false, false};
        // Ended by a collider's removal: left in place (not looked up, not reported) until the
        // next step's lists are made, so removing colliders one by one costs no shifting.
        bool gone = false;
    };
    using PairList = std::vector<std::pair<PairKey, PairState>>; // sorted by key

    struct PairPoint {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f}; // from b towards a
        float separation = 0.0f;
    };

    // A pair touching after the step.
    struct Touch {
        PairKey key;
        ColliderEntry* a = nullptr;
        ColliderEntry* b = nullptr;
        glm::vec3 relativeVelocity{0.0f};
        std::vector<PairPoint> points;
    };

    enum class EventKind { Enter, Stay, Exit };

    struct PairEvent {
        EventKind kind = EventKind::Enter;
        bool trigger = false;
        PairKey key;
        glm::vec3 relativeVelocity{0.0f};
        std::vector<PairPoint> points;
        PairState ended;                // exits: the pair as it was last tracked
        bool muted[2] = {false, false}; // a side that is going away hears nothing
    };

    BodyEntry* FindBodyFor(const Collider& collider);
    void SyncCollider(ColliderEntry& entry);
    void SyncBody(BodyEntry& body);
    void RebuildBody(BodyEntry& body);
    void DetachBody(BodyEntry& body);
    void PlaceObject(ColliderEntry& entry, int group, const Pose& pose);
    void RemoveObject(ColliderEntry& entry);
    void WakeTouching(btCollisionObject* object);
    // Takes a removed object out of the touching index.
    void ForgetTouching(btCollisionObject* object);
    void ApplyPending(BodyEntry& body, float dt);
    void WriteBack();
    void CollectPairs(std::vector<Touch>& contacts, std::vector<Touch>& overlaps);
    static void Report(PairList& tracked, std::vector<Touch>&& now, bool trigger,
                       std::vector<PairEvent>& events);
    void Deliver(std::vector<PairEvent>& events);
    static PairState* FindPair(PairList& pairs, const PairKey& key);
    // The keys of every tracked pair by each of its colliders' ids: made when a collider is removed
    // after the lists changed, so steps without removals pay nothing for it.
    void IndexPairs();
    void UpdateQueryBounds();
    void RayTest(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, bool all,
                 std::vector<RaycastHit>& hits);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btHashedOverlappingPairCache> pairCache_; // outlives the broadphase over it
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;

    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::unique_ptr<BodyEntry>> bodies_;
    std::map<std::uint64_t, std::unique_ptr<ColliderEntry>> colliders_;
    PairList contacts_;
    PairList overlaps_;
    std::map<std::uint64_t, std::vector<PairKey>> pairsOf_; // collider id -> its tracked pairs
    bool pairsIndexed_ = true;
    // Each object's contact manifolds' other objects: made on the first wake after the manifolds
    // changed (a step, an object added), then kept in step with the removals, so that unloading N
    // resting bodies looks at each one's own contacts instead of every manifold N times.
    std::unordered_map<const btCollisionObject*, std::vector<btCollisionObject*>> touching_;
    std::unordered_set<const btCollisionObject*> removedSinceIndex_; // gone: never woken through it
    bool touchingIndexed_ = false;
    bool boundsStale_ = true;
};

} // namespace engine
