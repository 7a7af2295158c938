#pragma once
// What the renderer's passes share within a frame: the eye a view is drawn from, the lights and
// shapes found in the world, and the walk that finds enabled components.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/fx/Material.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Meshes.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>

namespace engine::render::gl {

inline constexpr int kMaxLights = 4;

struct Eye {
    glm::mat4 view;
    glm::mat4 projection;
    glm::vec3 position;
    glm::mat3 rotation;
};

struct LightSet {
    int count = 0;
    glm::vec3 ambient{0.35f};
    std::array<glm::vec4, kMaxLights> position{};
    std::array<glm::vec3, kMaxLights> color{};
    std::array<float, kMaxLights> range{};
};

struct DrawItem {
    const SceneObject* object;
    const Material* material;
    MeshShape shape;
    glm::mat4 model;
    float depth;
};

inline float UnitInterval(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

inline glm::vec4 ColorOf(const glm::vec4& c) {
    return {UnitInterval(c.r), UnitInterval(c.g), UnitInterval(c.b), UnitInterval(c.a)};
}

inline void CountDraw(FrameStats& stats, long long indices, long long instances = 1) {
    ++stats.drawCalls;
    stats.triangles += indices / 3 * instances;
}

template <typename T>
const T* Enabled(const SceneObject& object) {
    // The engine's cached cast: a dynamic_cast for every component of every object, for every
    // kind the frame looks for, was a good part of drawing it.
    for (const auto& component : object.components())
        if (const T* c = detail::ComponentAs<T>(component.get()); c && c->enabled() && !c->destroyRequested())
            return c;
    return nullptr;
}

template <typename Fn>
void ForEachActiveObject(const SceneObject& object, Fn& fn) {
    if (!object.activeInHierarchy()) return;
    fn(object);
    for (const auto& child : object.children())
        ForEachActiveObject(*child, fn);
}

template <typename Fn>
void ForEachActiveObject(const World& world, Fn&& fn) {
    world.ForEachScene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            ForEachActiveObject(*root, fn);
    });
}

} // namespace engine::render::gl
