#include "engine/platform/PngFile.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace engine {
namespace {

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, std::size_t size) {
    Put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || width < 1 || height < 1) return "no image to write";

    // Rows of RGB, each led by its filter byte: "up" (the difference from the row above).
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    std::vector<unsigned char> raw(rowBytes * height);
    std::vector<unsigned char> previous(static_cast<std::size_t>(width) * 3, 0), current(previous.size());
    for (int y = 0; y < height; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            current[x * 3] = static_cast<unsigned char>(in[x] >> 16);
            current[x * 3 + 1] = static_cast<unsigned char>(in[x] >> 8);
            current[x * 3 + 2] = static_cast<unsigned char>(in[x]);
        }
        unsigned char* row = &raw[rowBytes * y];
        row[0] = 2;
        for (std::size_t i = 0; i < current.size(); ++i)
            row[i + 1] = static_cast<unsigned char>(current[i] - previous[i]);
        std::swap(previous, current);
    }

    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) !=
        Z_OK)
        return "the image could not be compressed";

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filters, no interlace
    Chunk(out, "IHDR", header.data(), header.size());
    Chunk(out, "IDAT", packed.data(), packedSize);
    Chunk(out, "IEND", nullptr, 0);

    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) return std::string("cannot open for writing: ") + std::strerror(errno);
    stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    stream.close();
    if (!stream) return "write failed";
    return {};
}

} // namespace engine
