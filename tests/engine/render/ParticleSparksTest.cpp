// How particles are drawn: a firework's burst is a ball of sparks filled from its middle out,
// in every direction, that slow, fall, fade and leave trails; a fountain throws its sparks up.

#include "engine/render/gl/Particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace engine::render::gl {
namespace {

std::vector<SparkPlacement> Burst(ParticleShape shape, float age, int count = 400) {
    std::vector<SparkPlacement> out;
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.age = age;
        p.lifetime = 2.0f;
        p.serial = static_cast<std::uint32_t>(i);
        out.push_back(PlaceSpark(p, shape, 1.0f));
    }
    return out;
}

TEST(ParticleSparks, ABurstIsABallFilledInEveryDirectionNotAShell) {
    // Young enough that gravity has not moved it: the offsets are the spread itself.
    const auto sparks = Burst(ParticleShape::Sphere, 0.15f);
    float nearest = 1e9f, farthest = 0.0f;
    int below = 0, inner = 0;
    for (const SparkPlacement& s : sparks)
        farthest = std::max(farthest, glm::length(s.offset));
    for (const SparkPlacement& s : sparks) {
        const float r = glm::length(s.offset);
        nearest = std::min(nearest, r);
        below += s.offset.y < 0.0f;
        inner += r < 0.6f * farthest;
    }
    EXPECT_LT(nearest, 0.3f * farthest) << "sparks near the middle too";
    EXPECT_GT(inner, 40) << "a filled ball, not a ring";
    EXPECT_GT(below, 160) << "as many downwards as upwards";
    EXPECT_LT(below, 240);
}

TEST(ParticleSparks, BurstSparksSlowFallFadeAndLeaveTrails) {
    Particle p;
    p.lifetime = 2.0f;
    // A spark thrown about level, so that its fall shows.
    for (std::uint32_t serial = 0;; ++serial) {
        p.serial = serial;
        p.age = 0.1f;
        const SparkPlacement s = PlaceSpark(p, ParticleShape::Sphere, 1.0f);
        if (glm::length(s.offset) > 0.15f && std::abs(s.offset.y) < 0.2f * glm::length(s.offset)) break;
        ASSERT_LT(serial, 1000u);
    }
    const auto at = [&](float age) {
        Particle q = p;
        q.age = age;
        return PlaceSpark(q, ParticleShape::Sphere, 1.0f);
    };
    const auto across = [](const SparkPlacement& s) {
        return glm::length(glm::vec2(s.offset.x, s.offset.z));
    };
    SparkPlacement before = at(0.0f);
    float lastAge = 0.0f, lastStep = 1e9f;
    for (const float age : {0.3f, 0.8f, 1.5f}) {
        SCOPED_TRACE(age);
        const SparkPlacement now = at(age);
        const float step = (across(now) - across(before)) / (age - lastAge);
        EXPECT_GT(across(now), across(before)) << "flies out";
        EXPECT_LT(step, lastStep) << "the air slows it";
        EXPECT_LT(now.alpha, before.alpha) << "fades";
        EXPECT_LT(now.size, before.size) << "burns down";
        // Its trail lies behind it on its path.
        const SparkPlacement ghost = at(age - kSparkTrailStep);
        EXPECT_LT(across(ghost), across(now));
        lastStep = step;
        lastAge = age;
        before = now;
    }
    EXPECT_LT(at(1.5f).offset.y, at(0.3f).offset.y - 0.3f) << "gravity pulls it down";
    EXPECT_LT(at(1.9f).alpha, 0.05f) << "gone by the end of its life";
    EXPECT_GE(TrailOf(ParticleShape::Sphere), 2);
}

TEST(ParticleSparks, AFountainThrowsItsSparksUpWithoutTrails) {
    for (const SparkPlacement& s : Burst(ParticleShape::Fountain, 0.15f, 100))
        EXPECT_GT(s.offset.y, 0.0f);
    EXPECT_EQ(TrailOf(ParticleShape::Fountain), 0);
}

} // namespace
} // namespace engine::render::gl
