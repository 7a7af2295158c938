// Clips: the pose at keys and between them, wrap modes, cross-fades, layers, events from clips,
// a pose each frame from rest, bad content, and the look-at turn.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/fx/Renderer.h"
#include "engine/math/Math.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Registry.h"
#include "tests/TestFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace engine::test {
namespace {

using nlohmann::json;

class ClipTestReceiver : public Behaviour {
public:
    int pings = 0;
    std::function<void(Animator&)> onIK;
    void Ping() { ++pings; }
    void OnAnimatorIK(int) override {
        if (onIK) onIK(*GetComponent<Animator>());
    }
};
REGISTER_TYPE(ClipTestReceiver) {
    type.Operation("Ping", &ClipTestReceiver::Ping);
}

// "Hero" at the origin facing +Z, with Arm (at (1, 0, 0)) > Hand (a renderer).
class Clip : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = Assets::root();
        Assets::SetRoot(STORYBOOK_TEST_DATA);
        hero = SceneObject::Create("Hero");
        arm = SceneObject::Create("Arm", hero);
        hand = SceneObject::Create("Hand", arm);
        arm->transform().SetLocalPosition({1, 0, 0});
        hand->AddComponent<MeshRenderer>();
        receiver = hero->AddComponent<ClipTestReceiver>();
        animator = hero->AddComponent<Animator>();
    }
    void TearDown() override { Assets::SetRoot(previousRoot_); }

    // One state per clip on the base layer, in order; the first is the default.
    void Use(const json& layers) {
        std::string error;
        animator->SetController(AnimatorControllerRef::FromJson(json{{"layers", layers}}, "test", &error));
        ASSERT_TRUE(animator->controller) << error;
    }
    static json States(std::initializer_list<const char*> clips) {
        json states = json::array();
        for (const char* c : clips)
            states.push_back({{"name", c}, {"clip", c}, {"loop", true}});
        return states;
    }
    void Seconds(float s) {
        const int frames = static_cast<int>(std::lround(s / kFrame));
        world.Run(frames, kFrame);
    }
    float ArmYaw() const { return math::EulerAngles(arm->transform().localRotation()).y; }

    World world;
    SceneObject *hero, *arm, *hand;
    ClipTestReceiver* receiver;
    Animator* animator;

private:
    std::string previousRoot_;
};

TEST_F(Clip, PosesItsPartsAtTheKeysAndBetweenThemByTheTangents) {
    Use(json::array(
        {{{"name", "Base"}, {"states", json::array({{{"name", "Ease"}, {"clip", "ClipEase"}}})}}}));
    EXPECT_FLOAT_EQ(animator->controller->layers[0].states[0].length, 1.0f) << "the clip's length";
    struct Case {
        float at, heroY, armX, armRoll, armScaleY;
        bool handActive;
        float handGreen;
    };
    // Flat tangents ease (3t^2 - 2t^3); slopes of 2 make a line; keys without tangents are flat.
    const Case cases[] = {
        {0.25f, 0.15625f, 1.5f, 45.0f, 1.3125f, true, 0.84375f},
        {0.5f, 0.5f, 2.0f, 90.0f, 2.0f, false, 0.5f},
        {1.0f, 1.0f, 3.0f, 0.0f, 3.0f, false, 0.0f},
    };
    float done = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at << " s");
        Seconds(c.at - done);
        done = c.at;
        EXPECT_NEAR(hero->transform().localPosition().y, c.heroY, 1e-3f);
        EXPECT_NEAR(arm->transform().localPosition().x, c.armX, 1e-3f) << "an offset over the rest position";
        EXPECT_NEAR(math::EulerAngles(arm->transform().localRotation()).z, c.armRoll, 0.05f);
        EXPECT_NEAR(arm->transform().localScale().y, c.armScaleY, 1e-3f);
        EXPECT_EQ(hand->activeSelf(), c.handActive);
        EXPECT_NEAR(hand->GetComponent<MeshRenderer>()->sharedMaterial().color.g, c.handGreen, 1e-3f);
    }
    // Held at the end, a once clip stays on its last pose.
    Seconds(0.5f);
    EXPECT_NEAR(hero->transform().localPosition().y, 1.0f, 1e-5f);
}

TEST_F(Clip, WrapModesMapTimeOntoTheClip) {
    std::string error;
    struct Case {
        const char* clip;
        double at;
        float expected;
    };
    const Case cases[] = {
        {"ClipEase", 1.5, 1.0f},  {"ClipEase", -1.0, 0.0f},   {"ClipSlide", 2.5, 0.5f},
        {"ClipSlide", 4.0, 0.0f}, {"ClipSwing", 1.25, 0.75f}, {"ClipSwing", 2.25, 0.25f},
        {"ClipSwing", 0.5, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip << " at " << c.at);
        auto clip = AnimationClip::Load(c.clip, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_NEAR(clip->WrapTime(c.at), c.expected, 1e-5f);
    }
    // And in play: the swing comes back along its way.
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipSwing"})}}}));
    Seconds(1.25f);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.75f, 1e-3f);
}

TEST_F(Clip, ACrossFadeIsTheBlendOfBothPosesAtItsMidpoint) {
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipHoldA", "ClipHoldB"})}}}));
    Seconds(0.1f);
    EXPECT_NEAR(arm->transform().localPosition().x, 3.0f, 1e-4f);
    animator->CrossFadeInFixedTime("ClipHoldB", 1.0f);
    Seconds(0.5f);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f + 4.0f, 1e-3f) << "half of 2 and half of 6";
    EXPECT_NEAR(ArmYaw(), 60.0f, 0.05f);
    Seconds(0.6f);
    EXPECT_NEAR(arm->transform().localPosition().x, 7.0f, 1e-4f);
    EXPECT_NEAR(ArmYaw(), 90.0f, 0.05f);
}

TEST_F(Clip, ALayerBlendsOverTheBaseByItsWeight) {
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipHoldA"})}},
                     {{"name", "Over"}, {"weight", 0.25}, {"states", States({"ClipHoldB"})}}}));
    Seconds(0.1f);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f + 0.75f * 2.0f + 0.25f * 6.0f, 1e-4f);
    EXPECT_NEAR(ArmYaw(), 0.75f * 30.0f + 0.25f * 90.0f, 0.05f);
    animator->SetLayerWeight(1, 0.0f);
    Seconds(kFrame);
    EXPECT_NEAR(arm->transform().localPosition().x, 3.0f, 1e-4f);
}

TEST_F(Clip, SpeedScalesTimeAndEventsFireOncePerLoop) {
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipSlide"})}}}));
    Seconds(5.5f); // passes at 1, 3 and 5 s
    EXPECT_EQ(receiver->pings, 3);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f + 1.5f, 1e-3f);
    animator->speed = 2.0f;
    Seconds(0.25f);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f + 0.0f, 1e-3f) << "6 s into the 2 s loop";
    EXPECT_EQ(receiver->pings, 3);
    Seconds(0.5f);
    EXPECT_EQ(receiver->pings, 4);
}

TEST_F(Clip, EachFramePosesFromRestAndOtherCodeMovesTheRest) {
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipHoldA"})}}}));
    Seconds(1.0f);
    EXPECT_NEAR(ArmYaw(), 30.0f, 0.05f) << "an offset of 30 degrees, not 30 a frame";
    EXPECT_NEAR(arm->transform().localPosition().x, 3.0f, 1e-4f);
    arm->transform().SetLocalPosition({5, 1, 0}); // a script moves the arm
    Seconds(0.5f);
    EXPECT_NEAR(arm->transform().localPosition().x, 7.0f, 1e-4f);
    EXPECT_NEAR(arm->transform().localPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(ArmYaw(), 30.0f, 0.05f);
}

TEST_F(Clip, ANewControllerLeavesThePartsAtRest) {
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipHoldA"})}}}));
    Seconds(0.5f);
    EXPECT_NEAR(arm->transform().localPosition().x, 3.0f, 1e-4f);
    Use(json::array({{{"name", "Base"}, {"states", json::array({{{"name", "Still"}}})}}}));
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(ArmYaw(), 0.0f, 1e-3f);
    EXPECT_EQ(animator->animatedPartCount(), 0u);
    arm->transform().SetLocalPosition({4, 0, 0});
    Seconds(0.5f);
    EXPECT_NEAR(arm->transform().localPosition().x, 4.0f, 1e-4f) << "no longer posed";
}

TEST_F(Clip, BadContentWarnsOnceWithItsPlaceAndTheRestPlays) {
    ScopedLogCapture log;
    Use(json::array({{{"name", "Base"}, {"states", States({"ClipBroken"})}}}));
    EXPECT_EQ(log.Count("ClipBroken.json: curve 1 (Arm rotation.x): no keys"), 1u);
    EXPECT_EQ(log.Count("ClipBroken.json: length 0; taken as 1.5"), 1u);
    Seconds(1.0f);
    EXPECT_EQ(log.Count("ClipBroken.json: curve 0 (Tail rotation.y): no part 'Tail'"), 1u);
    EXPECT_NEAR(arm->transform().localPosition().z, 1.0f, 1e-3f) << "the good curve plays";
    Seconds(1.0f);
    EXPECT_EQ(log.Count("no part 'Tail'"), 1u);

    // A clip that is not there: one line naming the controller's place; the state plays on.
    std::string error;
    AnimatorControllerRef::FromJson(
        json::parse(R"({"layers": [{"name": "L", "states": [{"name": "S", "clip": "NoSuchClip"}]}]})"),
        "missing", &error);
    EXPECT_EQ(log.Count("missing: layer 'L', state 'S': clip 'NoSuchClip' plays nothing"), 1u);
}

// A figure with Spine > Neck > Head looking at a target to its right, 10 units away.
class LookAt : public Clip {
protected:
    void SetUp() override {
        Clip::SetUp();
        spine = SceneObject::Create("Spine", hero);
        neck = SceneObject::Create("Neck", spine);
        head = SceneObject::Create("Head", neck);
        spine->transform().SetLocalPosition({0, 1, 0});
        neck->transform().SetLocalPosition({0, 0.5f, 0});
        head->transform().SetLocalPosition({0, 0.3f, 0});
        Use(json::array({{{"name", "Base"}, {"states", States({"ClipHoldA"})}}}));
    }
    void Look(float degrees, float weight, float clamp, float body = 0.0f) {
        const float r = glm::radians(degrees);
        const glm::vec3 target =
            head->transform().position() + 10.0f * glm::vec3(std::sin(r), 0.0f, std::cos(r));
        receiver->onIK = [=](Animator& a) {
            a.SetLookAtWeight(weight, body, 1.0f, 0.0f, clamp);
            a.SetLookAtPosition(target);
        };
    }
    float Yaw(SceneObject* o) const {
        const glm::vec3 f = o->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    SceneObject *spine, *neck, *head;
};

TEST_F(LookAt, TurnsTheHeadTowardsTheTargetWithinItsLimitAndWeight) {
    struct Case {
        float degrees, weight, clamp, yaw;
    };
    const Case cases[] = {
        {30, 1, 0.5f, 30},                          // within the 90 degree limit: all the way
        {80, 1, 0.75f, 45},                         // limited to 45
        {-80, 1, 0.75f, -45}, {30, 0.5f, 0.5f, 15}, // half the weight, half the turn
        {30, 0, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.degrees << " degrees, weight " << c.weight << ", clamp " << c.clamp);
        Look(c.degrees, c.weight, c.clamp);
        Seconds(3.0f);
        EXPECT_NEAR(Yaw(head), c.yaw, 0.2f);
    }
}

TEST_F(LookAt, TurnsSmoothlySharesItWithNeckAndBodyAndNeverAddsUp) {
    Look(40, 1, 0.5f, 1.0f);
    world.Step(kFrame);
    const float first = Yaw(head);
    EXPECT_GT(first, 0.1f);
    EXPECT_LT(first, 10.0f) << "eases in, does not snap";
    Seconds(3.0f);
    EXPECT_NEAR(Yaw(head), 40.0f, 0.2f);
    EXPECT_NEAR(Yaw(spine), 20.0f, 0.2f) << "body : head = 1 : 1";
    EXPECT_NEAR(Yaw(neck), 30.0f, 0.2f) << "the head's half shared with the neck";
    Seconds(3.0f);
    EXPECT_NEAR(Yaw(head), 40.0f, 0.2f) << "the same pose frame after frame";
    receiver->onIK = nullptr; // the weight falls to 0 with the pass
    Seconds(kFrame);
    EXPECT_NEAR(Yaw(head), 0.0f, 1e-3f) << "back on the animated pose";
}

} // namespace
} // namespace engine::test
