// Contacts, trigger overlaps and ray casts: reading Bullet's results back as colliders.

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"

#include <algorithm>
#include <cmath>

namespace engine {

using bullet::ToBt;
using bullet::ToGlm;

namespace {

// A body is its one solid, or a compound that names its child by index; every other object is
// one collider.
PhysicsWorld::ColliderEntry* Resolve(const btCollisionObject* object, int childIndex) {
    // The tag set as the user pointer leads back from Bullet's object to the engine's entries. A
    // collider in the tag wins outright; otherwise the tag's body is searched by child index.
    auto* tag = static_cast<const PhysicsWorld::ObjectTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (!tag->body) return nullptr;
    const auto& solids = tag->body->solids;
    if (childIndex >= 0 && childIndex < static_cast<int>(solids.size())) return solids[childIndex];
    // Without a usable index, such as the -1 that RayCollector stores, a body with one solid is
    // still unambiguous. With several solids there is no telling which was meant, so callers must
    // be ready for null.
    return solids.size() == 1 ? solids.front() : nullptr;
}

// Velocity of the body's material at a world point: linear velocity plus spin crossed with the arm
// from the centre. A spin of (0, 2, 0) and an arm of (1, 0, 0) add (0, 0, -2). A collider without
// a body counts as at rest.
glm::vec3 VelocityAt(const PhysicsWorld::ColliderEntry& c, const glm::vec3& point) {
    if (!c.body) return glm::vec3(0.0f);
    const PhysicsWorld::BodyEntry& b = *c.body;
    return b.stepVelocity + glm::cross(b.stepAngularVelocity, point - b.stepCenter);
}

Rigidbody* BodyOf(const PhysicsWorld::ColliderEntry& c) {
    return c.body ? c.body->rigidbody : nullptr;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The behaviours that hear about a collider now: the enabled ones on its object and on its
// body's object, less the physics components, which have no hooks of their own.
std::vector<Behaviour*> Listeners(const Collider& collider, const Rigidbody* body) {
    // The collider's own object comes first, then the body's. The pointers are good only until a
    // hook runs, so Deliver turns them into references before calling anything.
    std::vector<Behaviour*> out;
    auto add = [&](const SceneObject& object) {
        if (!object.activeInHierarchy()) return;
        for (const auto& component : object.components()) {
            const TypeInfo& type = component->type();
            if (&type == &TypeOf<Rigidbody>() || type.IsA(TypeOf<Collider>())) continue;
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get());
                behaviour && behaviour->isActiveAndEnabled())
                out.push_back(behaviour);
        }
    };
    add(collider.sceneObject());
    // With the body on the collider's own object, a second add would make each behaviour hear the
    // same event twice.
    if (body && &body->sceneObject() != &collider.sceneObject()) add(body->sceneObject());
    return out;
}

// One raw hit: fraction is the share of the ray's length travelled, and normal is in world space
// but not necessarily of unit length.
struct RayCandidate {
    const btCollisionObject* object;
    int childIndex;
    float fraction;
    glm::vec3 normal;
};

// Every hit along the ray; the caller filters and sorts them.
class RayCollector final : public btCollisionWorld::RayResultCallback {
public:
    RayCollector() {
        // This mask decides which objects can be hit at all; RayTest does not look at the trigger
        // flag afterwards.
        m_collisionFilterGroup = PhysicsWorld::kGroupQuery;
        m_collisionFilterMask =
            PhysicsWorld::kGroupStatic | PhysicsWorld::kGroupDynamic | PhysicsWorld::kGroupKinematic;
    }

    // Returning m_closestHitFraction unchanged keeps Bullet from shortening the ray, so colliders
    // behind this one are still reported. Returning the hit's own fraction would lose them.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_collisionObject;
        // For a compound, Bullet passes the child's index in m_triangleIndex; with no shape info
        // there is no child, hence -1.
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hits.push_back({object, child, result.m_hitFraction, ToGlm(normal)});
        m_collisionObject = object;
        return m_closestHitFraction;
    }

    std::vector<RayCandidate> hits;
};

// Whether the collider's shape holds a world point (on its surface counts).
bool Holds(const PhysicsWorld::ColliderEntry& c, const btCollisionObject* object, int childIndex,
           const glm::vec3& worldPoint) {
    // A compound's child has its own offset within the body, which must be applied before the
    // point is brought into the shape's local space.
    btTransform pose = object->getWorldTransform();
    if (const btCollisionShape* shape = object->getCollisionShape(); shape->isCompound() && childIndex >= 0)
        pose = pose * static_cast<const btCompoundShape*>(shape)->getChildTransform(childIndex);
    const glm::vec3 p = ToGlm(pose.invXform(ToBt(worldPoint)));
    const glm::vec3& dims = c.shapeSpec.dims;
    // The meaning of dims depends on the kind: half extents for a box, the radius in x for a
    // sphere, and for a capsule the radius in x with the full height in y.
    switch (c.shapeSpec.kind) {
    case ColliderShape::Box:
        return std::abs(p.x) <= dims.x && std::abs(p.y) <= dims.y && std::abs(p.z) <= dims.z;
    case ColliderShape::Sphere:
        return glm::length(p) <= dims.x;
    case ColliderShape::Capsule: {
        // Half the length of the capsule's inner segment: radius 0.5 and height 2 give 0.5. A
        // height below twice the radius would go negative, so it becomes 0 and the capsule is
        // tested as a sphere; std::clamp below also needs its bounds in order.
        const float half = std::max(0.0f, 0.5f * dims.y - dims.x);
        glm::vec3 onAxis(0.0f);
        onAxis[c.shapeSpec.axis] = std::clamp(p[c.shapeSpec.axis], -half, half);
        return glm::distance(p, onAxis) <= dims.x;
    }
    }
    return false;
}

} // namespace

// Friction and bounciness of a contact: the two colliders' values averaged.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int, int index0,
                      const btCollisionObjectWrapper* object1, int, int index1) {
    const PhysicsWorld::ColliderEntry* c0 = Resolve(object0->getCollisionObject(), index0);
    const PhysicsWorld::ColliderEntry* c1 = Resolve(object1->getCollisionObject(), index1);
    // If either side cannot be resolved, the values Bullet has already combined stay in place.
    if (c0 && c1) {
        point.m_combinedFriction = 0.5f * (c0->friction + c1->friction);
        point.m_combinedRestitution = 0.5f * (c0->bounciness + c1->bounciness);
    }
    return true;
}

// Turns Bullet's manifolds into two lists, solid contacts and trigger overlaps, each sorted by key
// with one entry per pair. Report's merge and FindPair's binary search both depend on that order.
void PhysicsWorld::CollectPairs(std::vector<Touch>& contacts, std::vector<Touch>& overlaps) {
    const int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& p = manifold->getContactPoint(j);
            ColliderEntry* c0 = Resolve(manifold->getBody0(), p.m_index0);
            ColliderEntry* c1 = Resolve(manifold->getBody1(), p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // One trigger is enough to make the whole pair an overlap, even when the other side is
            // solid.
            const bool trigger = c0->trigger || c1->trigger;
            const float distance = p.getDistance();
            // Triggers need a real overlap; solids touch within the contact offset.
            if (trigger ? distance > 0.0f : distance > kContactOffset) continue;
            // The lower id always becomes a, so a pair has one key whichever way round Bullet
            // holds it: ids 7 and 3 give key {3, 7} with collider 3 as a.
            const bool swapped = c0->id > c1->id;
            ColliderEntry* a = swapped ? c1 : c0;
            ColliderEntry* b = swapped ? c0 : c1;
            const PairKey key{a->id, b->id};
            std::vector<Touch>& touches = trigger ? overlaps : contacts;
            // A manifold's points come together; pairs spread over several manifolds merge below.
            if (touches.empty() || touches.back().key != key)
                touches.push_back({key, a, b, glm::vec3(0.0f), {}});
            // An overlap needs only its key and its two colliders; points and velocity are for
            // solid contacts.
            if (trigger) continue;
            Touch& touch = touches.back();
            // Bullet's normal points from body 1 towards body 0.
            const glm::vec3 normal = ToGlm(p.m_normalWorldOnB);
            const glm::vec3 point = 0.5f * (ToGlm(p.getPositionWorldOnA()) + ToGlm(p.getPositionWorldOnB()));
            // Taken at the first point only, and as b minus a, which is what side 0 sees as the
            // other's velocity relative to its own. Deliver negates it for side 1.
            if (touch.points.empty()) touch.relativeVelocity = VelocityAt(*b, point) - VelocityAt(*a, point);
            // The stored normal points from b towards a. Unswapped, a is body 0 and Bullet's
            // normal already does so; swapped, it has to be flipped.
            touch.points.push_back({point, swapped ? -normal : normal, distance});
        }
    }
    for (std::vector<Touch>* touches : {&contacts, &overlaps}) {
        // Sorting brings separate runs of one pair together, as the merge compares neighbours
        // only. A stable sort keeps the runs in manifold order, so the velocity that survives is
        // that of the first point found.
        std::stable_sort(touches->begin(), touches->end(),
                         [](const Touch& x, const Touch& y) { return x.key < y.key; });
        std::vector<Touch> merged;
        merged.reserve(touches->size());
        for (Touch& touch : *touches) {
            if (!merged.empty() && merged.back().key == touch.key)
                merged.back().points.insert(merged.back().points.end(), touch.points.begin(),
                                            touch.points.end());
            else
                merged.push_back(std::move(touch));
        }
        *touches = std::move(merged);
    }
}

void PhysicsWorld::Report(PairList& tracked, std::vector<Touch>&& now, bool trigger,
                          std::vector<PairEvent>& events) {
    PairList next;
    next.reserve(now.size());
    auto old = tracked.begin();
    auto exit = [&](std::pair<PairKey, PairState>& ended) {
        PairEvent e;
        e.kind = EventKind::Exit;
        e.trigger = trigger;
        e.key = ended.first;
        e.relativeVelocity = ended.second.relativeVelocity;
        e.ended = std::move(ended.second);
        events.push_back(std::move(e));
    };
    for (Touch& touch : now) {
        while (old != tracked.end() && (old->first < touch.key || old->second.gone)) {
            if (old->second.gone)
                ++old;
            else
                exit(*old++);
        }
        PairEvent e;
        e.trigger = trigger;
        e.key = touch.key;
        e.relativeVelocity = touch.relativeVelocity;
        e.points = std::move(touch.points);
        Rigidbody* bodyA = BodyOf(*touch.a);
        Rigidbody* bodyB = BodyOf(*touch.b);
        if (old != tracked.end() && old->first == touch.key) {
            e.kind = EventKind::Stay;
            PairState& state = old->second;
            state.relativeVelocity = touch.relativeVelocity;
            if (state.bodyA.get() != bodyA) state.bodyA = bodyA;
            if (state.bodyB.get() != bodyB) state.bodyB = bodyB;
            next.push_back(std::move(*old++));
        } else {
            e.kind = EventKind::Enter;
            next.push_back(
                {touch.key, {touch.a->collider, touch.b->collider, bodyA, bodyB, touch.relativeVelocity}});
        }
        events.push_back(std::move(e));
    }
    for (; old != tracked.end(); ++old)
        if (!old->second.gone) exit(*old);
    tracked = std::move(next);
}

void PhysicsWorld::IndexPairs() {
    pairsIndexed_ = true;
    pairsOf_.clear();
    for (const PairList* list : {&contacts_, &overlaps_})
        for (const auto& [key, state] : *list) {
            pairsOf_[key.first].push_back(key);
            pairsOf_[key.second].push_back(key);
        }
}

PhysicsWorld::PairState* PhysicsWorld::FindPair(PairList& pairs, const PairKey& key) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const auto& entry, const PairKey& k) { return entry.first < k; });
    return it != pairs.end() && it->first == key && !it->second.gone ? &it->second : nullptr;
}

// Calls the hooks for each event, first for side 0 (a, the lower id), then for side 1. Hooks may
// come back into RemoveCollider, which changes the tracked lists and runs a nested Deliver, so the
// pair is looked up afresh for each side.
void PhysicsWorld::Deliver(std::vector<PairEvent>& events) {
    for (PairEvent& e : events) {
        PairList& tracked = e.trigger ? overlaps_ : contacts_;
        for (int side = 0; side < 2; ++side) {
            if (e.muted[side]) continue;
            // An enter or stay is dropped once an earlier hook has ended the pair.
            PairState* state = e.kind == EventKind::Exit ? &e.ended : FindPair(tracked, e.key);
            // The pair is gone for both sides, so the other side is not tried either.
            if (!state) break;
            // Set before any hook runs, so that if a hook ends the pair, the nested Exit finds
            // this side as having heard its Enter. A side not yet reached stays unmarked and gets
            // no Exit for a contact it never learned of.
            if (e.kind == EventKind::Enter)
                state->heard[side] = true;
            else if (!state->heard[side])
                continue;
            Collider* self = (side == 0 ? state->a : state->b).get();
            Collider* other = (side == 0 ? state->b : state->a).get();
            if (!self || !other) continue;
            const std::vector<Behaviour*> listeners =
                Listeners(*self, (side == 0 ? state->bodyA : state->bodyB).get());
            if (listeners.empty()) continue;

            // Hooks may end the pair, free either side or reshuffle the pair list: from here on
            // everything is held by reference and looked up again.
            const std::vector<Ref<Behaviour>> receivers(listeners.begin(), listeners.end());
            const Ref<Collider> selfRef = side == 0 ? state->a : state->b;
            const Ref<Collider> otherRef = side == 0 ? state->b : state->a;
            Collision collision;
            // Trigger hooks are handed just the other collider, so the collision stays empty for
            // them.
            if (!e.trigger) {
                collision.collider = otherRef;
                collision.rigidbody = side == 0 ? state->bodyB : state->bodyA;
                collision.sceneObject = &other->sceneObject();
                // If a moves at (1, 0, 0) into a resting b, the stored value is (-1, 0, 0); side 0
                // gets it as it is and side 1 gets (1, 0, 0).
                collision.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
                for (const PairPoint& p : e.points)
                    collision.contacts.push_back(
                        {p.point, side == 0 ? p.normal : -p.normal, p.separation, selfRef, otherRef});
            }
            for (const Ref<Behaviour>& receiver : receivers) {
                other = otherRef.get();
                // Checked again before each call, as the previous receiver may have destroyed a
                // collider or ended the pair. An Exit skips the lookup because its pair has
                // already left the list. state is not used in this loop, since it may dangle after
                // the first hook.
                if (!selfRef || !other || (e.kind != EventKind::Exit && !FindPair(tracked, e.key))) break;
                Behaviour* behaviour = receiver.get();
                // A receiver that an earlier hook freed, disabled or deactivated is passed over
                // alone; the rest still get their call.
                if (!behaviour || !behaviour->isActiveAndEnabled() ||
                    !behaviour->sceneObject().activeInHierarchy())
                    continue;
                switch (e.kind) {
                case EventKind::Enter:
                    e.trigger ? behaviour->OnTriggerEnter(*other) : behaviour->OnCollisionEnter(collision);
                    break;
                case EventKind::Stay:
                    e.trigger ? behaviour->OnTriggerStay(*other) : behaviour->OnCollisionStay(collision);
                    break;
                case EventKind::Exit:
                    e.trigger ? behaviour->OnTriggerExit(*other) : behaviour->OnCollisionExit(collision);
                    break;
                }
            }
        }
    }
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    auto it = colliders_.find(collider.physicsId_);
    collider.physicsId_ = 0;
    if (it == colliders_.end()) return;
    ColliderEntry& c = *it->second;
    if (c.body && !c.trigger) {
        DetachBody(*c.body);
        std::erase(c.body->solids, &c);
    }
    if (c.body) std::erase(c.body->members, &c);
    RemoveObject(c);

    // Its pairs end now, while both sides can still be named. Its own side hears of it only when
    // the collider alone left and its object stays.
    const SceneObject& object = collider.sceneObject();
    const bool objectStays = object.activeInHierarchy() && !object.destroyRequested();
    std::vector<PairEvent> events;
    // Its own pairs only, found through the index: unloading a scene of resting bodies costs what
    // they touch, not bodies times pairs.
    if (!pairsIndexed_) IndexPairs();
    auto own = pairsOf_.find(c.id);
    auto end = [&](PairList& tracked, bool trigger) {
        if (own == pairsOf_.end()) return;
        for (const PairKey& key : own->second) {
            PairState* found = FindPair(tracked, key);
            if (!found) continue;
            PairState& state = *found;
            PairEvent e;
            e.kind = EventKind::Exit;
            e.trigger = trigger;
            e.key = key;
            e.relativeVelocity = state.relativeVelocity;
            e.muted[0] = !objectStays && key.first == c.id;
            e.muted[1] = !objectStays && key.second == c.id;
            e.ended = std::move(state);
            state.gone = true;
            events.push_back(std::move(e));
        }
    };
    end(contacts_, false);
    end(overlaps_, true);
    if (own != pairsOf_.end()) pairsOf_.erase(own);
    colliders_.erase(it);
    Deliver(events);
}

// Appends the filtered hits to hits, nearest first, or just the nearest when all is false.
// Unusable input leaves hits as it was.
void PhysicsWorld::RayTest(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, bool all,
                           std::vector<RaycastHit>& hits) {
    const float length = glm::length(direction);
    // The negated comparison also rejects NaN. Finite components can still overflow the length:
    // 1e30 squared is beyond a float, giving an infinite length that the last test catches.
    if (!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !std::isfinite(length)) return;
    if (!(maxDistance > 0.0f)) return;
    // An infinite maxDistance passes the check above and is cut to 10000 here.
    const float distance = std::min(maxDistance, Physics::kMaxRayDistance);
    const glm::vec3 unit = direction / length;
    // Moved transforms have to reach Bullet before the ray is cast; Holds reads the same poses
    // afterwards.
    Sync();
    UpdateQueryBounds();

    // All hits are gathered even when one is wanted, because the nearest raw hit may be a collider
    // that holds the origin and is dropped below.
    RayCollector collector;
    world_->rayTest(ToBt(origin), ToBt(origin + unit * distance), collector);
    std::vector<std::pair<std::uint64_t, RaycastHit>> found;
    for (const RayCandidate& candidate : collector.hits) {
        const ColliderEntry* c = Resolve(candidate.object, candidate.childIndex);
        // A ray that starts inside a collider does not see it.
        if (!c || Holds(*c, candidate.object, candidate.childIndex, origin)) continue;
        RaycastHit hit;
        // The fraction is of the cut ray, not of direction's length: 0.25 on a ray of 100 is a
        // distance of 25.
        hit.distance = candidate.fraction * distance;
        hit.point = origin + unit * hit.distance;
        const float normalLength = glm::length(candidate.normal);
        // A zero normal cannot be scaled to unit length, so the hit is given one facing back along
        // the ray.
        hit.normal = normalLength > 0.0f ? candidate.normal / normalLength : -unit;
        hit.collider = c->collider;
        hit.rigidbody = BodyOf(*c);
        hit.sceneObject = &c->collider->sceneObject();
        found.emplace_back(c->id, std::move(hit));
    }
    // Equal distances fall back to the lower id, so the order does not depend on the order in
    // which Bullet reported the hits.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x.second.distance != y.second.distance ? x.second.distance < y.second.distance
                                                      : x.first < y.first;
    });
    if (!all && found.size() > 1) found.resize(1);
    for (auto& [id, hit] : found)
        hits.push_back(std::move(hit));
}

// On a miss, hit is left untouched.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit) {
    std::vector<RaycastHit> hits;
    RayTest(origin, direction, maxDistance, false, hits);
    if (hits.empty()) return false;
    hit = std::move(hits.front());
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                 float maxDistance) {
    std::vector<RaycastHit> hits;
    RayTest(origin, direction, maxDistance, true, hits);
    return hits;
}

} // namespace engine
