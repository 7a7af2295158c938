#pragma once
// Writes 32-bit images as PNG files, made for speed: the "up" row filter and a deflate stream of
// fixed codes whose only matches are runs of one byte, which find the flat areas of rendered
// frames at a fraction of a general compressor's cost (files of busy pictures are larger).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// An opaque frame from a cairo ARGB32 or RGB24 image; "" when written, else why not.
std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file);

// The pieces of a PNG stream, for writers that deflate its pixels another way: a big-endian
// word, and a chunk (length, type, data, checksum).
void AppendPngWord(std::vector<unsigned char>& out, std::uint32_t v);
void AppendPngChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data,
                    std::size_t size);

} // namespace engine
