#include "engine/render/gl/StereoEyes.h"

#include "engine/render/gl/GlResources.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine::render::gl {

Eye MakeEye(const Camera& camera, const glm::vec3& position, const glm::quat& rotation, float aspect,
            float shift) {
    Eye eye;
    eye.rotation = glm::mat3_cast(rotation);
    eye.position = position + eye.rotation[0] * shift;
    eye.view = glm::inverse(glm::translate(glm::mat4(1.0f), eye.position) * glm::mat4_cast(rotation));
    const float nearPlane = std::max(camera.nearClipPlane, 0.001f);
    const float farPlane = std::max(camera.farClipPlane, nearPlane * 1.001f);
    eye.projection = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                      nearPlane, farPlane);
    return eye;
}

void EyeTarget::Ensure(int width, int height) {
    if (framebuffer_ && width_ == width && height_ == height) return;
    if (framebuffer_) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
    width_ = width;
    height_ = height;
    color_ = MakeTexture(width, height, nullptr, false);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

} // namespace engine::render::gl
