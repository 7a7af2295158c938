#pragma once
// The sky: a gradient drawn over the whole view before the scene, each pixel coloured by the
// height of the direction it looks in (engine/fx/SkyGradient.h).

#include "engine/fx/SkyGradient.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlResources.h"

#include <string>

namespace engine::render::gl {

class SkyPass {
public:
    std::string Init(UniformCache& uniforms);
    // No depth is written: the scene draws over it.
    void Draw(const SkyGradient& sky, const Eye& eye, FrameStats& stats);

private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    UniformCache* uniforms_ = nullptr;
};

} // namespace engine::render::gl
