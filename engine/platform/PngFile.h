#pragma once
// Writes 32-bit images as PNG files, made for speed: the "up" row filter and a deflate stream of
// fixed codes whose only matches are runs of one byte, which find the flat areas of rendered
// frames at a fraction of a general compressor's cost (files of busy pictures are larger).

#include <cairo.h>

#include <filesystem>
#include <string>

namespace engine {

// An opaque frame from a cairo ARGB32 or RGB24 image; "" when written, else why not.
std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file);

} // namespace engine
