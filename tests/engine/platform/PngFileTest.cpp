// The PNG writer's files decode (with cairo's reader) to the very pixels written, whatever mix of
// flat areas, long runs, unchanged rows and noise the frame holds.

#include "engine/platform/PngFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace engine {
namespace {
namespace fs = std::filesystem;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

std::uint32_t Pixel(const Surface& s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s.get()) +
                                                   x * 4);
}

TEST(PngFile, DecodesToTheSamePixels) {
    struct Case {
        const char* name;
        int width, height;
    };
    // One pixel; a row of an odd width; a frame wider than the longest run deflate can say.
    for (const Case& c : {Case{"one", 1, 1}, Case{"odd", 333, 7}, Case{"frame", 640, 120}}) {
        SCOPED_TRACE(c.name);
        Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, c.height),
                      cairo_surface_destroy);
        unsigned char* data = cairo_image_surface_get_data(image.get());
        const int stride = cairo_image_surface_get_stride(image.get());
        std::mt19937 random(7);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint32_t p;
                if (y < 20) // flat, then unchanged rows
                    p = 0x336699;
                else if (y < 40) // bands: runs of every length up to 300
                    p = (x / (1 + y * 15 % 300)) % 2 ? 0xFFFFFF : 0x000000;
                else if (y < 60) // noise: every byte value
                    p = random() & 0xFFFFFF;
                else if (y < 80) // a gradient, and a pixel pattern repeating along the row
                    p = static_cast<std::uint32_t>(x * 3 % 256) << 16 | (x % 3 ? 0x00FF00u : 0x0000FFu);
                else // runs over row ends, with a few single pixels in them
                    p = (x * 31 + y) % 97 == 0 ? 0xFF0000 : 0x80FF80;
                *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = 0xFF000000u | p;
            }
        cairo_surface_mark_dirty(image.get());
        const fs::path file =
            fs::temp_directory_path() / ("png-file-test-" + std::to_string(::getpid()) + ".png");
        ASSERT_EQ(WritePngFile(image.get(), file), "");
        Surface read(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy);
        fs::remove(file);
        ASSERT_EQ(cairo_surface_status(read.get()), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(read.get()), c.width);
        ASSERT_EQ(cairo_image_surface_get_height(read.get()), c.height);
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += (Pixel(read, x, y) | 0xFF000000u) != Pixel(image, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(PngFile, AFileThatCannotBeWrittenSaysWhy) {
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4), cairo_surface_destroy);
    const std::string error = WritePngFile(image.get(), "/nonexistent-folder/frame.png");
    EXPECT_NE(error.find("cannot create /nonexistent-folder/frame.png."), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

} // namespace
} // namespace engine
