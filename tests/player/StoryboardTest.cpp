// `storybook storyboard`: one thumbnail per frame that has checks, in order, on a sheet four
// wide, each captioned; a frame that cannot be drawn fails the run rather than leaving a hole.

#include "player/Storyboard.h"
#include "player/Session.h"

#include "tests/engine/platform/PlatformTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace player {
namespace {

using Sheet = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The sheet `storyboard` draws of a script of the book's scene, read back.
Sheet StoryboardOf(const std::string& script, const std::string& sheet) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"storyboard", script, sheet, "--assets", STORYBOOK_ASSETS, "--start", "ARBook"},
                             out, err, ""),
              kExitPassed)
        << out.str() << err.str();
    return Sheet(cairo_image_surface_create_from_png(sheet.c_str()), cairo_surface_destroy);
}

TEST(Storyboard, OneCaptionedFramePerCheckedFrameFourToARow) {
    engine::test::TempDir dir;
    const std::string script = (dir / "s.session").string(), sheet = (dir / "sheet.png").string();
    // Five frames with checks (two checks share the last): two rows.
    engine::test::WriteText(script,
                            "0.1 expect scene ARBook\n0.2 expect scene ARBook\n0.5 arcamera 0 2.5 -3.5\n"
                            "+0 page show ZV4_VolleyballBook\n0.6 expect scene ARBook\n"
                            "0.7 expect active ZV4_VolleyballBook/Grom\n"
                            "0.8 expect scene ARBook\n+0 expect scene ARBook\n");
    const Sheet png = StoryboardOf(script, sheet);
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    const int thumbWidth = 384, thumbHeight = 216, gap = 12, caption = 26;
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), gap + 4 * (thumbWidth + gap));
    EXPECT_EQ(cairo_image_surface_get_height(png.get()), gap + 2 * (thumbHeight + caption + gap));

    const unsigned char* data = cairo_image_surface_get_data(png.get());
    const int stride = cairo_image_surface_get_stride(png.get());
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xffffff;
    };
    auto captionInk = [&](int column, int row) {
        int ink = 0;
        const int x0 = gap + column * (thumbWidth + gap),
                  y0 = gap + row * (thumbHeight + caption + gap) + thumbHeight;
        for (int y = y0; y < y0 + caption; ++y)
            for (int x = x0; x < x0 + thumbWidth; ++x)
                if ((pixel(x, y) & 0xff) > 0xc0) ++ink;
        return ink;
    };
    EXPECT_GT(captionInk(0, 0), 50) << "the first frame's caption";
    EXPECT_GT(captionInk(0, 1), 50) << "the fifth frame's caption";
    EXPECT_EQ(captionInk(1, 1), 0) << "no sixth frame";
    // The page is found by the third frame: its picture is in the thumbnail, not in the first.
    auto centre = [&](int column) {
        return pixel(gap + column * (thumbWidth + gap) + thumbWidth / 2, gap + thumbHeight / 2);
    };
    EXPECT_NE(centre(0), centre(3));
}

// A frame checked from many lines apart gets a long caption: it is set smaller to stay under its
// own thumbnail, not run across the gap into the next column's.
TEST(Storyboard, ALongCaptionStaysUnderItsThumbnail) {
    engine::test::TempDir dir;
    const std::string script = (dir / "s.session").string(), sheet = (dir / "sheet.png").string();
    std::string lines = "0.1 expect scene ARBook\n";
    for (int i = 0; i < 30; ++i)
        lines += "# apart\n+0 expect scene ARBook\n";
    lines += "0.2 expect scene ARBook\n";
    engine::test::WriteText(script, lines);
    const Sheet png = StoryboardOf(script, sheet);
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    const int thumbWidth = 384, thumbHeight = 216, gap = 12, caption = 26;
    ASSERT_EQ(cairo_image_surface_get_width(png.get()), gap + 2 * (thumbWidth + gap));
    const unsigned char* data = cairo_image_surface_get_data(png.get());
    const int stride = cairo_image_surface_get_stride(png.get());
    auto inked = [&](int x0, int x1) {
        int ink = 0;
        for (int y = gap + thumbHeight; y < gap + thumbHeight + caption; ++y)
            for (int x = x0; x < x1; ++x)
                if ((data[y * stride + x * 4] & 0xff) > 0x60) ++ink;
        return ink;
    };
    EXPECT_GT(inked(gap, gap + thumbWidth), 100) << "the caption is there";
    EXPECT_EQ(inked(gap + thumbWidth, 2 * gap + thumbWidth), 0) << "no caption in the gap";
}

} // namespace
} // namespace player

namespace player {
namespace {

// A script of endless checks: the sheet takes what one picture can hold, says once that the rest
// is left off (without keeping their frames), and the run fails as its output is short.
TEST(Storyboard, MoreFramesThanOneSheetHoldsAreLeftOffWithOneLine) {
    engine::test::TempDir dir;
    engine::test::WriteText(dir / "build/build.json", R"({"scenes": ["scenes/First.json"]})");
    engine::test::WriteText(dir / "build/scenes/First.json", R"({"objects": [{"name": "A"}]})");
    const std::string script = (dir / "s.session").string(), sheet = (dir / "sheet.png").string();
    std::string lines;
    for (int i = 1; i <= 530; ++i)
        lines += std::to_string(i * 0.02) + " expect scene First\n";
    engine::test::WriteText(script, lines);
    std::ostringstream out, err;
    EXPECT_EQ(
        RunCommandLine({"storyboard", script, sheet, "--assets", (dir / "build").string(), "--fps", "50"},
                       out, err, ""),
        kExitFailed);
    const std::string text = out.str();
    EXPECT_NE(
        text.find("storyboard: line 513: the sheet is full at 512 frames (the tallest picture it may be); "
                  "the frames of later checks are left off\n"),
        std::string::npos)
        << text.substr(text.size() - 600);
    EXPECT_EQ(text.find("storyboard: line 514"), std::string::npos);
    EXPECT_NE(text.find("storyboard " + sheet +
                        ": written with the first 512 checked frames; 18 later ones "
                        "did not fit\n530 passed, 0 failed\n"),
              std::string::npos)
        << text.substr(text.size() - 600);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(
        cairo_image_surface_create_from_png(sheet.c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_LE(cairo_image_surface_get_height(png.get()), Storyboard::kMaxSheetHeight);
}

} // namespace
} // namespace player
