#pragma once
// The engine's own gaze reticle at the view's centre, for views whose scenes bring none
// (GazeReticle.h): a ring that grows over a target and fills over the dwell.

#include "engine/core/World.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/gl/GlResources.h"

#include <string>

namespace engine::render::gl {

class ReticlePass {
public:
    std::string Init(UniformCache& uniforms);
    void Draw(const World& world, float aspect, FrameStats& stats);

private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    UniformCache* uniforms_ = nullptr;
    // What the gaze is on since when (unscaled seconds).
    const SceneObject* dwellTarget_ = nullptr;
    double dwellSince_ = 0.0;
};

} // namespace engine::render::gl
