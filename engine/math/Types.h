#pragma once
// The engine's vector types are glm's, used directly; this header fixes their axes.
//
// The world is left-handed: +X right, +Y up, +Z forward. Angles at the API are in degrees.

#if !defined(GLM_FORCE_LEFT_HANDED)
#error "engine/math expects GLM_FORCE_LEFT_HANDED; link storybook_engine to get its definitions"
#endif

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Color = glm::vec4; // r, g, b, a in [0, 1]
using Matrix4x4 = glm::mat4;

namespace math {

inline constexpr Vector3 Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Left{-1.0f, 0.0f, 0.0f};

inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

// glm's quat constructor takes w first; this spells the identity without that trap.
inline Quaternion Identity() {
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace math
} // namespace engine
