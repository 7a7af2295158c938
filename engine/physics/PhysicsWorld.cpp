#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsPairCache.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsShapes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using bullet::ToBt;
using bullet::ToGlm;

namespace {

// Below these speeds for two seconds a body falls asleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// The bullet:: prefix is needed: inside the unnamed namespace this overload hides the ToBt brought
// in by the using-declaration above.
btTransform ToBt(const PhysicsWorld::Pose& pose) {
    return btTransform(bullet::ToBt(pose.rotation), bullet::ToBt(pose.position));
}

PhysicsWorld::Pose ObjectPose(const SceneObject& object) {
    return {object.transform().position(), object.transform().rotation()};
}

// The shape's pose in the body object's unscaled frame, from local transforms only: it stays
// bit-identical while the body moves, so only real changes rebuild the body.
PhysicsWorld::Pose PoseInBody(const Collider& collider, const SceneObject& bodyObject) {
    // Collected from the collider upwards, without the body's object, then walked in reverse so
    // that parents apply first. A collider on the body's own object leaves the chain empty and
    // gets the identity rotation.
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = &collider.sceneObject(); o && o != &bodyObject; o = o->parent())
        chain.push_back(o);
    // Starting with the body's scale puts the result in world units, since a Bullet body carries
    // no scale: a child at local (1, 0, 0) under a body scaled by 2 ends up at (2, 0, 0).
    glm::mat4 m = glm::scale(glm::mat4(1.0f), bodyObject.transform().lossyScale());
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform& t = (*it)->transform();
        m = m * glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
            glm::scale(glm::mat4(1.0f), t.localScale());
        // Rotation is accumulated apart from the matrix, because scale mixed into the matrix would
        // spoil a rotation extracted from it.
        rotation = rotation * t.localRotation();
    }
    return {glm::vec3(m * glm::vec4(collider.center, 1.0f)), glm::normalize(rotation)};
}

// The per-step damping Bullet wants, (1 - d)^dt, for a velocity divided by 1 + drag * dt.
float BulletDamping(float drag, float dt) {
    // The negated test also sends NaN to zero damping.
    if (!(drag > 0.0f)) return 0.0f;
    // With drag 2 and dt 0.5 the velocity should halve: 0.5^(1 / 0.5) = 0.25, so d = 0.75, and
    // Bullet's (1 - 0.75)^0.5 gives 0.5 again.
    return 1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt);
}

// A root object has depth 0, its child 1. WriteBack sorts by this.
int Depth(const SceneObject& object) {
    int depth = 0;
    for (const SceneObject* o = object.parent(); o; o = o->parent())
        ++depth;
    return depth;
}

bool IsZero(const glm::vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Keeps the two sides of a pair apart when they move with the same body.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // An installed callback replaces Bullet's own group and mask test, so it is repeated here;
        // both sides must accept the other.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* t0 = static_cast<const PhysicsWorld::ObjectTag*>(
            static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* t1 = static_cast<const PhysicsWorld::ObjectTag*>(
            static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        // Colliders without a body have a null body in their tag. The test for null keeps two of
        // them from counting as parts of the same body.
        return !(t0 && t1 && t0->body && t0->body == t1->body);
    }
};

} // namespace

// The masks must stay symmetric, because PairFilter checks both directions: a group added to one
// case needs its counterpart in the other. Static and kinematic shapes do not pair with each other
// or among themselves, and a trigger without a body does not see static shapes. The default case
// serves group 0, a body without solids, which pairs with nothing.
int PhysicsWorld::MaskOf(int group) {
    switch (group) {
    case kGroupStatic:
        return kGroupDynamic | kGroupBodyTrigger | kGroupQuery;
    case kGroupDynamic:
        return kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupTrigger | kGroupBodyTrigger |
               kGroupQuery;
    case kGroupKinematic:
        return kGroupDynamic | kGroupTrigger | kGroupBodyTrigger | kGroupQuery;
    case kGroupTrigger:
        return kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
    case kGroupBodyTrigger:
        return kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupTrigger | kGroupBodyTrigger;
    default:
        return 0;
    }
}

bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int part0, int index0,
                      const btCollisionObjectWrapper* object1, int part1, int index1);

PhysicsWorld::PhysicsWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      pairCache_(MakeIndexedPairCache()), broadphase_(std::make_unique<btDbvtBroadphase>(pairCache_.get())),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get())),
      pairFilter_(std::make_unique<PairFilter>()) {
    world_->setGravity(ToBt(Physics::kDefaultGravity));
    world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
    // Friction and bounciness are per collider, also inside a body's compound.
    gContactAddedCallback = &CombineMaterials;
}

PhysicsWorld::~PhysicsWorld() {
    // Bullet's world still touches its objects as it goes, so they leave it first.
    for (auto& [id, c] : colliders_) {
        if (c->object) world_->removeCollisionObject(c->object.get());
        // Id 0 means not registered, so a component that outlives this world no longer refers to
        // an entry in it.
        c->collider->physicsId_ = 0;
    }
    for (auto& [id, b] : bodies_) {
        if (b->inWorld) world_->removeRigidBody(b->body.get());
        b->rigidbody->physicsId_ = 0;
    }
    // Bodies and their compounds point at shapes owned by the collider entries, so they go first.
    bodies_.clear();
    colliders_.clear();
}

// Only registers the component; the Bullet body is built by the next Sync, which finds the entry
// without one. A second call for a registered body does nothing.
void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.physicsId_ != 0) return;
    auto entry = std::make_unique<BodyEntry>();
    entry->id = nextId_++;
    entry->rigidbody = &body;
    body.physicsId_ = entry->id;
    bodies_.emplace(entry->id, std::move(entry));
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    auto it = bodies_.find(body.physicsId_);
    body.physicsId_ = 0;
    if (it == bodies_.end()) return;
    BodyEntry& b = *it->second;
    DetachBody(b);
    // Its colliders turn static (or join another body) at the next sync. Only its own are looked
    // at, so a scene change that unloads every body costs what it holds, not bodies times colliders.
    for (ColliderEntry* c : b.members) {
        if (c->trigger) RemoveObject(*c);
        c->body = nullptr;
    }
    bodies_.erase(it);
}

// As with AddBody, nothing enters the simulation yet: SyncCollider makes the shape. Ids come from
// the same counter as those of bodies.
void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.physicsId_ != 0) return;
    auto entry = std::make_unique<ColliderEntry>();
    entry->id = nextId_++;
    entry->collider = &collider;
    collider.physicsId_ = entry->id;
    colliders_.emplace(entry->id, std::move(entry));
}

// Counts bodies in the simulation, not registered ones: a body just added is left out until the
// next Sync.
std::size_t PhysicsWorld::bodyCount() const {
    return static_cast<std::size_t>(
        std::count_if(bodies_.begin(), bodies_.end(), [](const auto& b) { return b.second->inWorld; }));
}

glm::vec3 PhysicsWorld::gravity() const {
    return ToGlm(world_->getGravity());
}

// Bullet skips bodies flagged BT_DISABLE_WORLD_GRAVITY here, so those with useGravity off keep
// their zero gravity.
void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    world_->setGravity(ToBt(gravity));
}

// Null when there is no attached rigidbody or it is not registered here; SyncCollider then treats
// the collider as having no body.
PhysicsWorld::BodyEntry* PhysicsWorld::FindBodyFor(const Collider& collider) {
    Rigidbody* body = collider.attachedRigidbody();
    if (!body || body->physicsId_ == 0) return nullptr;
    auto it = bodies_.find(body->physicsId_);
    return it == bodies_.end() ? nullptr : it->second.get();
}

// Colliders have to go first: SyncCollider fills each body's nextSolids and may mark bodies dirty,
// and SyncBody then acts on both and empties the list.
void PhysicsWorld::Sync() {
    for (auto& [id, c] : colliders_)
        SyncCollider(*c);
    for (auto& [id, b] : bodies_)
        SyncBody(*b);
}

void PhysicsWorld::SyncCollider(ColliderEntry& c) {
    Collider& collider = *c.collider;
    const Transform& t = collider.transform();
    BodyEntry* body = FindBodyFor(collider);
    const bool trigger = collider.isTrigger;
    const bool solid = body && !trigger;
    const bool wasSolid = c.body && !c.trigger;
    c.friction = collider.friction;
    c.bounciness = collider.bounciness;

    // A body whose compound holds this shape leaves the simulation before the shape changes.
    if (wasSolid && (c.body != body || trigger)) DetachBody(*c.body);
    const ShapeSpec shapeSpec = ShapeSpecOf(collider, t.lossyScale());
    if (!c.shape || shapeSpec != c.shapeSpec) {
        if (wasSolid) DetachBody(*c.body);
        RemoveObject(c);
        c.shape = MakeShape(shapeSpec);
        c.shapeSpec = shapeSpec;
        c.volume = ShapeVolume(shapeSpec);
    }
    if (c.body != body) {
        if (c.body) std::erase(c.body->members, &c);
        if (body) body->members.push_back(&c);
        c.body = body;
    }
    c.trigger = trigger;

    if (solid) {
        RemoveObject(c);
        c.pose = PoseInBody(collider, body->rigidbody->sceneObject());
        body->nextSolids.push_back(&c);
        return;
    }
    const int group = trigger ? (body ? kGroupBodyTrigger : kGroupTrigger) : kGroupStatic;
    PlaceObject(c, group, {t.TransformPoint(collider.center), t.rotation()});
}

void PhysicsWorld::PlaceObject(ColliderEntry& c, int group, const Pose& pose) {
    if (c.object && (group != c.group || c.tag.body != c.body)) RemoveObject(c);
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (group == kGroupStatic)
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        else
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.object->setCollisionFlags(flags);
        // Static shapes rest like Bullet's static bodies; triggers stay awake so that they see
        // sleeping bodies come and go as they move.
        c.object->forceActivationState(group == kGroupStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        c.tag = {c.body, &c};
        c.object->setUserPointer(&c.tag);
        c.object->setWorldTransform(ToBt(pose));
        world_->addCollisionObject(c.object.get(), group, MaskOf(group));
        touchingIndexed_ = false;
        c.group = group;
        c.pose = pose;
        boundsStale_ = true;
        return;
    }
    if (pose == c.pose) return;
    c.object->setWorldTransform(ToBt(pose));
    c.pose = pose;
    boundsStale_ = true;
    if (group == kGroupStatic) WakeTouching(c.object.get());
}

void PhysicsWorld::RemoveObject(ColliderEntry& c) {
    if (!c.object) return;
    WakeTouching(c.object.get());
    world_->removeCollisionObject(c.object.get());
    ForgetTouching(c.object.get());
    c.object.reset();
    boundsStale_ = true;
}

void PhysicsWorld::WakeTouching(btCollisionObject* object) {
    if (!touchingIndexed_) {
        touching_.clear();
        removedSinceIndex_.clear();
        const int count = dispatcher_->getNumManifolds();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
            auto* a = const_cast<btCollisionObject*>(manifold->getBody0());
            auto* b = const_cast<btCollisionObject*>(manifold->getBody1());
            touching_[a].push_back(b);
            touching_[b].push_back(a);
        }
        touchingIndexed_ = true;
    }
    auto it = touching_.find(object);
    if (it == touching_.end()) return;
    for (btCollisionObject* other : it->second)
        if (!removedSinceIndex_.contains(other) && !other->isStaticOrKinematicObject()) other->activate(true);
}

void PhysicsWorld::ForgetTouching(btCollisionObject* object) {
    // Bullet dropped its manifolds. Nothing new can sit at its address before the index is made
    // again, as only an addition to the world brings a new object.
    touching_.erase(object);
    removedSinceIndex_.insert(object);
}

void PhysicsWorld::DetachBody(BodyEntry& b) {
    b.dirty = true;
    if (!b.inWorld) return;
    WakeTouching(b.body.get());
    world_->removeRigidBody(b.body.get());
    ForgetTouching(b.body.get());
    b.inWorld = false;
    boundsStale_ = true;
}

void PhysicsWorld::SyncBody(BodyEntry& b) {
    Rigidbody& rb = *b.rigidbody;
    // A newly registered body has no Bullet body yet and is rebuilt here, so below this block
    // b.body exists.
    bool rebuild = b.dirty || !b.body || b.nextSolids != b.solids || rb.isKinematic != b.kinematic ||
                   rb.simulatedMass() != b.mass;
    // Reached only when both solid lists are equal, so the indices match the poses and specs saved
    // by RebuildBody.
    for (std::size_t i = 0; !rebuild && i < b.solids.size(); ++i)
        rebuild = b.solids[i]->pose != b.solidPoses[i] || b.solids[i]->shapeSpec != b.solidSpecs[i];
    if (rebuild) {
        RebuildBody(b);
    } else {
        const Pose now = ObjectPose(rb.sceneObject());
        // WriteBack stores the pose it leaves behind, so for a dynamic body a difference means
        // that something else moved the object or one of its parents.
        if (now != b.pose) {
            // Bullet's frame is the object's pose times principal; WriteBack applies the inverse.
            const btTransform target = ToBt(now) * b.principal;
            if (b.kinematic) {
                // The previous pose stays as Bullet's interpolation pose: the step sweeps from
                // there and pushes with the velocity that takes.
                b.body->setWorldTransform(target);
            } else {
                // Unlike setWorldTransform, this also sets the interpolation pose and refreshes
                // the world inertia, so the body jumps there without a sweep.
                b.body->setCenterOfMassTransform(target);
                b.body->activate(true);
            }
            b.pose = now;
            boundsStale_ = true;
        }
        if (rb.useGravity != b.useGravity) {
            b.useGravity = rb.useGravity;
            // The flag governs what later changes of the world's gravity do to this body; the
            // setGravity call after it changes the gravity acting on it now.
            b.body->setFlags(rb.useGravity ? b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                           : b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(rb.useGravity ? world_->getGravity() : btVector3(0, 0, 0));
            b.body->activate(true);
        }
        // b.velocity is the value of the last exchange, so only a velocity assigned in the scene
        // since then gets through and overrides the simulated one.
        if (!b.kinematic && rb.velocity != b.velocity) {
            b.body->setLinearVelocity(ToBt(rb.velocity));
            b.velocity = rb.velocity;
            b.body->activate(true);
        }
        if (!b.kinematic && rb.angularVelocity != b.angularVelocity) {
            b.body->setAngularVelocity(ToBt(rb.angularVelocity));
            b.angularVelocity = rb.angularVelocity;
            b.body->activate(true);
        }
    }
    // RebuildBody has copied the list by now; without clearing, the next Sync would append the
    // same solids again.
    b.nextSolids.clear();
    if (rb.wakeRequested_) {
        rb.wakeRequested_ = false;
        b.body->activate(true);
    }
}

void PhysicsWorld::RebuildBody(BodyEntry& b) {
    DetachBody(b);
    Rigidbody& rb = *b.rigidbody;
    b.solids = b.nextSolids;
    b.solidPoses.clear();
    b.solidSpecs.clear();
    for (const ColliderEntry* c : b.solids) {
        b.solidPoses.push_back(c->pose);
        b.solidSpecs.push_back(c->shapeSpec);
    }
    const bool kinematic = rb.isKinematic;
    const float mass = rb.simulatedMass();

    // One solid is the body's shape itself, its frame the body frame. Several make a compound
    // in which each weighs its share of the mass by volume (one density for the whole body); the
    // body frame then sits at the centre of mass along the principal axes of inertia.
    std::unique_ptr<btCompoundShape> compound;
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass); // a ball of diameter 1 without solids
    btCollisionShape* shape = nullptr;
    if (b.solids.empty()) {
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
    } else if (b.solids.size() == 1) {
        shape = b.solids.front()->shape.get();
        principal = ToBt(b.solids.front()->pose);
        shape->calculateLocalInertia(mass, inertia);
    } else {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        shape = compound.get();
        float volume = 0.0f;
        for (const ColliderEntry* c : b.solids) {
            compound->addChildShape(ToBt(c->pose), c->shape.get());
            volume += c->volume;
        }
        std::vector<btScalar> masses;
        for (const ColliderEntry* c : b.solids)
            masses.push_back(volume > 0.0f ? mass * c->volume / volume
                                           : mass / static_cast<float>(b.solids.size()));
        compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        const btTransform toPrincipal = principal.inverse();
        const int count = compound->getNumChildShapes();
        for (int i = 0; i < count; ++i)
            compound->updateChildTransform(i, toPrincipal * compound->getChildTransform(i), i + 1 == count);
    }

    const Pose pose = ObjectPose(rb.sceneObject());
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : inertia);
    info.m_startWorldTransform = ToBt(pose) * principal;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    auto body = std::make_unique<btRigidBody>(info);
    int flags = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) {
        // Static flag off, or Bullet would neither sweep it nor work out its velocity.
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        body->forceActivationState(DISABLE_DEACTIVATION);
        rb.velocity = rb.angularVelocity = glm::vec3(0.0f);
    } else {
        body->setLinearVelocity(ToBt(rb.velocity));
        body->setAngularVelocity(ToBt(rb.angularVelocity));
    }
    body->setCollisionFlags(flags);
    if (!rb.useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.tag = {&b, nullptr};
    body->setUserPointer(&b.tag);
    const int group = b.solids.empty() ? 0 : (kinematic ? kGroupKinematic : kGroupDynamic);
    world_->addRigidBody(body.get(), group, MaskOf(group));
    touchingIndexed_ = false;
    if (!rb.useGravity) body->setGravity(btVector3(0, 0, 0));

    b.body = std::move(body); // the old body goes before the compound it points at
    b.compound = std::move(compound);
    b.principal = principal;
    b.inWorld = true;
    b.dirty = false;
    b.mass = mass;
    b.kinematic = kinematic;
    b.useGravity = rb.useGravity;
    b.drag = b.angularDrag = -1.0f; // damping is set again at the next step
    b.pose = pose;
    b.velocity = rb.velocity;
    b.angularVelocity = rb.angularVelocity;
    boundsStale_ = true;
}

// Runs after Sync, which guarantees b.body.
void PhysicsWorld::ApplyPending(BodyEntry& b, float dt) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
        // Forces queued on a kinematic body are dropped, not saved up until it turns dynamic.
        rb.ClearPending();
        return;
    }
    // The converted damping depends on the step length, so a new dt also requires setting it
    // again.
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != b.dampingStep) {
        body.setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampingStep = dt;
    }
    const float inverseMass = 1.0f / b.mass;
    // Forces and accelerations act over the step, impulses and velocity changes at once. With mass
    // 2 and dt 0.02, a force of 10 adds 0.1, an acceleration of 10 adds 0.2 and an impulse of 10
    // adds 5.
    const glm::vec3 dv = rb.pendingForce_ * (inverseMass * dt) + rb.pendingAcceleration_ * dt +
                         rb.pendingImpulse_ * inverseMass + rb.pendingVelocityChange_;
    const glm::vec3 angularImpulse = rb.pendingTorque_ * dt + rb.pendingTorqueImpulse_;
    // Torque goes through the world inverse inertia; angular acceleration and velocity change
    // bypass it, as they are independent of mass.
    const glm::vec3 dw = ToGlm(body.getInvInertiaTensorWorld() * ToBt(angularImpulse)) +
                         rb.pendingAngularAcceleration_ * dt + rb.pendingAngularVelocityChange_;
    // Waking only on a real change lets a body without input fall asleep.
    if (!IsZero(dv) || !IsZero(dw)) {
        body.setLinearVelocity(body.getLinearVelocity() + ToBt(dv));
        body.setAngularVelocity(body.getAngularVelocity() + ToBt(dw));
        body.activate(true);
    }
    rb.ClearPending();
    // Saved before the simulation, so these are the dynamic body's values before contacts are
    // solved; Step fills them for kinematic bodies afterwards.
    b.stepVelocity = ToGlm(body.getLinearVelocity());
    b.stepAngularVelocity = ToGlm(body.getAngularVelocity());
    b.stepCenter = ToGlm(body.getCenterOfMassPosition());
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f)) return;
    Sync();
    for (auto& [id, b] : bodies_)
        ApplyPending(*b, dt);
    world_->stepSimulation(dt, 0);
    touchingIndexed_ = false;
    boundsStale_ = true;
    for (auto& [id, b] : bodies_) {
        if (!b->kinematic) continue;
        // Bullet worked these out from the pose the step swept from.
        b->stepVelocity = ToGlm(b->body->getLinearVelocity());
        b->stepAngularVelocity = ToGlm(b->body->getAngularVelocity());
        b->stepCenter = ToGlm(b->body->getCenterOfMassPosition());
    }
    WriteBack();

    std::vector<Touch> contacts, overlaps;
    CollectPairs(contacts, overlaps);
    std::vector<PairEvent> events;
    Report(contacts_, std::move(contacts), false, events);
    Report(overlaps_, std::move(overlaps), true, events);
    pairsIndexed_ = false;
    Deliver(events);
}

void PhysicsWorld::WriteBack() {
    // Parents first: a body's pose is written over whatever its moved parent did to it.
    std::vector<std::pair<int, BodyEntry*>> order;
    // Kinematic bodies are driven by their transforms, so nothing is written back to them.
    for (auto& [id, b] : bodies_)
        if (!b->kinematic && b->inWorld) order.emplace_back(Depth(b->rigidbody->sceneObject()), b.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : order) {
        Rigidbody& rb = *b->rigidbody;
        const btRigidBody& body = *b->body;
        // Undoes the shift to the centre of mass to get the object's own pose.
        const btTransform object = body.getWorldTransform() * b->principal.inverse();
        const btQuaternion rotation = object.getRotation();
        const btVector3 position = object.getOrigin();
        Transform& transform = rb.transform();
        transform.SetPosition(ToGlm(position));
        transform.SetRotation(ToGlm(rotation));
        // Read back from the transform, not taken from Bullet: any rounding in between would look
        // like a move to the exact comparison in SyncBody.
        b->pose = ObjectPose(rb.sceneObject());
        // Both copies get the same value, so the next sync reacts only to later assignments.
        rb.velocity = b->velocity = ToGlm(body.getLinearVelocity());
        rb.angularVelocity = b->angularVelocity = ToGlm(body.getAngularVelocity());
    }
}

// False for unregistered or detached bodies, and for kinematic ones, whose deactivation is
// disabled.
bool PhysicsWorld::IsSleeping(const Rigidbody& body) const {
    auto it = bodies_.find(body.physicsId_);
    if (it == bodies_.end() || !it->second->inWorld || it->second->kinematic) return false;
    return it->second->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(Rigidbody& body) {
    auto it = bodies_.find(body.physicsId_);
    if (it == bodies_.end() || !it->second->body) {
        // Before the first sync there is nothing to wake, so the request waits on the component
        // until SyncBody honours it.
        body.wakeRequested_ = true;
        return;
    }
    it->second->body->activate(true);
}

// Combines the current transform with the offset from the last rebuild, so it follows an object
// moved since the last step. On false, out is left untouched.
bool PhysicsWorld::CenterOfMass(const Rigidbody& body, glm::vec3& out) const {
    auto it = bodies_.find(body.physicsId_);
    if (it == bodies_.end() || !it->second->body) return false;
    const Transform& t = body.transform();
    out = t.position() + t.rotation() * ToGlm(it->second->principal.getOrigin());
    return true;
}

// Adding, removing or moving an object sets boundsStale_; the flag lets a series of queries pay
// for one refresh only.
void PhysicsWorld::UpdateQueryBounds() {
    if (!boundsStale_) return;
    world_->updateAabbs();
    boundsStale_ = false;
}

} // namespace engine
