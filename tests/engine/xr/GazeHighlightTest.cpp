// The gaze highlight: a target warms and lights its disc as the gaze comes near, fully while the
// gaze is on it, not at all while it is busy, and gives its colours back when switched off.

#include "engine/xr/GazeHighlight.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/Renderer.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine::test {
namespace {

constexpr float kStep = 1.0f / 60.0f;
const Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

struct HighlightRig {
    HighlightRig() {
        SceneObject* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        eye->AddComponent<GazePointer>();
        target = SceneObject::Create("Character");
        target->transform().SetPosition({0, 0, 5});
        target->AddComponent<BoxCollider>();
        body = SceneObject::Create("Body", target)->AddComponent<MeshRenderer>();
        body->material().color = kBlue;
        highlight = target->AddComponent<GazeHighlight>();
        highlight->color = {1, 1, 0, 1};
        highlight->strength = 0.5f;
        highlight->nearDegrees = 20.0f;
    }
    void Look(float yaw, float seconds = 1.0f) {
        camera->transform().SetLocalRotation(math::Euler(0.0f, yaw, 0.0f));
        world.Run(static_cast<int>(seconds / kStep), kStep);
    }
    SceneObject* Light() const { return target->FindChild("GazeLight"); }

    World world;
    Camera* camera = nullptr;
    SceneObject* target = nullptr;
    MeshRenderer* body = nullptr;
    GazeHighlight* highlight = nullptr;
};

TEST(GazeHighlight, LightsAsTheGazeComesNearAndFullyOnTheTarget) {
    struct Case {
        const char* what;
        float yaw;
        float level;
    };
    // The box (1 wide at 5) spans about 5.7° each side; 20° out is outside the glow.
    const Case cases[] = {
        {"far away", 60.0f, 0.0f}, {"near, off the box", 10.0f, 0.7f * 0.5f}, {"on it", 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HighlightRig rig;
        rig.Look(c.yaw);
        EXPECT_NEAR(rig.highlight->level(), c.level, 1e-4f);
        EXPECT_EQ(rig.highlight->gazedAt(), c.level == 1.0f);
        const float mix = 0.5f * c.level;
        EXPECT_NEAR(rig.body->material().color.r, mix, 1e-4f);
        EXPECT_NEAR(rig.body->material().color.b, 1.0f - mix, 1e-4f);
        ASSERT_NE(rig.Light(), nullptr);
        EXPECT_EQ(rig.Light()->activeSelf(), c.level > 0.0f);
    }
}

TEST(GazeHighlight, ComesOnOverAFifthOfASecondAndGoesWhenTheGazeLeaves) {
    HighlightRig rig;
    rig.Look(0.0f, 2 * kStep);
    EXPECT_GT(rig.highlight->level(), 0.0f);
    EXPECT_LT(rig.highlight->level(), 0.5f) << "no flicker on a glance";
    rig.Look(0.0f, 0.25f);
    EXPECT_EQ(rig.highlight->level(), 1.0f);
    rig.Look(90.0f, 0.25f);
    EXPECT_EQ(rig.highlight->level(), 0.0f);
    EXPECT_EQ(rig.body->material().color, kBlue);
    EXPECT_FALSE(rig.Light()->activeSelf());
}

TEST(GazeHighlight, ABusyTargetStaysUnlitUntilItCanActAgain) {
    HighlightRig rig;
    SceneObject* spawn = SceneObject::Create("Spawn");
    rig.highlight->busyWhileHolding = Ref<SceneObject>(spawn);
    SceneObject* firework = SceneObject::Create("Firework", spawn);
    rig.Look(0.0f);
    EXPECT_TRUE(rig.highlight->busy());
    EXPECT_EQ(rig.highlight->level(), 0.0f);
    EXPECT_EQ(rig.body->material().color, kBlue) << "no warmth";
    EXPECT_EQ(rig.highlight->nearness(), 1.0f);
    ASSERT_TRUE(rig.Light()->activeSelf()) << "the light follows the gaze";
    const Color grey = rig.Light()->GetComponent<MeshRenderer>()->material().color;
    EXPECT_FLOAT_EQ(grey.r, grey.g) << "and is grey";
    firework->SetActive(false);
    rig.Look(0.0f);
    EXPECT_FALSE(rig.highlight->busy());
    EXPECT_EQ(rig.highlight->level(), 1.0f);
}

// A target whose turn has not come looks busy under the gaze; one that beckons calls the eye
// from afar for as long as it was asked to, unless it cannot act.
TEST(GazeHighlight, AWaitingTargetIsGreyAndABeckoningOnePulsesFromAfar) {
    struct Case {
        const char* what;
        bool waiting;
        float beckon; // seconds asked for
        float yaw;    // where the gaze is
        bool busy;
        bool lightShown; // the halo after 0.5 s
        bool grey;
    };
    const Case cases[] = {
        {"waiting, looked at", true, 0.0f, 0.0f, true, true, true},
        {"beckoning, the gaze far away", false, 2.0f, 60.0f, false, true, false},
        {"beckoning while waiting", true, 2.0f, 60.0f, true, false, false},
        {"neither, the gaze far away", false, 0.0f, 60.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HighlightRig rig;
        rig.highlight->waiting = c.waiting;
        rig.Look(c.yaw, kStep);
        rig.highlight->Beckon(c.beckon);
        float least = 1.0f, most = 0.0f;
        for (int i = 0; i < 30; ++i) {
            rig.Look(c.yaw, kStep);
            const SceneObject* light = rig.Light();
            const float size = light && light->activeSelf() ? light->transform().localScale().x : 0.0f;
            least = std::min(least, size), most = std::max(most, size);
        }
        EXPECT_EQ(rig.highlight->busy(), c.busy);
        if (c.busy) {
            EXPECT_EQ(rig.highlight->level(), 0.0f);
        }
        ASSERT_NE(rig.Light(), nullptr);
        EXPECT_EQ(rig.Light()->activeSelf(), c.lightShown);
        if (c.lightShown) {
            const Color tone = rig.Light()->GetComponent<MeshRenderer>()->material().color;
            EXPECT_EQ(std::abs(tone.r - tone.b) < 0.1f * tone.r, c.grey) << "grey, not the warm colour";
        }
        if (c.beckon > 0.0f && !c.busy) {
            EXPECT_GT(most - least, 0.1f * most) << "it pulses";
            EXPECT_NE(rig.body->material().color, kBlue) << "and warms";
        }
    }
    HighlightRig rig;
    rig.highlight->Beckon(0.5f);
    rig.Look(60.0f, 0.25f);
    EXPECT_TRUE(rig.highlight->beckoning());
    rig.Look(60.0f, 0.5f);
    EXPECT_FALSE(rig.highlight->beckoning()) << "for as long as it was asked";
    EXPECT_FALSE(rig.Light()->activeSelf());
    EXPECT_EQ(rig.body->material().color, kBlue);
}

TEST(GazeHighlight, SwitchedOffItGivesTheColoursBack) {
    HighlightRig rig;
    rig.Look(0.0f);
    ASSERT_NE(rig.body->material().color, kBlue);
    rig.highlight->SetEnabled(false);
    EXPECT_EQ(rig.body->material().color, kBlue);
    EXPECT_FALSE(rig.Light()->activeSelf());
}

} // namespace
} // namespace engine::test
