#pragma once
// The eyes a view is drawn from: one for a flat view, two for a viewer, each drawn into an
// offscreen picture and then laid on its half of the screen through the viewer's lens.

#include "engine/render/gl/GlFrame.h"
#include "engine/xr/Camera.h"

#include <GLES3/gl3.h>
#include <glm/gtc/quaternion.hpp>

namespace engine::render::gl {

// The viewer's lenses: radius scaled by 1 + k1 r² + k2 r⁴, r from the eye's centre.
inline constexpr float kLensK1 = 0.22f;
inline constexpr float kLensK2 = 0.24f;

// The camera's eye at `position`, `rotation`, moved `shift` metres along its right.
Eye MakeEye(const Camera& camera, const glm::vec3& position, const glm::quat& rotation, float aspect,
            float shift);

// The offscreen picture an eye is drawn into, with its depth buffer; made again when the size
// changes.
class EyeTarget {
public:
    void Ensure(int width, int height);
    GLuint framebuffer() const { return framebuffer_; }
    GLuint color() const { return color_; }

private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace engine::render::gl
