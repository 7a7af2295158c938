// The pictures shipped under assets/pictures are what the picture tool makes today: each is made
// again and compared with its file, so a figure (or drawing) that changes without its picture
// being made again (tools/pictures) fails here.

#include "player/PictureStudio.h"

#include "player/HintPictures.h"
#include "player/IntroClip.h"
#include "player/SceneTiles.h"

#include "app/ui/CharacterPictures.h"
#include "engine/render/Pictures.h"
#include "engine/scene/Assets.h"
#include "engine/ui/VideoPlayer.h"

#include <gtest/gtest.h>

#include <cairo.h>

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
