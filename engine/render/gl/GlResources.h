#pragma once
// GPU objects the renderer's passes keep: textures, uploaded meshes, cairo pictures kept as
// textures, and a program's uniform locations.

#include "engine/render/Meshes.h"

#include <GLES3/gl3.h>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine::render::gl {

// An RGBA8 texture bound to GL_TEXTURE_2D, linear filtered; `pixels` may be null.
GLuint MakeTexture(int width, int height, const void* pixels, bool repeat);

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint instancedVao = 0; // the same buffers with the per-instance attributes
    GLsizei count = 0;
};

// A vertex array of two triangles covering clip space (attribute 0, two floats a corner), over
// a buffer it makes into `vbo`.
GLuint MakeClipSpaceQuad(GLuint& vbo);

// Points attributes 0 to 2 of the bound vertex array at the bound buffer's `Vertex`es.
void PointVertices();
GpuMesh UploadMesh(const MeshData& data);

// A cairo picture kept as a texture, painted again only when its digest changes.
class CairoPicture {
public:
    using PaintFn = std::function<void(cairo_t*)>;

    // True when it was painted.
    bool Update(int w, int h, std::uint64_t newDigest, const PaintFn& paint);
    // Paints again only the rectangle x, y, w, h (pixels from the top left) of a picture that is
    // up to date elsewhere, and uploads only that part.
    void UpdatePart(int x, int y, int w, int h, std::uint64_t newDigest, const PaintFn& paint);
    void Release();

    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint64_t digest() const { return digest_; }
    bool valid() const { return valid_; }

private:
    GLuint texture_ = 0;
    int width_ = 0, height_ = 0;
    std::uint64_t digest_ = 0;
    bool valid_ = false;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{nullptr,
                                                                                cairo_surface_destroy};
};

// Uniform locations, looked up once a program and name; found again without allocating, as
// passes ask each frame.
class UniformCache {
public:
    GLint operator()(GLuint program, const char* name);

private:
    std::unordered_map<GLuint, std::map<std::string, GLint, std::less<>>> locations_;
};

} // namespace engine::render::gl
