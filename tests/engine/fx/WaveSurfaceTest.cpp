// A stretch of breaking wave over its life: it rises out of the water, stands curled, topples
// forward and sinks, drifting the way its face looks; enabled again it starts over.

#include "engine/fx/WaveSurface.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

TEST(WaveSurface, RisesStandsTopplesAndSinksOverItsLife) {
    World world;
    SceneObject* parent = SceneObject::Create("Segment");
    SceneObject* body = SceneObject::Create("WaveBody", parent);
    body->transform().SetLocalPosition({1.0f, 0.0f, 2.0f});
    body->transform().SetLocalScale({3.0f, 0.5f, 2.5f});
    parent->SetActive(false);
    auto* wave = body->AddComponent<WaveSurface>();
    wave->riseSeconds = 2.0f;
    wave->crashAt = 4.0f;
    wave->crashSeconds = 2.0f;
    wave->travel = 3.0f;
    parent->SetActive(true);
    struct Moment {
        float seconds;
        float height; // of the base height
        float tilt;   // degrees towards the face
    };
    const Moment moments[] = {
        {0.0f, 0.06f, 0.0f},   // just enabled: a ripple
        {1.0f, 0.53f, 0.0f},   // half risen
        {3.0f, 1.0f, 0.0f},    // standing
        {5.0f, 0.575f, 27.5f}, // half crashed
        {7.0f, 0.15f, 55.0f},  // what is left
    };
    float elapsed = 0.0f;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.seconds);
        while (elapsed + 1e-4f < m.seconds) {
            world.Run(1, 0.05f);
            elapsed += 0.05f;
        }
        EXPECT_NEAR(body->transform().localScale().y, 0.5f * m.height, 0.01f);
        EXPECT_FLOAT_EQ(body->transform().localScale().z, 2.5f) << "the stretch keeps its length";
        const float roll = math::EulerAngles(body->transform().localRotation()).z;
        EXPECT_NEAR(roll > 180.0f ? 360.0f - roll : -roll, m.tilt, 0.5f);
        EXPECT_NEAR(body->transform().localPosition().x, 1.0f + 3.0f * std::min(m.seconds / 6.0f, 1.0f),
                    0.02f);
        EXPECT_FLOAT_EQ(body->transform().localPosition().z, 2.0f);
    }
    // Enabled again (the segment started over): a ripple at its first pose once more.
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_NEAR(body->transform().localScale().y, 0.5f * 0.06f, 1e-4f);
    EXPECT_NEAR(body->transform().localPosition().x, 1.0f, 1e-4f);
}

} // namespace
} // namespace engine::test
