#include "engine/render/gl/SkyPass.h"

#include "engine/render/gl/GlShaders.h"

#include <glm/glm.hpp>

namespace engine::render::gl {
namespace {

const char* const kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
uniform mat4 uUnproject; // clip space to a world direction (the eye's rotation, no position)
out vec3 vDirection;
void main() {
    vec4 far = uUnproject * vec4(aPosition, 1.0, 1.0);
    vDirection = far.xyz / far.w;
    gl_Position = vec4(aPosition, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vDirection;
uniform vec3 uZenith, uHorizon, uGround, uSun;
uniform float uGlow;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDirection);
    vec3 color = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.6))
                            : mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
    float sun = max(dot(d, uSun), 0.0);
    color += uGlow * (pow(sun, 24.0) + 0.25 * pow(sun, 4.0)) * vec3(1.0, 0.95, 0.8);
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
)";

glm::vec3 Rgb(const Color& c) {
    return {UnitInterval(c.r), UnitInterval(c.g), UnitInterval(c.b)};
}

} // namespace

std::string SkyPass::Init(UniformCache& uniforms) {
    uniforms_ = &uniforms;
    std::string error;
    if (!(program_ = LinkProgram(kSkyVertex, kSkyFragment, error))) return error;
    vao_ = MakeClipSpaceQuad(vbo_);
    return {};
}

void SkyPass::Draw(const SkyGradient& sky, const Eye& eye, FrameStats& stats) {
    UniformCache& u = *uniforms_;
    // The view without its translation: directions only.
    glm::mat4 view = eye.view;
    view[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat4 unproject = glm::inverse(eye.projection * view);
    glm::vec3 sun = glm::vec3(sky.sunDirection);
    sun = glm::length(sun) > 1e-6f ? glm::normalize(sun) : glm::vec3(0.0f, 1.0f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(program_);
    glUniformMatrix4fv(u(program_, "uUnproject"), 1, GL_FALSE, &unproject[0][0]);
    const glm::vec3 zenith = Rgb(sky.zenith), horizon = Rgb(sky.horizon), ground = Rgb(sky.ground);
    glUniform3fv(u(program_, "uZenith"), 1, &zenith[0]);
    glUniform3fv(u(program_, "uHorizon"), 1, &horizon[0]);
    glUniform3fv(u(program_, "uGround"), 1, &ground[0]);
    glUniform3fv(u(program_, "uSun"), 1, &sun[0]);
    glUniform1f(u(program_, "uGlow"), sky.sunGlow > 0.0f ? sky.sunGlow : 0.0f);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    CountDraw(stats, 6);
    glDepthMask(GL_TRUE);
}

} // namespace engine::render::gl
