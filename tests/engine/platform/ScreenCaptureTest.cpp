#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace engine {
namespace {
namespace fs = std::filesystem;

struct PngInfo {
    int width = 0;
    int height = 0;
    std::uint32_t centre = 0; // ARGB of the middle pixel
};

// Cairo returns an error surface instead of null for a file it cannot read, so the status decides,
// and the surface is released on both paths.
std::optional<PngInfo> ReadPng(const fs::path& file) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    PngInfo info{cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get())};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Rows lie stride bytes apart and a pixel takes 4 bytes: in a 960 by 600 image the middle is
    // row 300, byte 1920. Reading it as one 32-bit word puts alpha in the top byte on any byte
    // order.
    info.centre =
        *reinterpret_cast<const std::uint32_t*>(data + (info.height / 2) * stride + (info.width / 2) * 4);
    return info;
}

class ScreenCaptureTest : public test::ConfiguredPlatform {
protected:
    // A changed size or painter would carry over into the next test, even when this one stopped at
    // a failed ASSERT.
    void TearDown() override {
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
        ScreenCapture::SetPainter(nullptr);
        ConfiguredPlatform::TearDown();
    }
};

using ScreenCaptureToPng = ScreenCaptureTest;

TEST_F(ScreenCaptureToPng, ThreeCapturesAtTwiceTheScreenSize) {
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    ScopedLogCapture log;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "Screenshot" + std::to_string(i) + ".png";
        // A relative name lands in the data folder, and multiplier 2 turns 1280 by 720 into 2560
        // by 1440.
        ASSERT_TRUE(ScreenCapture::CaptureToPng(name, 2));
        EXPECT_EQ(log.Count("Screenshot saved: " + (data() / name).string()), 1u);
    }
    for (int i = 1; i <= 3; ++i) {
        auto png = ReadPng(data() / ("Screenshot" + std::to_string(i) + ".png"));
        ASSERT_TRUE(png) << i;
        EXPECT_EQ(png->width, 2560);
        EXPECT_EQ(png->height, 1440);
        EXPECT_EQ(png->centre >> 24, 0xffu); // the default background is opaque
        // Alpha is masked off first, since its 0xff in the top byte would exceed the bound
        // whatever the colour.
        EXPECT_LT(png->centre & 0xffffffu, 0x404040u);
    }
}

TEST_F(ScreenCaptureToPng, UsesTheScreenSizeAndTheInstalledPainter) {
    ASSERT_TRUE(Screen::SetSize(320, 200));
    int paintedWidth = 0;
    int paintedHeight = 0;
    // The painter is given the multiplied size, 320 * 3 = 960 by 200 * 3 = 600. It writes to
    // locals of this test, so it must be removed before they go out of use.
    ScreenCapture::SetPainter([&](cairo_t* cr, int width, int height) {
        paintedWidth = width;
        paintedHeight = height;
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        return std::string();
    });
    // An absolute path is used as it stands, outside the data folder.
    const fs::path absolute = root() / "elsewhere.png";
    ASSERT_TRUE(ScreenCapture::CaptureToPng(absolute, 3));
    EXPECT_EQ(paintedWidth, 960);
    EXPECT_EQ(paintedHeight, 600);
    auto png = ReadPng(absolute);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 960);
    EXPECT_EQ(png->height, 600);
    EXPECT_EQ(png->centre, 0xffff0000u);

    ScreenCapture::SetPainter(nullptr); // back to the default
    ASSERT_TRUE(ScreenCapture::CaptureToPng("default.png"));
    EXPECT_NE(ReadPng(data() / "default.png")->centre, 0xffff0000u);
}

// The window's picture is what its window shows: the frame with the caller's overlay on top.
TEST_F(ScreenCaptureToPng, WhatTheCallerPaintsOverTheFrameIsInThePicture) {
    ScreenCapture::SetPainter([](cairo_t* cr, int, int) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        return std::string();
    });
    int overWidth = 0;
    ASSERT_TRUE(ScreenCapture::CaptureToPng("over.png", 2, [&](cairo_t* cr, int width, int height) {
        overWidth = width;
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_rectangle(cr, width / 4.0, height / 4.0, width / 2.0, height / 2.0);
        cairo_fill(cr);
    }));
    EXPECT_EQ(overWidth, 2 * Screen::width());
    EXPECT_EQ(ReadPng(data() / "over.png")->centre, 0xff00ff00u);
    ASSERT_TRUE(ScreenCapture::CaptureToPng("frame.png"));
    EXPECT_EQ(ReadPng(data() / "frame.png")->centre, 0xffff0000u);
}

TEST_F(ScreenCaptureToPng, RefusesEscapesBadMultipliersAndReportsWriteFailures) {
    ScopedLogCapture log;
    EXPECT_FALSE(ScreenCapture::CaptureToPng("../x.PNG", 2));
    // The first ".." only cancels "shots"; the second leaves the data folder, so the check has to
    // look at the resolved path.
    EXPECT_FALSE(ScreenCapture::CaptureToPng("shots/../../x.png", 1));
    EXPECT_EQ(log.Count("Screenshot refused: "), 2u);
    EXPECT_FALSE(fs::exists(root() / "x.PNG"));
    EXPECT_FALSE(fs::exists(root() / "x.png"));

    EXPECT_FALSE(ScreenCapture::CaptureToPng("zero.png", 0));
    EXPECT_EQ(log.Count("multiplier 0 is below 1"), 1u);
    // The missing folder is not created for the caller; the capture fails and names the full path.
    EXPECT_FALSE(ScreenCapture::CaptureToPng("no-folder/x.png", 1));
    EXPECT_EQ(log.Count("Screenshot could not be saved to " + (data() / "no-folder/x.png").string()), 1u);
    // This asks for 128000 by 72000 pixels, while cairo image surfaces end at 32767 a side. The
    // count of 2 below includes the missing folder.
    EXPECT_FALSE(ScreenCapture::CaptureToPng("huge.png", 100)); // past what an image surface holds
    EXPECT_EQ(log.Count("Screenshot could not be saved"), 2u);
    EXPECT_FALSE(log.Contains("Screenshot saved"));
}

TEST(ScreenSize, RefusesEmptySizes) {
    ScopedLogCapture log;
    // A refused size must leave the current one untouched, so both calls are followed by a check
    // for 1280 by 720.
    EXPECT_FALSE(Screen::SetSize(0, 720));
    EXPECT_FALSE(Screen::SetSize(1280, -1));
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_EQ(log.Count("refused"), 2u);
}

} // namespace
} // namespace engine
