// Pictures on canvases: an Image whose sprite names a picture (a published one, a picture file of
// the build) shows that picture in its rectangle, keeping its aspect; a name with no picture keeps
// the plain rectangle; a change of sprite or of a published picture paints the overlay again; a
// moving picture is drawn over it instead, looking the same.

#include "engine/render/Pictures.h"

#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/VideoPlayer.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::test {
namespace {

// A picture of w × h pixels: its left half red, its right half blue, opaque.
render::PictureSurface TwoHalves(int w, int h) {
    render::PictureSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                                   cairo_surface_destroy);
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    return picture;
}

// One overlay canvas holding an image at x, y (lower left) of w × h screen pixels.
std::string PictureCanvas(const std::string& sprite, const std::string& color, int x, int y, int w, int h) {
    return R"([{"name": "Ui", "components": [{"type": "Canvas"}, )" + Rect("") +
           R"(], "children": [{"name": "Slot", "components": [)" +
           Rect("\"anchorMin\": [0, 0], \"anchorMax\": [0, 0], \"pivot\": [0, 0], \"anchoredPosition\": [" +
                std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [" + std::to_string(w) +
                ", " + std::to_string(h) + "]") +
           R"(, {"type": "Image", "fields": {"sprite": ")" + sprite + R"(", "color": ")" + color +
           R"("}}]}]}])";
}

// A picture of w × h pixels in squares of 8, dark and light, ringed by a red pixel: a moving
// copy differs from the still one wherever its filtering or edges differ.
render::PictureSurface CheckerPicture(int w, int h) {
    render::PictureSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                                   cairo_surface_destroy);
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8) {
            const double v = (x / 8 + y / 8) % 2 ? 0.9 : 0.2;
            cairo_set_source_rgb(cr, v, v, 1.0 - v);
            cairo_rectangle(cr, std::max(x, 1), std::max(y, 1), std::min(x + 8, w - 1) - std::max(x, 1),
                            std::min(y + 8, h - 1) - std::max(y, 1));
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    return picture;
}

// The mean and the largest difference of any channel between two frames within a screen
// rectangle (pixels from the lower left).
struct PictureFrameDifference {
    double mean = 0;
    int max = 0;
};
PictureFrameDifference PictureFrameDifferenceIn(const RenderedFrame& a, const RenderedFrame& b, int x0,
                                                int y0, int x1, int y1) {
    PictureFrameDifference d;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba p = a.At(x, y), q = b.At(x, y);
            for (int c : {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) {
                d.mean += c;
                d.max = std::max(d.max, c);
            }
        }
    d.mean /= 3.0 * (x1 - x0) * (y1 - y0);
    return d;
}

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenCapture::SetPainter(nullptr);
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        render::SetPicture("test/halves", nullptr);
        render::SetPicture("test/square", nullptr);
        render::SetPicture("test/checkers", nullptr);
    }
    void Turn(float degrees) {
        world.FindObject("Ui/Slot", true)->transform().SetLocalEulerAngles({0.0f, 0.0f, degrees});
    }
    engine::Image& Slot() { return *world.FindObject("Ui/Slot", true)->GetComponent<engine::Image>(); }

    World world;
};

TEST_F(PicturesTest, APublishedPictureFillsItsSlotKeepingItsAspect) {
    render::SetPicture("test/halves", TwoHalves(200, 100));
    // A slot twice as tall as the picture is wide for it: the picture fills its width, centred.
    BuildUi(world, PictureCanvas("test/halves", "#FFFFFF", 100, 100, 200, 200));
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(Near(frame.At(150, 200), 1, 0, 0)) << frame.At(150, 200);
    EXPECT_TRUE(Near(frame.At(250, 200), 0, 0, 1)) << frame.At(250, 200);
    // Above and below the picture the slot is clear: no white rectangle of its colour.
    EXPECT_FALSE(Near(frame.At(150, 120), 1, 1, 1)) << frame.At(150, 120);
    EXPECT_FALSE(Near(frame.At(250, 280), 1, 1, 1)) << frame.At(250, 280);
    EXPECT_FALSE(Near(frame.At(150, 120), 1, 0, 0)) << frame.At(150, 120);
}

TEST_F(PicturesTest, ANameWithoutAPictureKeepsThePlainRectangle) {
    BuildUi(world, PictureCanvas("test/nothing-here", "#00FF00", 100, 100, 200, 200));
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(Near(frame.At(120, 120), 0, 1, 0)) << frame.At(120, 120);
    EXPECT_TRUE(Near(frame.At(280, 280), 0, 1, 0)) << frame.At(280, 280);
}

TEST_F(PicturesTest, ChangingTheSpriteOrThePublishedPicturePaintsTheOverlayAgain) {
    render::SetPicture("test/halves", TwoHalves(100, 100));
    render::PictureSurface square = TwoHalves(100, 100);
    render::SetPicture("test/square", square);
    BuildUi(world, PictureCanvas("test/halves", "#FFFFFF", 100, 100, 100, 100));
    RenderedFrame::Render();
    RenderedFrame::Render();
    EXPECT_FALSE(FrameRenderer::lastStats().overlayRepainted);

    Slot().sprite = "test/square";
    RenderedFrame::Render();
    EXPECT_TRUE(FrameRenderer::lastStats().overlayRepainted);

    // The same picture drawn over in memory and published again: seen at once.
    cairo_t* cr = cairo_create(square.get());
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(square.get());
    render::SetPicture("test/square", square);
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(FrameRenderer::lastStats().overlayRepainted);
    EXPECT_TRUE(Near(frame.At(125, 150), 0, 1, 0)) << frame.At(125, 150);
}

TEST_F(PicturesTest, APictureFileOfTheBuildIsReadFromItsPicturesFolder) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "pictures-test-build";
    std::filesystem::create_directories(root / "pictures" / "test");
    ASSERT_EQ(cairo_surface_write_to_png(TwoHalves(64, 64).get(), (root / "pictures/test/file.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    const std::string oldRoot = Assets::root();
    Assets::SetRoot(root.string());
    EXPECT_NE(render::PictureFile("test/file"), nullptr);
    EXPECT_EQ(render::PictureFile("test/none"), nullptr);
    EXPECT_EQ(render::PictureFile("../outside"), nullptr);
    BuildUi(world, PictureCanvas("test/file", "#FFFFFF", 100, 100, 100, 100));
    const RenderedFrame frame = RenderedFrame::Render();
    Assets::SetRoot(oldRoot);
    Assets::UnloadUnusedAssets(); // forgets the files read
    std::filesystem::remove_all(root);
    EXPECT_TRUE(Near(frame.At(125, 150), 1, 0, 0)) << frame.At(125, 150);
    EXPECT_TRUE(Near(frame.At(175, 150), 0, 0, 1)) << frame.At(175, 150);
}

TEST_F(PicturesTest, APagesNameShowsThatPrintedPage) {
    BuildUi(world, PictureCanvas("pages/ZV4_ShipBook", "#FFFFFF", 100, 100, 210, 297));
    const render::PictureSurface page = render::PictureOf(Slot());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(page.get()), 420);
    EXPECT_EQ(cairo_image_surface_get_height(page.get()), 594);
    // The page's paper shows in the slot's corner, not the slot's own white.
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(Near(frame.At(103, 394), 0xFB / 255.0f, 0xF6 / 255.0f, 0xEA / 255.0f)) << frame.At(103, 394);
}

TEST_F(PicturesTest, AVideosRawImageShowsThePictureOfItsTrackForThePlayersTime) {
    // A track of two pictures of 64 × 32: red over blue.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "pictures-test-video";
    std::filesystem::create_directories(root / "video");
    render::PictureSurface track(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64),
                                 cairo_surface_destroy);
    cairo_t* cr = cairo_create(track.get());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 64, 32);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 32, 64, 32);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(track.get(), (root / "video/track.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    const std::string oldRoot = Assets::root();
    Assets::SetRoot(root.string());

    BuildUi(
        world,
        R"([{"name": "Ui", "components": [{"type": "Canvas"}, )" + Rect("") +
            R"(], "children": [{"name": "Screen", "components": [)" +
            Rect(
                R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 100])") +
            R"(, {"type": "RawImage", "fields": {"color": "#FFFFFF"}}, {"type": "VideoPlayer", "fields": {"playOnAwake": false}}]}]}])");
    SceneObject& screen = *world.FindObject("Ui/Screen", true);
    auto* player = screen.GetComponent<VideoPlayer>();
    player->clip = VideoClip::Make("clip", 64, 32, 1.0f, 30.0f, nullptr, "video/track.png");
    screen.GetComponent<RawImage>()->texture = player->texture();
    player->Play();
    world.Run(2, 1.0f / 60.0f);
    const RenderedFrame first = RenderedFrame::Render();
    world.Run(40, 1.0f / 60.0f); // past half the clip
    const RenderedFrame second = RenderedFrame::Render();
    const bool repainted = FrameRenderer::lastStats().overlayRepainted;
    Assets::SetRoot(oldRoot);
    Assets::UnloadUnusedAssets();
    std::filesystem::remove_all(root);
    EXPECT_TRUE(Near(first.At(200, 150), 1, 0, 0)) << first.At(200, 150);
    EXPECT_TRUE(Near(second.At(200, 150), 0, 0, 1)) << second.At(200, 150);
    EXPECT_TRUE(repainted);
}

TEST_F(PicturesTest, AMovingPictureIsDrawnOverTheOverlayWithoutPaintingItAgain) {
    render::SetPicture("test/checkers", CheckerPicture(150, 120));
    BuildUi(world, PictureCanvas("test/checkers", "#FFFFFF", 500, 250, 100, 80));
    RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().overlayPicturesOnQuads, 0) << "still: painted with cairo";
    // Turning and fading: the first turn takes it out of the cairo picture, the next ones paint
    // nothing again.
    Turn(10.0f);
    RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().overlayPicturesOnQuads, 1);
    Slot().color.a = 0.8f;
    Turn(30.0f);
    const RenderedFrame moving = RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().overlayPicturesOnQuads, 1);
    EXPECT_FALSE(FrameRenderer::lastStats().overlayRepainted);
    // Once it has kept still, it is painted with cairo again, looking the same but for edges and
    // filtering.
    for (int i = 0; i < 40 && FrameRenderer::lastStats().overlayPicturesOnQuads > 0; ++i)
        RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().overlayPicturesOnQuads, 0);
    const RenderedFrame still = RenderedFrame::Render();
    const PictureFrameDifference d =
        PictureFrameDifferenceIn(moving, still, 440, 240, 610, 400); // round the picture
    // Filtering of 8-pixel squares shrunk to two thirds, GL's against cairo's, is 1.4 levels on
    // average here; a pixel's shift would be several times that.
    EXPECT_LT(d.mean, 2.0) << d.max;
    EXPECT_LE(d.max, 96) << d.mean;
    // Inside the picture the two agree to the render tests' tolerance: the centre of the rectangle,
    // turned 30° about its lower left corner.
    const float c = std::cos(0.5236f), s = std::sin(0.5236f);
    const float x = 500 + 50 * c - 40 * s, y = 250 + 50 * s + 40 * c;
    const Rgba m = moving.At(x, y), t = still.At(x, y);
    EXPECT_TRUE(Near(m, t.r / 255.0f, t.g / 255.0f, t.b / 255.0f)) << m << " against " << t;
    EXPECT_FALSE(Near(m, 0.08f, 0.08f, 0.1f, 10)) << "drawn: " << m;
}

TEST_F(PicturesTest, AMovingPictureUnderALaterElementStaysInTheCairoPicture) {
    render::SetPicture("test/checkers", CheckerPicture(150, 120));
    // A green square drawn after the picture, over it; and the same square faded out, which
    // paints nothing and holds nothing back.
    for (const char* cover : {"#00FF00", "#00FF0000"}) {
        const bool shown = std::string(cover).size() == 7;
        BuildUi(world, R"([{"name": "Ui", "components": [{"type": "Canvas"}, )" + Rect("") +
                           R"(], "children": [{"name": "Slot", "components": [)" +
                           Rect(R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "anchoredPosition": [500, 250], "sizeDelta": [100, 80])") +
                           R"(, {"type": "Image", "fields": {"sprite": "test/checkers"}}]},
                           {"name": "Cover", "components": [)" +
                           Rect(R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "anchoredPosition": [520, 270], "sizeDelta": [30, 30])") +
                           R"(, {"type": "Image", "fields": {"color": ")" + cover + R"("}}]}]}])");
        RenderedFrame::Render();
        for (float degrees : {4.0f, 8.0f}) {
            Turn(degrees);
            const RenderedFrame frame = RenderedFrame::Render();
            EXPECT_EQ(FrameRenderer::lastStats().overlayPicturesOnQuads, shown ? 0 : 1) << cover;
            EXPECT_EQ(Near(frame.At(535, 285), 0, 1, 0), shown) << cover << ": " << frame.At(535, 285);
        }
        world.Destroy(world.FindObject("Ui", true));
        world.FlushDestroys();
    }
}

} // namespace
} // namespace engine::test
