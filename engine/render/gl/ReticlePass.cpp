#include "engine/render/gl/ReticlePass.h"

#include "engine/core/Time.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlShaders.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/GazeReticle.h"
#include "engine/xr/XrSystem.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine::render::gl {

std::string ReticlePass::Init(UniformCache& uniforms) {
    uniforms_ = &uniforms;
    std::string error;
    if (!(program_ = LinkProgram(kFlatVertex, kFlatFragment, error))) return error;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    return {};
}

// The engine's own reticle, for views whose scenes bring none (GazeReticle.h).
void ReticlePass::Draw(const World& world, float aspect, FrameStats& stats) {
    if (GazeReticle::AnyShown(world)) return;
    // The pointer that casts shows its target; without an XR system, any enabled one.
    const auto* xr = world.FindSystem<XrSystem>();
    const GazePointer* pointer = xr ? xr->activePointer() : nullptr;
    if (!pointer)
        ForEachActiveObject(world, [&](const SceneObject& object) {
            if (!pointer) pointer = Enabled<GazePointer>(object);
        });
    if (!pointer) return;
    const SceneObject* target = pointer->target();
    const double now = Time::state().unscaledTime;
    if (target != dwellTarget_) {
        dwellTarget_ = target;
        dwellSince_ = now;
    }
    const float dwell =
        target ? static_cast<float>(std::clamp((now - dwellSince_) / GlRenderer::kDwellSeconds, 0.0, 1.0))
               : 0.0f;
    const float radius = target ? 0.035f : 0.02f; // of the view's height; grows over a target
    auto ring = [&](float inner, float outer, float fraction, const glm::vec4& color) {
        std::vector<float> strip;
        const int segments = 48;
        const int last = std::max(1, static_cast<int>(std::ceil(segments * fraction)));
        for (int s = 0; s <= last; ++s) {
            const float a = std::numbers::pi_v<float> * 0.5f -
                            2.0f * std::numbers::pi_v<float> * fraction * static_cast<float>(s) / last;
            for (float rr : {outer, inner}) {
                strip.push_back(std::cos(a) * rr / aspect);
                strip.push_back(std::sin(a) * rr);
            }
        }
        glUseProgram(program_);
        glUniform4fv((*uniforms_)(program_, "uColor"), 1, glm::value_ptr(color));
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.size() * sizeof(float)), strip.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
        CountDraw(stats, static_cast<long long>(strip.size() / 2 - 2) * 3);
    };
    glDisable(GL_DEPTH_TEST);
    const float r = radius * 2.0f; // NDC spans 2
    ring(r * 0.55f, r, 1.0f, glm::vec4(1.0f, 1.0f, 1.0f, 0.9f));
    if (dwell > 0.0f) ring(r * 0.6f, r * 0.95f, dwell, glm::vec4(0.2f, 0.75f, 1.0f, 1.0f));
}

} // namespace engine::render::gl
