#include "engine/render/gl/Particles.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine::render::gl {

void AddParticles(const std::vector<const SceneObject*>& emitters, const Eye& eye, MeshBatcher& meshes) {
    const glm::vec3 right = eye.rotation[0], up = eye.rotation[1];
    for (const SceneObject* emitter : emitters) {
        const SceneObject& object = *emitter;
        const ParticleSystem* system = Enabled<ParticleSystem>(object);
        const Renderer* renderer = Enabled<Renderer>(object);
        const glm::vec4 color =
            renderer ? renderer->sharedMaterial().color : glm::vec4(1.0f, 0.9f, 0.6f, 1.0f);
        const glm::vec3 origin = object.transform().position();
        // Far effects (fireworks over the sea) keep a size that reads: at least about a
        // hundredth of their distance, and a spread to match.
        const float distance = glm::length(origin - eye.position);
        const float scale = std::max({std::abs(object.transform().lossyScale().x), 0.01f, distance * 0.08f});
        const glm::vec4 tint = ColorOf(color);
        const auto particles = system->particles();
        // As many as a 16-bit index buffer of squares held.
        const std::size_t shown = std::min<std::size_t>(particles.size(), 16383);
        for (std::size_t i = 0; i < shown; ++i) {
            const Particle& p = particles[i];
            // A direction of its own for each particle, spread over the upper sphere.
            const float a = static_cast<float>(i) * 2.39996f;
            const float z = 1.0f - 1.6f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const glm::vec3 dir(std::cos(a) * r, std::abs(z) * 0.8f + 0.2f, std::sin(a) * r);
            const float life = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 0.0f;
            const glm::vec3 at =
                origin + dir * (1.8f * p.age * scale) - glm::vec3(0, 0.4f * p.age * p.age * scale, 0);
            const float size = 0.09f * scale * (1.0f - 0.6f * life);
            // The quad spans -0.5..0.5: its corners land at ±size along right and up.
            glm::mat4 model(1.0f);
            model[0] = glm::vec4(right * (2.0f * size), 0.0f);
            model[1] = glm::vec4(up * (2.0f * size), 0.0f);
            model[3] = glm::vec4(at, 1.0f);
            meshes.AddBlendedQuad(model, tint);
        }
    }
}

} // namespace engine::render::gl
