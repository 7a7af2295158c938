// Collider shapes and sizes, changes between steps, bodies made of several colliders, and ray
// casts.

#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <limits>

namespace engine::test {
namespace {

using PhysicsCollider = PhysicsTest;
using PhysicsRaycast = PhysicsTest;

TEST_F(PhysicsCollider, ShapesRestOnTheirScaledSize) {
    struct Case {
        const char* name;
        ColliderShape shape;
        glm::vec3 size; // box size; sphere: radius in x; capsule: radius, height
        CapsuleDirection direction;
        glm::vec3 scale;
        glm::vec3 center;
        // Height of the object's origin, not of its lowest point. For the off-centre box, scale 2
        // lifts the centre by 2 and makes the half height 1, so the bottom is 1 above the origin
        // and the origin rests at -1.
        float restHeight; // of the object, on a floor at 0
    };
    // The round shapes show which scale counts. A sphere takes the largest axis: 0.5 * 3 = 1.5. A
    // capsule's radius takes the larger of the two axes across it, so the one lying along z
    // doubles to 0.5, while the standing one keeps its radius and doubles its height to 2, resting
    // at 1. The squat capsule is shorter than its own diameter and acts as a sphere of radius 0.5.
    const Case cases[] = {
        {"tall box", ColliderShape::Box, {1, 2, 1}, CapsuleDirection::Y, {1, 1, 1}, {0, 0, 0}, 1.0f},
        {"scaled box", ColliderShape::Box, {1, 1, 1}, CapsuleDirection::Y, {2, 3, 2}, {0, 0, 0}, 1.5f},
        {"box off centre", ColliderShape::Box, {1, 1, 1}, CapsuleDirection::Y, {1, 2, 1}, {0, 1, 0}, -1.0f},
        {"scaled sphere",
         ColliderShape::Sphere,
         {0.5f, 0, 0},
         CapsuleDirection::Y,
         {3, 1, 1},
         {0, 0, 0},
         1.5f},
        {"lying capsule x",
         ColliderShape::Capsule,
         {0.25f, 2, 0},
         CapsuleDirection::X,
         {1, 1, 1},
         {0, 0, 0},
         0.25f},
        {"lying capsule z",
         ColliderShape::Capsule,
         {0.25f, 2, 0},
         CapsuleDirection::Z,
         {1, 2, 1},
         {0, 0, 0},
         0.5f},
        {"standing capsule",
         ColliderShape::Capsule,
         {0.25f, 1, 0},
         CapsuleDirection::Y,
         {1, 2, 1},
         {0, 0, 0},
         1.0f},
        {"squat capsule",
         ColliderShape::Capsule,
         {0.5f, 0.5f, 0},
         CapsuleDirection::Y,
         {1, 1, 1},
         {0, 0, 0},
         0.5f},
    };
    Floor(); // 40 wide
    float x = -18.0f;
    // Keeps pointers into cases, which outlives the list, so results can be matched to
    // expectations after the steps.
    std::vector<std::pair<const Case*, SceneObject*>> dropped;
    for (const Case& c : cases) {
        // x is advanced before use, so the eight objects stand from -14 to 14, on the floor and
        // too far apart to touch. Each starts 0.3 above its rest height and must fall to reach it.
        SceneObject* o = Object(c.name, {x += 4.0f, c.restHeight + 0.3f, 0.0f});
        o->transform().SetLocalScale(c.scale);
        Collider* collider = nullptr;
        switch (c.shape) {
        case ColliderShape::Box:
            collider = o->AddComponent<BoxCollider>();
            static_cast<BoxCollider*>(collider)->size = c.size;
            break;
        case ColliderShape::Sphere:
            collider = o->AddComponent<SphereCollider>();
            static_cast<SphereCollider*>(collider)->radius = c.size.x;
            break;
        case ColliderShape::Capsule: {
            auto* capsule = o->AddComponent<CapsuleCollider>();
            capsule->radius = c.size.x;
            capsule->height = c.size.y;
            capsule->direction = c.direction;
            collider = capsule;
            break;
        }
        }
        collider->center = c.center;
        o->AddComponent<Rigidbody>();
        dropped.emplace_back(&c, o);
    }
    Steps(60);
    for (auto& [c, o] : dropped) {
        SCOPED_TRACE(c->name);
        EXPECT_NEAR(o->transform().position().y, c->restHeight, 0.02f);
        // The absolute value is needed because a quaternion and its negative are the same
        // rotation; w of 1 or -1 both mean no turn.
        EXPECT_NEAR(std::abs(o->transform().rotation().w), 1.0f, 1e-3f) << "dropped level, stays level";
    }
}

TEST_F(PhysicsCollider, ChangesBetweenStepsAreSeenAtOnce) {
    SceneObject* target = Object("Target", {0.0f, 0.0f, 10.0f});
    auto* sphere = target->AddComponent<SphereCollider>();
    const glm::vec3 origin(0.0f), forward(0.0f, 0.0f, 1.0f);
    RaycastHit hit;
    // Asserted rather than expected, since the distance in hit means nothing after a miss.
    ASSERT_TRUE(Physics::Raycast(origin, forward, hit)) << "created this frame, no step yet";
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

    struct Change {
        const char* name;
        std::function<void()> apply;
        float distance;
    };
    // The changes build on each other, so their order matters. Radius 2 puts the near side at 10 -
    // 2 = 8; scale 2 makes the radius 4, giving 6; the centre offset of -1 scales to -2, giving 4;
    // at z = 20 the same shape gives 20 - 2 - 4 = 14.
    const Change changes[] = {
        {"radius", [&] { sphere->radius = 2.0f; }, 8.0f},
        {"scale", [&] { target->transform().SetLocalScale(glm::vec3(2.0f)); }, 6.0f},
        {"centre",
         [&] {
             sphere->center = {0.0f, 0.0f, -1.0f};
         },
         4.0f}, // the centre scales too
        {"move",
         [&] {
             target->transform().SetPosition({0.0f, 0.0f, 20.0f});
         },
         14.0f},
        {"parent",
         [&] {
             // Parenting keeps the world position, so the distance stays 14 and the target now
             // sits 15 beyond its holder.
             target->SetParent(Object("Holder", {0.0f, 0.0f, 5.0f}));
         },
         14.0f},
        {"holder moves",
         [&] {
             // Only the parent is touched here. The target follows to z = 15, and the ray must
             // notice: 15 - 2 - 4 = 9.
             target->parent()->transform().SetPosition({0.0f, 0.0f, 0.0f});
         },
         9.0f},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
        EXPECT_NEAR(hit.distance, change.distance, 1e-3f);
        // Casting again after a step shows that the step neither undoes the change nor applies it
        // a second time.
        StepOnce();
        ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
        EXPECT_NEAR(hit.distance, change.distance, 1e-3f) << "and after a step";
    }

    auto* box = target->AddComponent<BoxCollider>();
    box->size = glm::vec3(0.5f); // scaled by 2: 1 wide, about the object at z = 15
    // The sphere's near side is at 9, in front of the box, and would otherwise take the hit.
    sphere->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
    EXPECT_EQ(hit.collider.get(), box);
    // Resizing a collider already seen by a ray must count too: 1 scaled by 2 has a half width of
    // 1, so 15 - 1 = 14.
    box->size = glm::vec3(1.0f);
    ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
    EXPECT_NEAR(hit.distance, 14.0f, 1e-3f);
}

TEST_F(PhysicsCollider, CollidersJoinAndLeaveBodiesWithTheHierarchy) {
    Rigidbody* body = Ball("Body", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    SceneObject* part = Object("Part", {0.0f, 3.0f, 0.0f});
    auto* box = part->AddComponent<BoxCollider>();
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    RaycastHit hit;
    // From above, the ray meets the box, whose top is at 3.5, before it could reach the ball.
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, down, hit));
    EXPECT_EQ(hit.collider.get(), box);
    EXPECT_FALSE(hit.rigidbody) << "static on its own";

    // Reparenting alone moves the box into the body: the next ray must report the body as its
    // rigidbody with no step in between, while the scene object remains the part.
    part->SetParent(&body->sceneObject());
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, down, hit));
    EXPECT_EQ(hit.collider.get(), box);
    EXPECT_EQ(hit.rigidbody.get(), body);
    EXPECT_EQ(hit.sceneObject.get(), part);
    // The ball sits at 0 and the box at 3, so the centre is 3 / 1.5236, about 1.97.
    EXPECT_NEAR(body->worldCenterOfMass().y, 3.0f * 1.0f / (1.0f + 0.5236f), 0.01f)
        << "by volume: the unit box weighs 1 / (1 + pi/6) of the body";

    body->velocity = {1.0f, 0.0f, 0.0f};
    Steps(10);
    EXPECT_NEAR(part->transform().position().x, 10 * kStep, 1e-4f) << "moves with the body";
    // Detached while the body still has its velocity, so the step that follows would carry the box
    // along if it were still attached.
    part->SetParent(nullptr);
    StepOnce();
    EXPECT_NEAR(part->transform().position().x, 10 * kStep, 1e-4f) << "left behind";
    ASSERT_TRUE(Physics::Raycast(part->transform().position() + glm::vec3(0, 7, 0), down, hit));
    EXPECT_EQ(hit.collider.get(), box);
    EXPECT_FALSE(hit.rigidbody);

    body->SetEnabled(false);
    // Cast upwards from below, because the detached box hangs above the ball and would block a ray
    // from the other side.
    ASSERT_TRUE(Physics::Raycast(body->transform().position() - glm::vec3(0, 7, 0), -down, hit));
    EXPECT_EQ(hit.sceneObject.get(), &body->sceneObject());
    EXPECT_FALSE(hit.rigidbody) << "a disabled body leaves its colliders static";
    // The body still had a velocity when it was disabled; exact equality over three steps shows
    // that the velocity no longer moves it.
    const glm::vec3 parked = body->transform().position();
    Steps(3);
    EXPECT_EQ(body->transform().position(), parked);
}

TEST_F(PhysicsCollider, MovingOrRemovingWhatABodyRestsOnWakesIt) {
    for (const char* how : {"moved", "removed"}) {
        SCOPED_TRACE(how);
        // Each round has its own world, which ends with the round, so the second starts with a
        // fresh platform and ball.
        World w(WorldConfig{1, kStep});
        SceneObject* platform = Floor(0.0f, "Platform");
        Rigidbody* ball = Ball("Ball", {0.0f, 0.5f, 0.0f});
        for (int i = 0; i < 200; ++i)
            w.Step(kStep);
        // A precondition: a ball still awake would fall anyway, and the test would say nothing
        // about waking.
        ASSERT_TRUE(ball->IsSleeping());
        // Two ways of losing the support: the collider jumps elsewhere, or it leaves the
        // simulation altogether. A sleeping body is not moved by gravity, so unless the change
        // wakes it, the ball stays hanging at 0.5.
        if (std::string(how) == "moved")
            platform->transform().SetPosition({100.0f, 0.0f, 0.0f});
        else
            platform->SetActive(false);
        for (int i = 0; i < 15; ++i)
            w.Step(kStep);
        EXPECT_LT(ball->transform().position().y, 0.3f) << "falls";
    }
}

// The ball comes to rest on a second floor after the first is removed: removing that one wakes it
// too, though it touched nothing there when the first removal looked at what touches what.
TEST_F(PhysicsCollider, RemovingWhatABodyCameToRestOnSinceTheLastRemovalWakesIt) {
    World w(WorldConfig{1, kStep});
    SceneObject* upper = Floor(0.0f, "Upper");
    SceneObject* lower = Floor(-3.0f, "Lower");
    Rigidbody* ball = Ball("Ball", {0.0f, 0.5f, 0.0f});
    for (int i = 0; i < 200; ++i)
        w.Step(kStep);
    ASSERT_TRUE(ball->IsSleeping());
    upper->SetActive(false);
    for (int i = 0; i < 400 && !ball->IsSleeping(); ++i)
        w.Step(kStep);
    ASSERT_TRUE(ball->IsSleeping());
    ASSERT_NEAR(ball->transform().position().y, -2.5f, 0.05f) << "rests on the lower floor";
    lower->SetActive(false);
    for (int i = 0; i < 15; ++i)
        w.Step(kStep);
    EXPECT_LT(ball->transform().position().y, -2.7f) << "falls";
}

TEST_F(PhysicsRaycast, HitNamesThePointNormalAndOwners) {
    Rigidbody* body = Ball("Body", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    // A child of the body without a Rigidbody of its own, so its box belongs to the body while the
    // scene object stays separate. The checks on the arm tell these two owners apart.
    SceneObject* arm = Object("Arm", {2.0f, 0.0f, 0.0f}, &body->sceneObject());
    auto* box = arm->AddComponent<BoxCollider>();
    arm->transform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, hit)) << "any length of direction";
    // Distance is in world units, not multiples of the direction: from 5 down to the ball's top at
    // 0.5 is 4.5, although the direction has length 2.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.point, glm::vec3(0.0f, 0.5f, 0.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(hit.collider.get(), body->GetComponent<SphereCollider>());
    EXPECT_EQ(hit.rigidbody.get(), body);
    EXPECT_EQ(hit.sceneObject.get(), &body->sceneObject());

    // The arm's unit box turned 45 degrees about z is a diamond; the ray meets a slanted face.
    const float half = std::sqrt(0.5f);
    ASSERT_TRUE(Physics::Raycast({2.1f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, hit));
    // The diamond's corner is half, about 0.707, above its centre. The ray passes 0.1 to the side,
    // where the 45 degree face is 0.1 lower, so it travels 5 - 0.607 = 4.393. Aiming off the
    // corner also leaves no doubt about the normal.
    EXPECT_NEAR(hit.distance, 5.0f - (half - 0.1f), 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(half, half, 0.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(hit.collider.get(), box);
    EXPECT_EQ(hit.rigidbody.get(), body);
    EXPECT_EQ(hit.sceneObject.get(), arm);
}

TEST_F(PhysicsRaycast, PassesTriggersAndLeftColliders) {
    auto wall = [&](const char* name, float z) {
        SceneObject* o = Object(name, {0.0f, 0.0f, z});
        o->AddComponent<BoxCollider>()->size = {4.0f, 4.0f, 0.2f};
        return o;
    };
    wall("Trigger", 1.0f)->GetComponent<BoxCollider>()->isTrigger = true;
    // Triggers are tried both as static colliders and on a body. Gravity is switched off so that
    // this one stays in the ray's path during the step.
    Rigidbody* moving = wall("BodyTrigger", 2.0f)->AddComponent<Rigidbody>();
    moving->GetComponent<BoxCollider>()->isTrigger = true;
    moving->useGravity = false;
    wall("Disabled", 3.0f)->GetComponent<BoxCollider>()->SetEnabled(false);
    wall("Inactive", 4.0f)->SetActive(false);
    wall("Destroyed", 5.0f);
    SceneObject::Destroy(SceneObject::Find("Destroyed"));
    // Placed before the last two walls, so the ray faces colliders that have been through a step
    // as well as ones just created.
    StepOnce();
    wall("Far", 6.0f);
    wall("Farther", 7.0f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, hit));
    EXPECT_EQ(hit.sceneObject->name(), "Far");
    // The wall is 0.2 thick, so its near face lies 0.1 before z = 6.
    EXPECT_NEAR(hit.distance, 5.9f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-4f);

    const auto all = Physics::RaycastAll(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f});
    // Exactly two hits, nearest first: the five walls in front must be absent from the full list
    // as well as from the single cast.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].sceneObject->name(), "Far");
    EXPECT_EQ(all[1].sceneObject->name(), "Farther");
    EXPECT_NEAR(all[1].distance, 6.9f, 1e-4f);
    // A reach of 6.5 lies between the two near faces at 5.9 and 6.9, so the limit applies to the
    // list too.
    EXPECT_EQ(Physics::RaycastAll(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 6.5f).size(), 1u);
}

TEST_F(PhysicsRaycast, MissesOnBadRaysAndOutOfReach) {
    Object("Near", {0.0f, 0.0f, 5.0f})->AddComponent<SphereCollider>();
    // Lies ahead of the infinite ray that starts at z = 10, past the nearer sphere. That ray must
    // still miss it, which shows that an infinite reach is limited to less than about 20000.
    Object("Beyond", {0.0f, 0.0f, 20000.0f})->AddComponent<SphereCollider>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        glm::vec3 origin, direction;
        float maxDistance;
    };
    // The near side of the first sphere is at 4.5, so a reach of 4.4 just falls short. NaN needs
    // its own rows because a check such as reach <= 0 is false for it and would let it through.
    const Case misses[] = {
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 100.0f},
        {"short of it", {0, 0, 0}, {0, 0, 1}, 4.4f},
        {"zero reach", {0, 0, 0}, {0, 0, 1}, 0.0f},
        {"negative reach", {0, 0, 0}, {0, 0, 1}, -10.0f},
        {"nan reach", {0, 0, 0}, {0, 0, 1}, nan},
        {"nan direction", {0, 0, 0}, {nan, 0, 1}, 100.0f},
        {"infinite origin", {inf, 0, 0}, {0, 0, 1}, 100.0f},
        {"away from it", {0, 0, 0}, {0, 0, -1}, 100.0f},
        {"past the longest ray", {0, 0, 10}, {0, 0, 1}, inf},
    };
    RaycastHit hit;
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, c.maxDistance, hit));
        EXPECT_TRUE(Physics::RaycastAll(c.origin, c.direction, c.maxDistance).empty());
    }
    // The same ray with valid input does hit, so the misses above come from their arguments and
    // not from an absent sphere.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.6f, hit));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, inf, hit)) << "an endless ray is cut, not refused";
}

TEST_F(PhysicsRaycast, AColliderHoldingTheOriginIsNotHit) {
    SceneObject* around = Object("Around", glm::vec3(0.0f));
    around->AddComponent<SphereCollider>()->radius = 2.0f;
    // Both colliders enclose the ray's start, one as a child of the other. Neither may be reported
    // where the ray leaves it, so the list below holds just the sphere ahead.
    Object("Box", glm::vec3(0.0f), around)->AddComponent<BoxCollider>();
    Object("Ahead", {0.0f, 0.0f, 10.0f})->AddComponent<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, hit));
    EXPECT_EQ(hit.sceneObject->name(), "Ahead");
    EXPECT_EQ(Physics::RaycastAll(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}).size(), 1u);
}

TEST_F(PhysicsRaycast, SeesBodiesWhereTheStepLeftThem) {
    Rigidbody* body = Ball("Ball", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    body->velocity = {0.0f, 0.0f, 50.0f};
    Steps(10); // 10 units along z, far outside the bounds it had
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 10.0f}, {0.0f, -1.0f, 0.0f}, hit));
    EXPECT_EQ(hit.rigidbody.get(), body);
    // The starting place must be empty as well; a query using outdated bounds could miss the ball
    // at its new position or still find it here.
    EXPECT_FALSE(Physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, hit));
}

} // namespace
} // namespace engine::test
