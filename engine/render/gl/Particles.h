#pragma once
// Particles as camera-facing squares flying out of where they were born.

#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/MeshBatcher.h"

#include <vector>

namespace engine::render::gl {

// One spark as drawn: where it is from its birth point, its half size and its opacity. `scale`
// is the effect's spread and spark size, in world units.
struct SparkPlacement {
    glm::vec3 offset{0.0f};
    float size = 0.0f;
    float alpha = 1.0f;
};
SparkPlacement PlaceSpark(const Particle& particle, ParticleShape shape, float scale);

// How many fading copies a spark of this shape leaves behind along its path, and how far back in
// its life each one lies.
constexpr int kSparkTrail = 2;
constexpr float kSparkTrailStep = 0.05f; // seconds
int TrailOf(ParticleShape shape);

// Every live particle of the emitters as a square blended after what `meshes` holds, in the
// order of their systems.
void AddParticles(const std::vector<const SceneObject*>& emitters, const Eye& eye, MeshBatcher& meshes);

} // namespace engine::render::gl
