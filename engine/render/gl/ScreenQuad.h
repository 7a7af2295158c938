#pragma once
// Pictures that fill the viewport: a cairo picture laid over the view, an RGBA picture behind
// it (the camera feed), an eye's picture through the viewer's lens.

#include "engine/render/GlRenderer.h"
#include "engine/render/gl/GlResources.h"

#include <string>

namespace engine::render::gl {

class ScreenQuad {
public:
    enum class Mode { CairoOverlay = 0, Picture = 1, Lens = 2 };

    std::string Init(UniformCache& uniforms);
    void Draw(GLuint texture, Mode mode, FrameStats& stats);
    // A premultiplied cairo picture blended over the whole `width` × `height` view.
    void LayOver(const CairoPicture& picture, int width, int height, FrameStats& stats);
    // An eye's picture bent by the lens (1 + k1 r² + k2 r⁴), r from the eye's centre.
    void DrawThroughLens(GLuint texture, float k1, float k2, float aspect, FrameStats& stats);

private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    UniformCache* uniforms_ = nullptr;
};

} // namespace engine::render::gl
