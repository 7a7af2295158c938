// The pictures shipped under assets/pictures are what the picture tool makes today: each is made
// again and compared with its file, so a figure (or drawing) that changes without its picture
// being made again (tools/pictures) fails here.

#include "player/PictureStudio.h"

#include "player/HintPictures.h"
#include "player/IntroClip.h"
#include "player/SceneTiles.h"
#include "player/SplashPictures.h"

#include "app/ui/CharacterPictures.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Pictures.h"
#include "engine/scene/Assets.h"
#include "engine/ui/VideoPlayer.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PictureStudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldRoot_ = engine::Assets::root();
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
    }
    void TearDown() override { engine::Assets::SetRoot(oldRoot_); }

private:
    std::string oldRoot_;
};

// The mean difference per channel (0..255) of two ARGB32 pictures of one size.
double StudioMeanDifference(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    double sum = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            sum += std::abs(static_cast<int>(pa[y * sa + x]) - static_cast<int>(pb[y * sb + x]));
    return sum / (static_cast<double>(w) * h * 4.0);
}

TEST_F(PictureStudioTest, TheShippedPicturesAreThePicturesTheToolMakesToday) {
    std::string error;
    const std::vector<player::MadePicture> made = player::MakePictures(player::kPortraitSize, error);
    ASSERT_FALSE(made.empty()) << error;
    EXPECT_EQ(made.size(), player::Portraits().size() + player::HintPictures().size() +
                               2 * player::SceneTiles().size() + 3);
    for (const auto& [sprite, image] : made) {
        SCOPED_TRACE(sprite);
        const std::string file = std::string(STORYBOOK_ASSETS) + "/pictures/" + sprite + ".png";
        player::PictureImage shipped(cairo_image_surface_create_from_png(file.c_str()),
                                     cairo_surface_destroy);
        ASSERT_EQ(cairo_surface_status(shipped.get()), CAIRO_STATUS_SUCCESS)
            << file << " is missing: run build/tools/pictures/storybook_pictures";
        ASSERT_EQ(cairo_image_surface_get_width(image.get()), cairo_image_surface_get_width(shipped.get()));
        ASSERT_EQ(cairo_image_surface_get_height(image.get()), cairo_image_surface_get_height(shipped.get()));
        EXPECT_LT(StudioMeanDifference(image.get(), shipped.get()), 2.0)
            << file << " differs from what it is made of: run build/tools/pictures/storybook_pictures";
    }
}

TEST_F(PictureStudioTest, TheIntroVideosPicturesAreTheClipAsRenderedToday) {
    std::string error;
    player::PictureImage made = player::RenderIntroTrack(error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_EQ(cairo_image_surface_get_width(made.get()), player::kIntroWidth);
    EXPECT_EQ(cairo_image_surface_get_height(made.get()), player::kIntroHeight * player::kIntroPictures);
    const std::string file = std::string(STORYBOOK_ASSETS) + "/" + player::kIntroTrack;
    player::PictureImage shipped(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(shipped.get()), CAIRO_STATUS_SUCCESS) << file;
    ASSERT_EQ(cairo_image_surface_get_height(made.get()), cairo_image_surface_get_height(shipped.get()));
    EXPECT_LT(StudioMeanDifference(made.get(), shipped.get()), 2.0)
        << file << " differs from the clip: run build/tools/pictures/storybook_pictures";
    // The clip the splash scene plays names this track at its size.
    engine::VideoClipLoadResult clip = engine::VideoClip::TryLoad("video/Intro.json");
    ASSERT_TRUE(clip.clip) << clip.error;
    EXPECT_EQ(clip.clip->pictures(), player::kIntroTrack);
    EXPECT_EQ(clip.clip->width(), player::kIntroWidth);
    EXPECT_EQ(clip.clip->height(), player::kIntroHeight);
}

// The loading scene writes "Back to the Book" across the top of its backdrop: the title drawn
// there too would show through the words.
// Each of the three is whole in every picture of the intro, with a margin, and the tree is
// never drawn behind (or in front of) any of them.
TEST_F(PictureStudioTest, TheIntroKeepsEveryCharacterWholeInViewAndClearOfTheTree) {
    struct ScreenBox {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool Overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    auto boxOf = [](engine::World& world, const engine::Camera& camera, const char* name) {
        ScreenBox box;
        engine::SceneObject* object = world.FindObject(name, true);
        if (!object) return box;
        const player::ShapeBounds bounds = player::BoundsOfShapes(*object);
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1) ? bounds.hi.x : bounds.lo.x, (i & 2) ? bounds.hi.y : bounds.lo.y,
                                   (i & 4) ? bounds.hi.z : bounds.lo.z);
            const engine::Vector3 p = camera.WorldToScreenPoint(corner);
            box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
            box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
        }
        return box;
    };
    const float margin = 4.0f; // pixels
    int pictures = 0;
    const std::string error = player::VisitIntroPictures([&](int i, engine::World& world) -> std::string {
        ++pictures;
        const engine::Camera* camera = engine::Camera::main();
        if (!camera) return "no camera";
        ScreenBox tree = boxOf(world, *camera, "TreeTop");
        const ScreenBox trunk = boxOf(world, *camera, "Tree");
        tree.x0 = std::min(tree.x0, trunk.x0), tree.x1 = std::max(tree.x1, trunk.x1);
        tree.y0 = std::min(tree.y0, trunk.y0), tree.y1 = std::max(tree.y1, trunk.y1);
        for (const char* name : {"Grom", "Selka", "Bramble"}) {
            const ScreenBox box = boxOf(world, *camera, name);
            const std::string where = "picture " + std::to_string(i) + ", " + name;
            EXPECT_GE(box.x0, margin) << where;
            EXPECT_LE(box.x1, player::kIntroWidth - margin) << where;
            EXPECT_GE(box.y0, margin) << where;
            EXPECT_LE(box.y1, player::kIntroHeight - margin) << where;
            EXPECT_FALSE(box.Overlaps(tree)) << where << " and the tree";
        }
        return "";
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(pictures, player::kIntroPictures);
}

TEST_F(PictureStudioTest, TheWayBackToTheBookShowsTheCastWithoutTheTitle) {
    const std::string file =
        std::string(STORYBOOK_ASSETS) + "/pictures/" + player::kBackToTheBookSplash + ".png";
    player::PictureImage splash(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(splash.get()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_flush(splash.get());
    const int w = cairo_image_surface_get_width(splash.get()),
              h = cairo_image_surface_get_height(splash.get());
    const int stride = cairo_image_surface_get_stride(splash.get());
    const unsigned char* data = cairo_image_surface_get_data(splash.get());
    const auto ink = [](double unit) { return static_cast<int>(std::lround(unit * 255.0)); };
    int inked = 0, figure = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            const bool title = std::abs(r - ink(player::kTitleInk.r)) < 24 &&
                               std::abs(g - ink(player::kTitleInk.g)) < 24 &&
                               std::abs(b - ink(player::kTitleInk.b)) < 24;
            if (y < h * 2 / 5)
                inked += title;
            else
                figure += g > r + 40 && g > b + 40; // Grom's green on the hill
        }
    EXPECT_EQ(inked, 0) << "title ink in the top band";
    EXPECT_GT(figure, 1000);
}

TEST_F(PictureStudioTest, APortraitShowsItsFigureOnAClearBackground) {
    std::string error;
    player::PictureImage grom = player::RenderPortrait({"portraits/Grom", "Model_Grom", 0.0f}, 128, error);
    ASSERT_NE(grom, nullptr) << error;
    const int w = cairo_image_surface_get_width(grom.get()), h = cairo_image_surface_get_height(grom.get());
    const int stride = cairo_image_surface_get_stride(grom.get());
    const unsigned char* data = cairo_image_surface_get_data(grom.get());
    auto at = [&](int x, int y) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        return pixel;
    };
    // Corners clear, the middle opaque and green (Grom).
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    EXPECT_EQ(at(w - 1, h - 1) >> 24, 0u);
    const std::uint32_t middle = at(w / 2, h / 2);
    EXPECT_EQ(middle >> 24, 255u);
    EXPECT_GT((middle >> 8) & 0xff, (middle >> 16) & 0xff);
    EXPECT_LE(w, 128);
    EXPECT_LE(h, 128);
}

TEST_F(PictureStudioTest, AFigureThatIsNotThereIsReported) {
    std::string error;
    EXPECT_EQ(player::RenderPortrait({"portraits/Nobody", "Model_Nobody", 0.0f}, 64, error), nullptr);
    EXPECT_NE(error.find("Model_Nobody"), std::string::npos) << error;
}

TEST_F(PictureStudioTest, EveryCharacterPictureTheScreensNameIsShipped) {
    for (const char* sprite :
         {pictures::kGrom, pictures::kSelka, pictures::kBramble, pictures::kViewer, pictures::kTapHand,
          pictures::kTapFinger, pictures::kTapLines, pictures::kPortalPoint, pictures::kSpeaker,
          pictures::kSplashLogo, pictures::kSplashWarning})
        EXPECT_NE(engine::render::PictureFile(sprite), nullptr) << sprite;
}

} // namespace
