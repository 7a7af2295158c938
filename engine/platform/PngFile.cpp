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

    // Rows of RGB, each led by its filter byte: "up", the difference from the row above, which
    // turns flat areas and vertical gradients into runs. Buffers are kept between frames: fresh
    // ones of this size cost more in page faults than the encoding itself.
    thread_local std::vector<unsigned char> raw, packed, out;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    raw.resize(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const auto* above =
            y ? reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y - 1) * stride)
              : nullptr;
        unsigned char* row = &raw[rowBytes * y];
        *row++ = 2;
        for (int x = 0; x < width; ++x, row += 3) {
            const std::uint32_t p = in[x], q = above ? above[x] : 0;
            row[0] = static_cast<unsigned char>((p >> 16) - (q >> 16));
            row[1] = static_cast<unsigned char>((p >> 8) - (q >> 8));
            row[2] = static_cast<unsigned char>(p - q);
        }
    }

    // Run-length deflate: rendered frames are long runs once filtered, and it is several times
    // faster than the dictionary search of even the fastest level.
    packed.resize(compressBound(static_cast<uLong>(raw.size())));
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return "the image could not be compressed";
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&z, Z_FINISH);
    const uLong packedSize = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) return "the image could not be compressed";

    out.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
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
