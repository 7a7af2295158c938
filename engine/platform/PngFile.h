#pragma once
// Writes 32-bit images as PNG files, made for speed: fast deflate and the "up" row filter, which
// suits rendered frames (flat areas, smooth gradients) at a small cost.

#include <cairo.h>

#include <filesystem>
#include <string>

namespace engine {

// An opaque frame from a cairo ARGB32 or RGB24 image; "" when written, else why not.
std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file);

} // namespace engine
