#include "engine/render/gl/Particles.h"

#include "engine/fx/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render::gl {
namespace {

// A number in [0, 1) of its own for each particle and purpose, without the world's random
// generator (drawing is not allowed to change what a session plays).
float SparkHash(std::uint32_t serial, std::uint32_t salt) {
    std::uint32_t x = serial * 0x9E3779B9u + salt * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

float LifeOf(const Particle& p) {
    return p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 0.0f;
}

// Thrown up and out over the upper sphere, falling back a little.
SparkPlacement PlaceFountainSpark(const Particle& p, float scale) {
    const auto i = static_cast<float>(p.serial);
    const float a = i * 2.39996f;
    const float z = 1.0f - 1.6f * std::fmod(i * 0.618034f, 1.0f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const glm::vec3 dir(std::cos(a) * r, std::abs(z) * 0.8f + 0.2f, std::sin(a) * r);
    const float life = LifeOf(p);
    return {dir * (1.8f * p.age * scale) - glm::vec3(0, 0.4f * p.age * p.age * scale, 0),
            0.09f * scale * (1.0f - 0.6f * life), 1.0f};
}

// A firework's burst: every direction, each spark at a speed of its own so the ball is filled
// from its middle out; the air slows them, gravity pulls them down, and they fade as they die.
SparkPlacement PlaceSphereSpark(const Particle& p, float scale) {
    const float y = 2.0f * SparkHash(p.serial, 1) - 1.0f;
    const float turn = 2.0f * std::numbers::pi_v<float> * SparkHash(p.serial, 2);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const glm::vec3 dir(std::cos(turn) * ring, y, std::sin(turn) * ring);
    const float speed = 0.15f + 0.85f * std::cbrt(SparkHash(p.serial, 3));
    constexpr float kDrag = 1.6f, kLaunch = 4.2f, kGravity = 0.35f;
    const float travel = kLaunch * speed * (1.0f - std::exp(-kDrag * p.age)) / kDrag;
    const float life = LifeOf(p);
    const float fade = std::pow(1.0f - life, 1.5f);
    return {dir * (travel * scale) - glm::vec3(0, kGravity * p.age * p.age * scale, 0),
            0.1f * scale * (1.0f - 0.5f * life), fade};
}

} // namespace

SparkPlacement PlaceSpark(const Particle& particle, ParticleShape shape, float scale) {
    return shape == ParticleShape::Sphere ? PlaceSphereSpark(particle, scale)
                                          : PlaceFountainSpark(particle, scale);
}

int TrailOf(ParticleShape shape) {
    return shape == ParticleShape::Sphere ? kSparkTrail : 0;
}

void AddParticles(const std::vector<const SceneObject*>& emitters, const Eye& eye, MeshBatcher& meshes) {
    const glm::vec3 right = eye.rotation[0], up = eye.rotation[1];
    const auto addSquare = [&](const glm::vec3& at, float size, const glm::vec4& tint) {
        // The quad spans -0.5..0.5: its corners land at ±size along right and up.
        glm::mat4 model(1.0f);
        model[0] = glm::vec4(right * (2.0f * size), 0.0f);
        model[1] = glm::vec4(up * (2.0f * size), 0.0f);
        model[3] = glm::vec4(at, 1.0f);
        meshes.AddBlendedQuad(model, tint);
    };
    for (const SceneObject* emitter : emitters) {
        const SceneObject& object = *emitter;
        const ParticleSystem* system = Enabled<ParticleSystem>(object);
        const Renderer* renderer = Enabled<Renderer>(object);
        const glm::vec4 color =
            renderer ? renderer->sharedMaterial().color : glm::vec4(1.0f, 0.9f, 0.6f, 1.0f);
        // Far effects (fireworks over the sea) keep a size that reads: at least about a
        // hundredth of their distance, and a spread to match.
        const float distance = glm::length(object.transform().position() - eye.position);
        const float scale = std::max({std::abs(object.transform().lossyScale().x), 0.01f, distance * 0.08f});
        const glm::vec4 tint = ColorOf(color);
        const int trail = TrailOf(system->shape);
        const auto particles = system->particles();
        // As many squares as a 16-bit index buffer holds.
        const std::size_t shown = std::min<std::size_t>(particles.size(), 16383 / (1 + trail));
        for (std::size_t i = 0; i < shown; ++i) {
            const Particle& p = particles[i];
            const SparkPlacement spark = PlaceSpark(p, system->shape, scale);
            addSquare(p.origin + spark.offset, spark.size, {tint.r, tint.g, tint.b, tint.a * spark.alpha});
            for (int k = 1; k <= trail; ++k) {
                Particle earlier = p;
                earlier.age = p.age - static_cast<float>(k) * kSparkTrailStep;
                if (earlier.age <= 0.0f) break;
                const SparkPlacement ghost = PlaceSpark(earlier, system->shape, scale);
                const float fade = 0.5f * (1.0f - static_cast<float>(k) / (trail + 1));
                addSquare(p.origin + ghost.offset, ghost.size * 0.7f,
                          {tint.r, tint.g, tint.b, tint.a * spark.alpha * fade});
            }
        }
    }
}

} // namespace engine::render::gl
