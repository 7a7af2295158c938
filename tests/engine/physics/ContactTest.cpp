// Contact and trigger hooks: what they name, who hears them, which pairs report, when they end,
// and materials.

#include "tests/engine/physics/PhysicsTestSupport.h"

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <map>

namespace engine::test {
namespace {

using PhysicsContacts = PhysicsTest;
using PhysicsTriggers = PhysicsTest;
using Lines = std::vector<std::string>;

// Empty when, for every receiver and other side, an enter came before any stay or exit and
// no enter came twice without an exit between.
std::string HookOrderFault(const Lines& trace) {
    // Keyed by receiver, other side and hook kind, with the value true while that receiver is
    // inside. A missing key starts out false, so the first entry for any key has to be an enter.
    std::map<std::string, bool> inside;
    for (const std::string& entry : trace) {
        // Splitting at the first and last colon cuts "Floor:OnCollisionEnter:Ball" at 5 and 22,
        // which leaves the 16 letters of the hook between them. This relies on object names that
        // hold no colon.
        const auto first = entry.find(':'), last = entry.rfind(':');
        const std::string hook = entry.substr(first + 1, last - first - 1);
        const bool trigger = hook.find("Trigger") != std::string::npos;
        // The slot is taken by reference so the branches below can update it. Triggers and
        // collisions get separate slots, "Floor|Ball|c" and "Floor|Ball|t", because one pair of
        // objects may be inside for one kind and not for the other.
        bool& in = inside[entry.substr(0, first) + "|" + entry.substr(last + 1) + (trigger ? "|t" : "|c")];
        if (hook.ends_with("Enter")) {
            if (in) return "a second enter: " + entry;
            in = true;
        } else if (!in) {
            // Catches a stay or exit that was never preceded by an enter, and equally one that
            // arrives after the exit has already cleared the slot.
            return "no enter before: " + entry;
        } else if (hook.ends_with("Exit")) {
            in = false;
        }
    }
    // A visit that is still open when the trace ends is no fault, so a test may stop stepping
    // while things touch.
    return {};
}

// Steps until the trace holds entry (keeping the trace); false when it never comes.
bool StepUntil(World& world, const std::string& entry, int maxSteps = 200) {
    // At least one step runs before the trace is looked at, and the whole trace is searched, so an
    // old matching entry would end the wait after one step. Callers therefore take the trace
    // before they wait for the same entry again. The default limit is 200 steps of 0.02, or 4
    // seconds of simulated time.
    for (int i = 0; i < maxSteps; ++i) {
        world.Step(kStep);
        if (CountOf(ContactTrace(), entry) > 0) return true;
    }
    return false;
}

TEST_F(PhysicsContacts, ADroppedBallEntersStaysAndExits) {
    SceneObject* floor = Floor();
    auto* floorProbe = floor->AddComponent<ContactProbe>();
    Rigidbody* ball = Ball("Ball", {0.0f, 1.0f, 0.0f});
    auto* ballProbe = ball->sceneObject().AddComponent<ContactProbe>();

    // The ball's line is the second of the pair, so waiting for it means that the floor's line is
    // in the trace too. The exact comparison that follows also fixes the order and rules out hooks
    // during the fall.
    ASSERT_TRUE(StepUntil(world, "Ball:OnCollisionEnter:Floor"));
    EXPECT_EQ(TakeContactTrace(), (Lines{"Floor:OnCollisionEnter:Ball", "Ball:OnCollisionEnter:Floor"}));

    // What each side hears names the other side.
    const Collision& onBall = ballProbe->enters.at(0);
    // The floor carries no Rigidbody, so the ball is told of a collider and an object but gets an
    // empty rigidbody. The floor's own record further down has all three filled in.
    EXPECT_EQ(onBall.collider.get(), floor->GetComponent<BoxCollider>());
    EXPECT_FALSE(onBall.rigidbody);
    EXPECT_EQ(onBall.sceneObject.get(), floor);
    ASSERT_FALSE(onBall.contacts.empty());
    const ContactPoint& point = onBall.contacts.front();
    EXPECT_NEAR(glm::distance(point.normal, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-3f) << "towards the ball";
    EXPECT_NEAR(point.point.y, 0.0f, 0.03f);
    EXPECT_NEAR(point.point.x, 0.0f, 1e-3f);
    // Separation is bounded only from above: a contact may be reported while a small gap remains,
    // up to the contact offset, and a negative value means overlap.
    EXPECT_LE(point.separation, PhysicsWorld::kContactOffset);
    EXPECT_EQ(point.thisCollider.get(), ball->GetComponent<SphereCollider>());
    EXPECT_EQ(point.otherCollider.get(), floor->GetComponent<BoxCollider>());
    // Falling half a unit: about sqrt(2 g h) = 3.13 down before the floor stopped it.
    EXPECT_NEAR(onBall.relativeVelocity.y, 3.13f, 0.15f);

    // Both records are references into the probes' vectors. They are read before the next step,
    // since another enter could grow a vector and leave them dangling.
    const Collision& onFloor = floorProbe->enters.at(0);
    EXPECT_EQ(onFloor.collider.get(), ball->GetComponent<SphereCollider>());
    EXPECT_EQ(onFloor.rigidbody.get(), ball);
    EXPECT_EQ(onFloor.sceneObject.get(), &ball->sceneObject());
    ASSERT_FALSE(onFloor.contacts.empty());
    EXPECT_NEAR(onFloor.contacts.front().normal.y, -1.0f, 1e-3f);
    // Relative velocity is the other side's velocity minus the receiver's. The ball falls at
    // -3.13, so it hears 0 - (-3.13) = 3.13, and the floor hears -3.13.
    EXPECT_NEAR(onFloor.relativeVelocity.y, -onBall.relativeVelocity.y, 1e-6f);

    // Each of the 20 steps gives one stay per side. The total of 40 proves that resting contact
    // brings no further enter and no exit.
    Steps(20);
    const Lines resting = TakeContactTrace();
    EXPECT_EQ(CountOf(resting, "Ball:OnCollisionStay:Floor"), 20u);
    EXPECT_EQ(CountOf(resting, "Floor:OnCollisionStay:Ball"), 20u);
    EXPECT_EQ(resting.size(), 40u);
    EXPECT_NEAR(ballProbe->stays.back().relativeVelocity.y, 0.0f, 0.05f) << "at rest";

    // The ball is teleported clear of the floor, so the single step after it must find the pair
    // apart. An exit names the other side but carries no contact points.
    ball->transform().SetPosition({0.0f, 5.0f, 0.0f});
    StepOnce();
    EXPECT_EQ(TakeContactTrace(), (Lines{"Floor:OnCollisionExit:Ball", "Ball:OnCollisionExit:Floor"}));
    EXPECT_TRUE(ballProbe->exits.at(0).contacts.empty());
    EXPECT_EQ(ballProbe->exits.at(0).sceneObject.get(), floor);
    Steps(5);
    EXPECT_TRUE(TakeContactTrace().empty());
}

// The foot has a collider but no Rigidbody of its own, so its box belongs to the body on its
// parent. A contact on that box must be heard on both objects, under each one's own name.
TEST_F(PhysicsContacts, HooksReachTheColliderObjectAndTheBodyObject) {
    Floor();
    Rigidbody* body = Ball("Body", {0.0f, 3.0f, 0.0f});
    // The position is set in world space after parenting, which puts the foot 2 below the body. It
    // therefore lands well before the ball's own sphere could reach the floor.
    SceneObject* foot = Object("Foot", {0.0f, 1.0f, 0.0f}, &body->sceneObject());
    auto* footBox = foot->AddComponent<BoxCollider>();
    auto* bodyProbe = body->sceneObject().AddComponent<ContactProbe>();
    foot->AddComponent<ContactProbe>();
    // The second probe sits on the same object and would write the same text as the first. If
    // disabled behaviours were called, the count for "Foot" would be 2 instead of 1.
    auto* quiet = foot->AddComponent<ContactProbe>();
    quiet->SetEnabled(false);

    ASSERT_TRUE(StepUntil(world, "Foot:OnCollisionEnter:Floor"));
    const Lines trace = TakeContactTrace();
    EXPECT_EQ(CountOf(trace, "Foot:OnCollisionEnter:Floor"), 1u) << "disabled behaviours hear nothing";
    EXPECT_EQ(CountOf(trace, "Body:OnCollisionEnter:Floor"), 1u) << "the foot's contact, not the ball's";
    ASSERT_FALSE(bodyProbe->enters.at(0).contacts.empty());
    // The body's record still names the collider that touched, which is the child's box and not
    // the sphere on the body's own object.
    EXPECT_EQ(bodyProbe->enters.at(0).contacts.front().thisCollider.get(), footBox);
    Steps(40);
    EXPECT_NEAR(foot->transform().position().y, 0.5f, 0.02f) << "the body rests on its foot";
    EXPECT_NEAR(body->transform().position().y, 2.5f, 0.02f);
}

TEST_F(PhysicsContacts, OnlyPairsWithADynamicBodyReport) {
    enum class Kind { Static, Kinematic, Dynamic };
    struct Case {
        const char* name;
        Kind a, b;
        bool reports;
    };
    const Case cases[] = {
        {"static, kinematic", Kind::Static, Kind::Kinematic, false},
        {"kinematic, kinematic", Kind::Kinematic, Kind::Kinematic, false},
        {"kinematic, dynamic", Kind::Kinematic, Kind::Dynamic, true},
        {"static, dynamic", Kind::Static, Kind::Dynamic, true},
        {"dynamic, dynamic", Kind::Dynamic, Kind::Dynamic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh world, but the trace is shared by the whole process and has to be
        // emptied by hand.
        World w(WorldConfig{1, kStep});
        ContactTrace().clear();
        // Without gravity the two spheres stay where they are placed, so their starting overlap is
        // the only thing that can cause a contact.
        Physics::SetGravity(glm::vec3(0.0f));
        auto make = [](const char* name, Kind kind, float x) {
            SceneObject* o = Object(name, {x, 0.0f, 0.0f});
            o->AddComponent<SphereCollider>();
            o->AddComponent<ContactProbe>();
            // A collider without a Rigidbody counts as static, so that kind adds none. The other
            // two differ only in the isKinematic flag.
            if (kind != Kind::Static) o->AddComponent<Rigidbody>()->isKinematic = kind == Kind::Kinematic;
        };
        make("A", c.a, 0.0f);
        make("B", c.b, 0.9f); // overlapping a little
        // The spheres overlap from the start, so one step is enough to report the pair, and a
        // count of 0 after it means the pair was filtered out.
        w.Step(kStep);
        EXPECT_EQ(CountOf(ContactTrace(), "A:OnCollisionEnter:B"), c.reports ? 1u : 0u);
        EXPECT_EQ(CountOf(ContactTrace(), "B:OnCollisionEnter:A"), c.reports ? 1u : 0u);
    }
}

TEST_F(PhysicsContacts, AColliderLeavingEndsItsContactsAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Rigidbody&)> leave;
        bool ballHearsIt; // the leaving side still has enabled behaviours
    };
    const Case cases[] = {
        {"collider disabled", [](Rigidbody& b) { b.GetComponent<SphereCollider>()->SetEnabled(false); },
         true},
        {"object deactivated", [](Rigidbody& b) { b.sceneObject().SetActive(false); }, false},
        {"parent deactivated", [](Rigidbody& b) { b.sceneObject().parent()->SetActive(false); }, false},
        {"object destroyed",
         [](Rigidbody& b) {
             // The flush makes the destruction happen inside the callback. The exit can then be
             // checked without a step in between, as in the other cases.
             SceneObject::Destroy(&b.sceneObject());
             World::Current().FlushDestroys();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(WorldConfig{1, kStep});
        ContactTrace().clear();
        Floor()->AddComponent<ContactProbe>();
        SceneObject* holder = Object("Holder");
        Rigidbody* ball = Ball("Ball", {0.0f, 0.5f, 0.0f});
        // The holder exists for the case that deactivates a parent: the ball must leave even
        // though its own active flag was not touched.
        ball->sceneObject().SetParent(holder);
        // The probe sits after the collider, so the collider leaves while the probe still listens.
        ball->sceneObject().AddComponent<ContactProbe>();
        w.Run(3, kStep);
        // Taking the trace also drops the enters and stays of the setup, so what is read next
        // comes from the leaving alone.
        ASSERT_EQ(CountOf(TakeContactTrace(), "Floor:OnCollisionEnter:Ball"), 1u);

        // No step runs between this call and reading the trace, so the exits have to be sent from
        // within the call itself.
        c.leave(*ball);
        const Lines trace = TakeContactTrace();
        EXPECT_EQ(CountOf(trace, "Floor:OnCollisionExit:Ball"), 1u);
        EXPECT_EQ(CountOf(trace, "Ball:OnCollisionExit:Floor"), c.ballHearsIt ? 1u : 0u);
        // The floor hears one exit in every case. The ball adds a second only when just its
        // collider was disabled, so the trace holds 2 lines there and 1 elsewhere.
        EXPECT_EQ(trace.size(), c.ballHearsIt ? 2u : 1u);
        // Further steps must not report the same exit again, nor a stay for a pair that has ended.
        w.Run(3, kStep);
        EXPECT_TRUE(TakeContactTrace().empty());
    }
}

TEST_F(PhysicsContacts, HooksMayTearDownEitherSide) {
    struct Case {
        const char* name;
        std::function<void(ContactProbe&, const Collision&)> act;
    };
    const Case cases[] = {
        {"deactivate the other", [](ContactProbe&, const Collision& c) { c.sceneObject->SetActive(false); }},
        {"deactivate itself", [](ContactProbe& p, const Collision&) { p.sceneObject().SetActive(false); }},
        {"destroy the other now",
         [](ContactProbe&, const Collision& c) {
             SceneObject::Destroy(c.sceneObject.get());
             World::Current().FlushDestroys();
         }},
        {"disable the other collider",
         [](ContactProbe&, const Collision& c) { c.collider->SetEnabled(false); }},
        {"move the other away",
         [](ContactProbe&, const Collision& c) {
             c.sceneObject->transform().Translate({0.0f, 10.0f, 0.0f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(WorldConfig{1, kStep});
        ContactTrace().clear();
        // The callback runs while the hooks of the step are still being delivered, so the ball's
        // own enter is pending when the ball is disabled, moved or destroyed.
        Floor()->AddComponent<ContactProbe>()->onEnter = c.act; // the floor hears first
        Ball("Ball", {0.0f, 0.5f, 0.0f})->sceneObject().AddComponent<ContactProbe>();
        // The second ball touches the floor as well, so delivery has another pair to deal with
        // besides the one that the callback has just changed.
        Ball("Other", {3.0f, 0.5f, 0.0f})->sceneObject().AddComponent<ContactProbe>();
        w.Run(5, kStep);
        const Lines trace = TakeContactTrace();
        // The exact count also holds for the case that moves the ball up by 10: in the 5 steps it
        // falls back by less than 0.1, so it can't land and enter again.
        EXPECT_EQ(CountOf(trace, "Floor:OnCollisionEnter:Ball"), 1u);
        // Which hooks still arrive differs from case to case, so only their order is checked. An
        // exit sent to a ball that never heard its enter would show up here.
        EXPECT_EQ(HookOrderFault(trace), "");
    }
}

TEST_F(PhysicsContacts, FrictionAndBouncinessAverage) {
    struct Case {
        const char* name;
        float floorValue, boxValue;
    };
    // Sliding distance over 1.6 s from 4 units per second; bounce height after a drop from 2.
    const Case cases[] = {{"both zero", 0.0f, 0.0f}, {"zero and one", 0.0f, 1.0f}, {"both one", 1.0f, 1.0f}};
    float slid[3], bounced[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        World w(WorldConfig{1, kStep});
        SceneObject* floor = Floor();
        auto* floorBox = floor->GetComponent<BoxCollider>();
        // One value drives both materials of the floor. The slider's distance then shows the
        // combined friction and the ball's rebound the combined bounciness, in a single run.
        floorBox->friction = floorBox->bounciness = cases[i].floorValue;
        SceneObject* slider = Object("Slider", {0.0f, 0.5f, 0.0f});
        auto* box = slider->AddComponent<BoxCollider>();
        box->friction = cases[i].boxValue;
        box->bounciness = 0.0f;
        slider->AddComponent<Rigidbody>();
        // The ball drops at x = 10, out of the slider's way: even without friction the box gets no
        // further than about 6.4, plus half its width.
        Rigidbody* ball = Ball("Ball", {10.0f, 2.0f, 0.0f});
        ball->GetComponent<SphereCollider>()->bounciness = cases[i].boxValue;
        // The box rests in contact for a few steps before it gets its speed, so friction acts from
        // the start of the measured slide.
        w.Run(5, kStep);
        slider->GetComponent<Rigidbody>()->velocity = {4.0f, 0.0f, 0.0f};
        float peak = 0.0f;
        bool landed = false;
        // 80 steps of 0.02 are the 1.6 seconds, so a frictionless box covers 4 * 1.6 = 6.4.
        for (int s = 0; s < 80; ++s) {
            w.Step(kStep);
            const float y = ball->transform().position().y;
            // The centre of a ball lying on the floor is at 0.5, so 0.55 counts as landed. The
            // peak is tracked only from then on, since the drop height of 2 would otherwise always
            // win.
            landed = landed || y < 0.55f;
            if (landed) peak = std::max(peak, y);
        }
        slid[i] = slider->transform().position().x;
        // Taking off the radius gives the height of the ball's underside. The drop was 1.5 by that
        // measure, which is the most a perfect bounce could return.
        bounced[i] = peak - 0.5f;
    }
    EXPECT_NEAR(slid[0], 6.4f, 0.05f) << "no friction: slides on";
    // An average of 0.5 brakes at about 4.9, so the box stops after 16 / (2 * 4.9) = 1.6. A
    // product of 0 and 1 would be 0 and let it slide the full 6.4.
    EXPECT_LT(slid[1], slid[0] - 3.0f) << "averaged, not multiplied: one rough side still brakes";
    EXPECT_LT(slid[2], slid[1] - 0.3f);
    EXPECT_LT(bounced[0], 0.05f) << "no bounce";
    // The same reasoning applies to the bounce: an average of 0.5 returns about a quarter of 1.5,
    // or 0.37, while a product would return nothing.
    EXPECT_GT(bounced[1], 0.1f);
    EXPECT_GT(bounced[2], 1.0f) << "a fully bouncy pair comes back most of the way";
}

TEST_F(PhysicsContacts, HooksRunInTheFixedStepAfterFixedUpdate) {
    class OrderProbe final : public ContactProbe {
    public:
        // Writes into the same trace as the hooks, so one comparison shows which of them ran
        // first.
        void FixedUpdate() override { ContactTrace().push_back("FixedUpdate"); }
    };
    Floor();
    // The ball starts 0.005 above the floor, near enough to make contact in the very first fixed
    // step.
    Ball("Ball", {0.0f, 0.505f, 0.0f})->sceneObject().AddComponent<OrderProbe>();
    // Two frames of 1/60 add up to 0.033, which holds one fixed step of 0.02 and leaves 0.013
    // over. The trace can therefore show only a single FixedUpdate.
    world.Step(1.0f / 60.0f); // no fixed step fits
    world.Step(1.0f / 60.0f); // Start ran; the first fixed step
    EXPECT_EQ(TakeContactTrace(), (Lines{"FixedUpdate", "Ball:OnCollisionEnter:Floor"}));
}

TEST_F(PhysicsTriggers, OverlapsEnterStayAndExitWithoutPushing) {
    // The floor lies far below the zone, so the ball can't reach it and leave collision lines in
    // the trace.
    Floor(-20.0f);
    SceneObject* zone = Object("Zone", {0.0f, 0.0f, 0.0f});
    auto* zoneBox = zone->AddComponent<BoxCollider>();
    zoneBox->size = {4.0f, 1.0f, 4.0f};
    zoneBox->isTrigger = true;
    zone->AddComponent<ContactProbe>();
    Rigidbody* ball = Ball("Ball", {0.0f, 1.5f, 0.0f}, 0.25f);
    ball->sceneObject().AddComponent<ContactProbe>();

    // The zone spans y from -0.5 to 0.5 and the ball has radius 0.25, so the overlap starts with
    // its centre at 0.75 and ends at -0.75.
    ASSERT_TRUE(StepUntil(world, "Ball:OnTriggerEnter:Zone"));
    EXPECT_EQ(TakeContactTrace(), (Lines{"Zone:OnTriggerEnter:Ball", "Ball:OnTriggerEnter:Zone"}));
    ASSERT_TRUE(StepUntil(world, "Ball:OnTriggerExit:Zone"));
    const Lines trace = TakeContactTrace();
    EXPECT_EQ(CountOf(trace, "Zone:OnTriggerExit:Ball"), 1u);
    EXPECT_GT(CountOf(trace, "Ball:OnTriggerStay:Zone"), 5u);
    EXPECT_EQ(CountOf(trace, "Ball:OnTriggerStay:Zone"), CountOf(trace, "Zone:OnTriggerStay:Ball"));
    EXPECT_LT(ball->transform().position().y, -0.7f) << "fell through";
    // Each frame ran exactly one fixed step, so the frame count is the number of times gravity was
    // added. Any push from the zone would show as a difference.
    const float freeFall = Physics::kDefaultGravity.y * kStep * static_cast<float>(world.time().frameCount);
    EXPECT_NEAR(ball->velocity.y, freeFall, 1e-3f) << "not slowed";
}

// Triggers are less strict than collisions: a body on either side is enough, even a kinematic one
// facing a static collider. Two static sides stay silent.
TEST_F(PhysicsTriggers, OnlyPairsWithABodyReport) {
    enum class Kind { Static, Kinematic, Dynamic };
    struct Case {
        const char* name;
        Kind trigger, other;
        bool otherIsTrigger;
        bool reports;
    };
    const Case cases[] = {
        {"static trigger, static collider", Kind::Static, Kind::Static, false, false},
        {"static trigger, static trigger", Kind::Static, Kind::Static, true, false},
        {"static trigger, kinematic body", Kind::Static, Kind::Kinematic, false, true},
        {"kinematic trigger, static collider", Kind::Kinematic, Kind::Static, false, true},
        {"dynamic trigger, static trigger", Kind::Dynamic, Kind::Static, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(WorldConfig{1, kStep});
        ContactTrace().clear();
        Physics::SetGravity(glm::vec3(0.0f));
        auto make = [](const char* name, Kind kind, bool trigger, float x) {
            SceneObject* o = Object(name, {x, 0.0f, 0.0f});
            o->AddComponent<SphereCollider>()->isTrigger = trigger;
            o->AddComponent<ContactProbe>();
            if (kind != Kind::Static) o->AddComponent<Rigidbody>()->isKinematic = kind == Kind::Kinematic;
        };
        make("T", c.trigger, true, 0.0f);
        make("O", c.other, c.otherIsTrigger, 0.5f);
        w.Step(kStep);
        EXPECT_EQ(CountOf(ContactTrace(), "T:OnTriggerEnter:O"), c.reports ? 1u : 0u);
        EXPECT_EQ(CountOf(ContactTrace(), "O:OnTriggerEnter:T"), c.reports ? 1u : 0u);
        // The total counts every kind of line, so a collision hook or a stray stay would raise it
        // above the two enters.
        EXPECT_EQ(ContactTrace().size(), c.reports ? 2u : 0u) << "never a collision with a trigger";
    }
}

TEST_F(PhysicsTriggers, ATriggerOnABodyMovesWithItAndIgnoresItsOwnBody) {
    Physics::SetGravity(glm::vec3(0.0f));
    Rigidbody* body = Ball("Body", {0.0f, 0.0f, 0.0f});
    SceneObject* sensor = Object("Sensor", {0.0f, 0.0f, 0.0f}, &body->sceneObject());
    auto* sensorSphere = sensor->AddComponent<SphereCollider>();
    // The sensor shares its centre with the body's own sphere and is larger, so the two overlap
    // from the first step on. Only belonging to the same body keeps them silent.
    sensorSphere->radius = 1.0f;
    sensorSphere->isTrigger = true;
    sensor->AddComponent<ContactProbe>();
    Object("Post", {5.0f, 0.0f, 0.0f})->AddComponent<BoxCollider>()->isTrigger = false;

    body->velocity = {10.0f, 0.0f, 0.0f};
    // At 0.2 per step, 30 steps allow for 6 units of travel, while the sensor needs about 3.5 to
    // reach the post.
    ASSERT_TRUE(StepUntil(world, "Sensor:OnTriggerEnter:Post", 30));
    EXPECT_EQ(CountOf(ContactTrace(), "Sensor:OnTriggerEnter:Body"), 0u) << "not its own body";
    // The sensor (radius 1) reaches the post's face at 4.5 once the body passes 3.5; the step
    // that sees it moves the body on by 0.2.
    EXPECT_GT(body->transform().position().x, 3.6f);
    // The body moves through 3.4, which is short of the post, to 3.6, which overlaps, and the step
    // that reports it ends at 3.8. At 4.0 the body's own sphere would touch the post and spoil the
    // reading.
    EXPECT_LT(body->transform().position().x, 4.0f);
}

TEST_F(PhysicsTriggers, HooksCanKickTheOtherBody) {
    SceneObject* pad = Object("Pad", {0.0f, 0.0f, 0.0f});
    auto* padBox = pad->AddComponent<BoxCollider>();
    padBox->size = {2.0f, 0.2f, 2.0f};
    padBox->isTrigger = true;
    pad->AddComponent<ContactProbe>()->onTriggerEnter = [](ContactProbe&, Collider& other) {
        // A collider without a body gives null here, so static objects are passed over.
        if (Rigidbody* body = other.attachedRigidbody()) {
            body->AddForce({0.0f, 10.0f, 0.0f}, ForceMode::Impulse);
            body->AddTorque({0.0f, 1.0f, 0.0f}, ForceMode::Impulse);
        }
    };
    Rigidbody* ball = Ball("Ball", {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(StepUntil(world, "Pad:OnTriggerEnter:Ball"));
    // The hook has already run, yet this is still the plain falling speed: a force added in a hook
    // takes effect in the following step.
    const float fallSpeed = ball->velocity.y;
    StepOnce();
    // The next step adds the impulse of 10, for a mass of 1, and one step of gravity. The ball is
    // still inside the pad, but enter doesn't fire again, so there is no second kick.
    EXPECT_NEAR(ball->velocity.y, fallSpeed + 10.0f + Physics::kDefaultGravity.y * kStep, 1e-3f);
    EXPECT_GT(ball->angularVelocity.y, 1.0f);
}

} // namespace
} // namespace engine::test
