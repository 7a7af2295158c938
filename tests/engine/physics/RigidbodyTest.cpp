// Rigid bodies: gravity, force modes, velocity hand-over, drag, kinematic bodies, sleep and the
// centre of mass.

#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>

namespace engine::test {
namespace {

using PhysicsBody = PhysicsTest;

TEST_F(PhysicsBody, FallsUnderGravityAndWritesPoseAndVelocityBack) {
    Rigidbody* falling = Ball("Falling", {0.0f, 10.0f, 0.0f});
    Rigidbody* floating = Ball("Floating", {5.0f, 10.0f, 0.0f});
    floating->useGravity = false;
    const int n = 10;
    Steps(n);
    // Semi-implicit Euler: v = g n dt, y = y0 + g dt^2 n (n + 1) / 2.
    const float g = Physics::kDefaultGravity.y;
    // For 10 steps this gives a speed of about -1.96 and a height of 10 - 9.81 * 0.0004 * 55 =
    // 9.78. Velocity is updated before position, hence n (n + 1) where the exact formula has n
    // squared.
    EXPECT_NEAR(falling->velocity.y, g * n * kStep, 1e-4f);
    EXPECT_NEAR(falling->transform().position().y, 10.0f + g * kStep * kStep * n * (n + 1) / 2.0f, 1e-4f);
    // Exact comparison is meant here: with gravity off, nothing at all may be added to the body,
    // not even a rounding error.
    EXPECT_EQ(floating->velocity, glm::vec3(0.0f));
    EXPECT_EQ(floating->transform().position(), glm::vec3(5.0f, 10.0f, 0.0f));

    // With zero gravity the switched flag must change nothing by itself. The sideways gravity set
    // afterwards then proves that both the flag and the new gravity were picked up between steps.
    Physics::SetGravity({0.0f, 0.0f, 0.0f});
    floating->useGravity = true; // switched on between steps
    const glm::vec3 before = falling->velocity;
    StepOnce();
    EXPECT_EQ(falling->velocity, before);
    EXPECT_EQ(floating->velocity, glm::vec3(0.0f));
    Physics::SetGravity({2.0f, 0.0f, 0.0f});
    StepOnce();
    EXPECT_NEAR(floating->velocity.x, 2.0f * kStep, 1e-6f);
}

TEST_F(PhysicsBody, ForceModesChangeVelocityOverOneStep) {
    // A ball of mass 2 and radius 0.5: inertia 2/5 m r^2 = 0.2.
    constexpr float mass = 2.0f, inertia = 0.2f;
    struct Case {
        const char* name;
        ForceMode mode;
        bool torque;
        float expected; // velocity (or angular velocity) along x after one step, from 1 along x
    };
    // With mass 2 and inertia 0.2, the force gives 0.01 and the torque 0.1 in one step, while the
    // impulses give 0.5 and 5. The acceleration and velocity change modes leave mass and inertia
    // out.
    const Case cases[] = {
        {"force", ForceMode::Force, false, 1.0f / mass * kStep},
        {"acceleration", ForceMode::Acceleration, false, 1.0f * kStep},
        {"impulse", ForceMode::Impulse, false, 1.0f / mass},
        {"velocity change", ForceMode::VelocityChange, false, 1.0f},
        {"torque", ForceMode::Force, true, 1.0f / inertia * kStep},
        {"angular acceleration", ForceMode::Acceleration, true, 1.0f * kStep},
        {"angular impulse", ForceMode::Impulse, true, 1.0f / inertia},
        {"angular velocity change", ForceMode::VelocityChange, true, 1.0f},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bodies of earlier cases stay in the world, so each new one is placed 5 further along z,
        // where they can't touch.
        Rigidbody* body = Ball(c.name, {0.0f, 0.0f, z += 5.0f});
        body->mass = mass;
        body->useGravity = false;
        // Angular drag isn't zero by default and would shave a little off the expected spin at
        // each step.
        body->angularDrag = 0.0f;
        StepOnce();
        if (c.torque)
            body->AddTorque({1.0f, 0.0f, 0.0f}, c.mode);
        else
            body->AddForce({1.0f, 0.0f, 0.0f}, c.mode);
        StepOnce();
        const glm::vec3 moved = c.torque ? body->angularVelocity : body->velocity;
        // The velocity that wasn't addressed has to stay exactly zero: a force through the centre
        // doesn't turn the ball, and a torque doesn't move it.
        const glm::vec3 still = c.torque ? body->velocity : body->angularVelocity;
        EXPECT_NEAR(moved.x, c.expected, 1e-4f);
        EXPECT_EQ(still, glm::vec3(0.0f));
        // Nothing is added before this step, so a force that was kept instead of used up would
        // show as a doubled value.
        StepOnce();
        EXPECT_NEAR((c.torque ? body->angularVelocity : body->velocity).x, c.expected, 1e-4f)
            << "applied once, not every step";
    }
}

TEST_F(PhysicsBody, ForceAtAnOffsetAlsoTurns) {
    Rigidbody* body = Ball("Ball", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    body->angularDrag = 0.0f;
    StepOnce();
    // Off the centre an impulse also turns the ball by (r x J) / I, with I = 2/5 m r^2 = 0.1.
    body->AddForceAtPosition({1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, ForceMode::Impulse);
    StepOnce();
    EXPECT_NEAR(body->velocity.x, 1.0f, 1e-5f);
    // The cross product is (0, 0, -0.5), and divided by 0.1 it gives a spin of -5 about z. The
    // linear part stays at 1, as if the impulse had gone through the centre.
    const glm::vec3 expectedSpin =
        glm::cross(glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f)) / 0.1f;
    EXPECT_NEAR(glm::distance(body->angularVelocity, expectedSpin), 0.0f, 1e-4f);
}

TEST_F(PhysicsBody, VelocitySetBetweenStepsIsTakenOver) {
    Rigidbody* body = Ball("Ball", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    body->velocity = {3.0f, 0.0f, 0.0f}; // before the body ever joined the simulation
    Steps(5);
    // 5 steps of 0.02 at speed 3 make 0.3, so the velocity counted from the first step on.
    EXPECT_NEAR(body->transform().position().x, 3.0f * 5 * kStep, 1e-5f);
    EXPECT_EQ(body->velocity, glm::vec3(3.0f, 0.0f, 0.0f));
    body->velocity = {0.0f, 0.0f, -1.0f};
    body->angularVelocity = {0.0f, 2.0f, 0.0f};
    StepOnce();
    EXPECT_NEAR(body->transform().position().z, -kStep, 1e-5f);
    // The default angular drag of 0.05 divides by 1.001 in a step, which turns 2 into about 1.998.
    EXPECT_NEAR(body->angularVelocity.y, 2.0f * (1.0f / (1.0f + 0.05f * kStep)), 1e-5f) << "angular drag";
}

TEST_F(PhysicsBody, DragDividesVelocityEachStep) {
    Rigidbody* body = Ball("Ball", {0.0f, 0.0f, 0.0f});
    body->useGravity = false;
    body->drag = 2.0f;
    body->velocity = {1.0f, 0.0f, 0.0f};
    StepOnce();
    // Drag of 2 divides by 1 + 2 * 0.02 = 1.04, which leaves about 0.96. Dividing can't flip the
    // sign of the velocity, however large the drag is.
    EXPECT_NEAR(body->velocity.x, 1.0f / (1.0f + 2.0f * kStep), 1e-5f);
}

TEST_F(PhysicsBody, MassAtOrBelowZeroStillFalls) {
    Rigidbody* zero = Ball("Zero", {0.0f, 5.0f, 0.0f});
    zero->mass = 0.0f;
    Rigidbody* negative = Ball("Negative", {3.0f, 5.0f, 0.0f});
    negative->mass = -4.0f;
    Steps(5);
    // Only the direction is checked: a mass that can't be used as given must not stop the body or
    // send it upwards.
    EXPECT_LT(zero->velocity.y, 0.0f);
    EXPECT_LT(negative->velocity.y, 0.0f);
}

TEST_F(PhysicsBody, KinematicBodiesFollowTheirTransformAndPush) {
    SceneObject* floor = Floor();
    // All three surfaces are made frictionless, so the push comes from contact alone, with no
    // rolling or braking mixed in.
    floor->GetComponent<BoxCollider>()->friction = 0.0f;
    Rigidbody* pusher = Ball("Pusher", {-2.0f, 0.5f, 0.0f});
    pusher->isKinematic = true;
    Rigidbody* ball = Ball("Ball", {0.0f, 0.5f, 0.0f});
    ball->GetComponent<SphereCollider>()->friction = 0.0f;
    pusher->GetComponent<SphereCollider>()->friction = 0.0f;

    pusher->AddForce({100.0f, 0.0f, 0.0f}, ForceMode::Impulse); // ignored
    // 50 moves of 0.04 carry the pusher from -2 to 0, at a speed of 2. Had the impulse above
    // counted, it would not end up there.
    for (int i = 0; i < 50; ++i) {
        pusher->MovePosition(pusher->transform().position() + glm::vec3(2.0f * kStep, 0.0f, 0.0f));
        StepOnce();
    }
    EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-6f) << "no gravity on a kinematic body";
    EXPECT_NEAR(pusher->transform().position().x, 0.0f, 1e-4f) << "nothing pushes it back";
    // Both radii are 0.5, so with the pusher at 0 the ball's centre has to be at 1 or beyond, less
    // a small tolerance.
    EXPECT_GT(ball->transform().position().x, 1.0f - 1e-3f) << "pushed ahead of the pusher";
    EXPECT_GT(ball->velocity.x, 1.0f);

    ball->isKinematic = true;
    StepOnce();
    EXPECT_EQ(ball->velocity, glm::vec3(0.0f)) << "a kinematic body reads at rest";
    const glm::vec3 held = ball->transform().position();
    Steps(5);
    EXPECT_EQ(ball->transform().position(), held);
    // The ball was moving when it became kinematic. Turning it back must not bring that old
    // velocity to life again.
    ball->isKinematic = false;
    StepOnce();
    EXPECT_NEAR(ball->velocity.x, 0.0f, 1e-4f) << "dynamic again, from rest";
}

TEST_F(PhysicsBody, RestingBodiesSleepUntilWoken) {
    Floor();
    Rigidbody* body = Ball("Ball", {0.0f, 0.5f, 0.0f});
    // 4 seconds of rest are ample for the body to fall asleep, and once it sleeps its position
    // must not drift even by a rounding error.
    Steps(200);
    ASSERT_TRUE(body->IsSleeping());
    const glm::vec3 rest = body->transform().position();
    Steps(5);
    EXPECT_EQ(body->transform().position(), rest);

    body->AddForce({0.0f, 5.0f, 0.0f}, ForceMode::VelocityChange);
    // A force has to wake the body and act within the same step, or it would still be at its
    // resting height here.
    StepOnce();
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_GT(body->transform().position().y, rest.y);
    // At 5 units per second the ball is up and down again in about one second, which leaves the
    // rest of the 4 seconds for it to settle and sleep.
    Steps(200);
    ASSERT_TRUE(body->IsSleeping());
    // Writing the velocity field wakes the body as well, without a call to any method.
    body->velocity = {1.0f, 0.0f, 0.0f};
    StepOnce();
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_GT(body->transform().position().x, rest.x);
}

TEST_F(PhysicsBody, CentreOfMassSitsInTheColliders) {
    Floor();
    SceneObject* object = Object("Offset", {0.0f, 5.0f, 0.0f});
    object->transform().SetLocalScale(glm::vec3(2.0f));
    auto* sphere = object->AddComponent<SphereCollider>();
    // The centre is given in local units, so the scale of 2 puts the sphere 2 above the object in
    // the world.
    sphere->center = {0.0f, 1.0f, 0.0f};
    auto* body = object->AddComponent<Rigidbody>();
    EXPECT_EQ(body->worldCenterOfMass(), glm::vec3(0.0f, 5.0f, 0.0f)) << "the position until it joins";
    StepOnce();
    // Measured against the object's current position, since the step has already moved it down a
    // little.
    EXPECT_NEAR(glm::distance(body->worldCenterOfMass(), object->transform().position() + glm::vec3(0, 2, 0)),
                0.0f, 1e-5f);
    Steps(150);
    // The scaled sphere (radius 1, centre 2 above the object) rests on the floor.
    EXPECT_NEAR(object->transform().position().y, -1.0f, 0.02f);
    EXPECT_NEAR(object->transform().position().x, 0.0f, 1e-3f);
    // A quaternion and its negative stand for the same rotation, so the absolute value is
    // compared. A centre of mass left at the object's origin could have let the contact turn it.
    EXPECT_NEAR(std::abs(object->transform().rotation().w), 1.0f, 1e-3f) << "no torque from gravity";
}

} // namespace
} // namespace engine::test
