#pragma once
// Pictures drawn as textured quads over the view: each picture uploaded once (with a clear
// border, so that its edges are smoothed like cairo's), its place and alpha given each frame.

#include "engine/render/GlRenderer.h"
#include "engine/render/Pictures.h"
#include "engine/render/gl/GlResources.h"

#include <map>
#include <string>
#include <vector>

namespace engine::render::gl {

class PictureQuads {
public:
    std::string Init(UniformCache& uniforms);
    // Blends the placements over the `width` × `height` view, in order. Pictures not drawn in this
    // call are let go.
    void Draw(const std::vector<PicturePlacement>& placements, int width, int height, FrameStats& stats);

private:
    struct Uploaded {
        PictureSurface picture; // held, so that its address names no other picture
        GLuint texture = 0;
        bool used = false;
    };

    GLuint TextureOf(const PictureSurface& picture);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    UniformCache* uniforms_ = nullptr;
    std::map<const cairo_surface_t*, Uploaded> textures_;
};

} // namespace engine::render::gl
