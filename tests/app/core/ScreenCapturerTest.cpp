#include "AppFixture.h"

#include "app/core/ScreenCapturerLX.h"

#include "engine/platform/Screen.h"

#include <cairo.h>

namespace {

class ScreenCapturerTest : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

TEST_F(ScreenCapturerTest, EachSpacePressWritesTheNextNumberedFile) {
    auto* capturer = engine::SceneObject::Create("Capturer")->AddComponent<ScreenCapturerLX>();
    Frames(1);
    for (int press = 0; press < 3; ++press) {
        world->input().QueueKey("space", true);
        Frames(1);
        world->input().QueueKey("space", false);
        Frames(3); // held keys do not repeat
    }
    EXPECT_EQ(capturer->CurrentPictureNumber, 4);
    for (int n = 1; n <= 3; ++n) {
        auto file = dataDir / ("ScreenshotLX_" + std::to_string(n) + ".PNG");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        EXPECT_EQ(cairo_image_surface_get_width(png), 2 * engine::Screen::width());
        EXPECT_EQ(cairo_image_surface_get_height(png), 2 * engine::Screen::height());
        cairo_surface_destroy(png);
    }
    EXPECT_FALSE(std::filesystem::exists(dataDir / "ScreenshotLX_4.PNG"));
}

} // namespace
