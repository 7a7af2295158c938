#pragma once
// Writes 32-bit images as PNG files, made for speed: the "up" row filter and run-length deflate,
// which find the flat areas of rendered frames at a fraction of a full compressor's cost (the
// files are somewhat larger).

#include <cairo.h>

#include <filesystem>
#include <string>

namespace engine {

// An opaque frame from a cairo ARGB32 or RGB24 image; "" when written, else why not.
std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file);

} // namespace engine
