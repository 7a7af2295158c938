#pragma once
// The renderer's GLSL programs, and compiling and linking them.

#include <GLES3/gl3.h>

#include <string>

namespace engine::render::gl {

// Lit or unlit shapes, one at a time or instanced (attributes 3 to 10 per instance).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Screen-filling pictures: the overlay (premultiplied BGRA from cairo), the camera feed, and an
// eye's picture through the lens.
extern const char* const kScreenVertex;
extern const char* const kScreenFragment;
// A cairo picture (premultiplied BGRA) on a quad given in device pixels from the top left, faded
// by an alpha: the overlay's moving pictures.
extern const char* const kPictureQuadVertex;
extern const char* const kPictureQuadFragment;
// Flat shapes in normalised device coordinates: the reticle.
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;

// The linked program, or 0 with `error` saying why.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string& error);

} // namespace engine::render::gl
