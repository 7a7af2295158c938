#include "AppFixture.h"

#include "app/core/ScreenCapturerLX.h"

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"

#include <cairo.h>

#include <limits>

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
    // The field holds the number of the next picture: it starts at 1, so three presses leave it at
    // 4.
    EXPECT_EQ(capturer->CurrentPictureNumber, 4);
    for (int n = 1; n <= 3; ++n) {
        auto file = dataDir / ("ScreenshotLX_" + std::to_string(n) + ".PNG");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        // The picture is taken at twice the screen size in both directions. Decoding the file also
        // shows that it is a real PNG and not just a file of that name.
        EXPECT_EQ(cairo_image_surface_get_width(png), 2 * engine::Screen::width());
        EXPECT_EQ(cairo_image_surface_get_height(png), 2 * engine::Screen::height());
        cairo_surface_destroy(png);
    }
    EXPECT_FALSE(std::filesystem::exists(dataDir / "ScreenshotLX_4.PNG"));
}

// Each scene brings its own capturer; the numbering is the run's.
TEST_F(ScreenCapturerTest, NumberingGoesOnAcrossScenesAndOnePressIsOnePicture) {
    const auto press = [this] {
        world->input().QueueKey("space", true);
        Frames(1);
        world->input().QueueKey("space", false);
        Frames(2);
    };
    // Counts the files by prefix, so a stray picture under an unexpected number is noticed too.
    const auto pictures = [this] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            n += entry.path().filename().string().starts_with("ScreenshotLX_") ? 1 : 0;
        return n;
    };
    world->scenes().LoadScene("EULA");
    Frames(2);
    press();
    ASSERT_TRUE(std::filesystem::exists(dataDir / "ScreenshotLX_1.PNG"));

    world->scenes().LoadScene("VRLoading");
    Frames(2);
    ASSERT_EQ(ActiveScene(), "VRLoading");
    std::filesystem::remove(dataDir / "ScreenshotLX_1.PNG"); // an overwrite would bring it back
    press();
    EXPECT_FALSE(std::filesystem::exists(dataDir / "ScreenshotLX_1.PNG")) << "the first picture overwritten";
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ScreenshotLX_2.PNG"));

    // A scene loaded beside it brings a second capturer: still one picture per press.
    world->scenes().LoadScene("EULA", engine::LoadSceneMode::Additive);
    Frames(2);
    // Both capturers must be present here, or the check for a single picture per press would prove
    // nothing.
    ASSERT_EQ(world->FindComponents(engine::TypeOf<ScreenCapturerLX>(), false).size(), 2u);
    press();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ScreenshotLX_3.PNG"));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "ScreenshotLX_4.PNG")) << "two pictures for one press";
    // Pictures 2 and 3 remain, since the first was deleted above.
    EXPECT_EQ(pictures(), 2);
    // Both capturers must agree on the next number, including the one that came with the second
    // scene.
    for (engine::Component* c : world->FindComponents(engine::TypeOf<ScreenCapturerLX>(), false))
        EXPECT_EQ(static_cast<ScreenCapturerLX*>(c)->CurrentPictureNumber, 4);
}

// A scene that starts the numbering at the largest number: that picture is taken, the next press is
// refused with one line rather than overflowing or overwriting it.
TEST_F(ScreenCapturerTest, TheLastPictureNumberIsTakenOnceThenPressesAreRefused) {
    auto* capturer = engine::SceneObject::Create("Capturer")->AddComponent<ScreenCapturerLX>();
    capturer->CurrentPictureNumber = std::numeric_limits<int>::max();
    capturer->ResolutionMultiplier = 1;
    Frames(1);
    const auto last = dataDir / ("ScreenshotLX_" + std::to_string(std::numeric_limits<int>::max()) + ".PNG");
    engine::ScopedLogCapture log;
    for (int press = 0; press < 2; ++press) {
        world->input().QueueKey("space", true);
        Frames(1);
        world->input().QueueKey("space", false);
        Frames(1);
        if (press == 0) {
            ASSERT_TRUE(std::filesystem::exists(last));
            std::filesystem::remove(last); // an overwrite would bring it back
        }
    }
    EXPECT_FALSE(std::filesystem::exists(last)) << "the last picture overwritten";
    EXPECT_EQ(log.Count("Screenshot refused: every picture number is used"), 1u);
    EXPECT_EQ(capturer->CurrentPictureNumber, std::numeric_limits<int>::max());
}

} // namespace
