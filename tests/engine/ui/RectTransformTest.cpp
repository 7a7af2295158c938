// Rects: anchors, pivots and sizes in screen pixels under an overlay canvas, scaling, the
// two-way link with the Transform, and world-space corners and rays.

#include "engine/ui/RectTransform.h"

#include "engine/math/Math.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Places rects through JSON scenes and direct calls, then compares the results with numbers worked
// out from a 1280 x 720 screen. RectAt finds a rect by path, ScreenRectOf turns it into screen
// pixels, and ExpectRect compares the four numbers within a small tolerance. Screen rects start at
// their lower-left corner with y going up, while local positions count from the parent's pivot.
// The screen size is shared by the tests, so it is put back after each one.
class UiRectLayout : public ::testing::Test {
protected:
    // The size is static and outlives the fixture's world; left at 800 x 600, it would shift the
    // pixel values the other tests expect.
    void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

    RectTransform& RectAt(const std::string& path) {
        SceneObject* object = world.FindObject(path, true);
        // An ASSERT cannot be used in a function that returns a value, so this only reports the
        // path. The object must exist, as the next line dereferences it.
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<RectTransform>();
    }
    UiRect ScreenRectOf(const std::string& path) {
        auto r = RectAt(path).ScreenRect();
        EXPECT_TRUE(r) << path;
        // A rect with no screen place has already failed above; the empty rect lets the caller's
        // comparison go on without reading an empty optional.
        return r.value_or(UiRect{});
    }

    World world;
};

// Scaling and pivots go through float arithmetic, so the sides are compared within a thousandth of
// a pixel and not exactly.
void ExpectRect(const UiRect& got, const UiRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST_F(UiRectLayout, AnchorsAndPivotsPlaceRectsInScreenPixels) {
    BuildUi(world,
            "[{\"name\": \"Canvas\", \"components\": [{\"type\": \"Canvas\"}, " + Rect("") +
                "], \"children\": ["
                "{\"name\": \"Centre\", \"components\": [" +
                Rect(R"("sizeDelta": [200, 100], "anchoredPosition": [10, 20])") +
                "]},"
                "{\"name\": \"Stretch\", \"components\": [" +
                Rect(R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -20])") +
                "], \"children\": [{\"name\": \"Corner\", \"components\": [" +
                Rect(R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [30, 30],
                              "anchoredPosition": [5, 5])") +
                "]}]},"
                "{\"name\": \"TopRight\", \"components\": [" +
                Rect(R"("anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 50],
                              "anchoredPosition": [-10, -10])") +
                "]}]}]");
    ExpectRect(ScreenRectOf("Canvas"), {0, 0, 1280, 720});
    // The middle anchor is at (640, 360). The offset moves the pivot to (650, 380), and half the
    // size comes off: (550, 330).
    ExpectRect(ScreenRectOf("Canvas/Centre"), {550, 330, 200, 100});
    // With stretched anchors sizeDelta is added to the parent's size: 1280 - 40 = 1240 and 720 -
    // 20 = 700, leaving margins of 20 and 10.
    ExpectRect(ScreenRectOf("Canvas/Stretch"), {20, 10, 1240, 700});
    // Its anchor is the lower-left corner of Stretch, not of the screen: 20 + 5 and 10 + 5.
    ExpectRect(ScreenRectOf("Canvas/Stretch/Corner"), {25, 15, 30, 30});
    // The pivot is the rect's own top right corner, so x is 1280 - 10 - 100 and y is 720 - 10 -
    // 50.
    ExpectRect(ScreenRectOf("Canvas/TopRight"), {1170, 660, 100, 50});
    // The Transform carries the result: the pivot's place relative to the parent's pivot.
    EXPECT_EQ(world.FindObject("Canvas/TopRight")->transform().localPosition(), glm::vec3(630, 350, 0));
    EXPECT_EQ(RectAt("Canvas/TopRight").anchoredPosition(), glm::vec2(-10, -10));
    EXPECT_EQ(RectAt("Canvas/Stretch").size(), glm::vec2(1240, 700));

    // A new screen size moves anchored rects with their anchors.
    ASSERT_TRUE(Screen::SetSize(800, 600));
    // No frame is stepped after the resize, so the new places must be there at once: 800 - 10 -
    // 100 = 690 and 600 - 10 - 50 = 540.
    ExpectRect(ScreenRectOf("Canvas/TopRight"), {690, 540, 100, 50});
    // The margins of Stretch do not depend on the screen size, so its lower-left corner and this
    // child stay put.
    ExpectRect(ScreenRectOf("Canvas/Stretch/Corner"), {25, 15, 30, 30});
    ExpectRect(ScreenRectOf("Canvas/Centre"), {310, 270, 200, 100});
    // The offset from the anchor is the fixed quantity; the local position is what changes with
    // the screen.
    EXPECT_EQ(RectAt("Canvas/TopRight").anchoredPosition(), glm::vec2(-10, -10));
}

TEST_F(UiRectLayout, TheTransformAndTheAnchoredPositionFollowEachOther) {
    BuildUi(world, "[{\"name\": \"Canvas\", \"components\": [{\"type\": \"Canvas\"}], \"children\": ["
                   "{\"name\": \"Corner\", \"components\": [" +
                       Rect(R"("anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [100, 100])") +
                       "], \"transform\": {\"position\": [-600, 300, 4]}},"
                       "{\"name\": \"Both\", \"components\": [" +
                       Rect(R"("anchoredPosition": [7, 8])") +
                       "], \"transform\": {\"position\": [50, 50, 0]}}]}]");
    // From the file: a transform position alone is taken as the anchored place, an anchored
    // position wins over it.
    RectTransform& corner = RectAt("Canvas/Corner");
    EXPECT_EQ(corner.anchoredPosition(), glm::vec2(40, -60)); // the corner is at (-640, 360)
    EXPECT_EQ(RectAt("Canvas/Both").anchoredPosition(), glm::vec2(7, 8));
    // The winning anchored position is written back to the Transform, replacing the file's (50,
    // 50).
    EXPECT_EQ(world.FindObject("Canvas/Both")->transform().localPosition(), glm::vec3(7, 8, 0));

    // A script or a tween moving the Transform moves the anchored position; Z stays the Transform's.
    world.FindObject("Canvas/Corner")->transform().SetLocalPosition({-500, 200, -100});
    // The new local place is measured from the anchor at (-640, 360): -500 + 640 = 140 and 200 -
    // 360 = -160.
    EXPECT_EQ(corner.anchoredPosition(), glm::vec2(140, -160));
    corner.SetAnchoredPosition({0, 0});
    EXPECT_EQ(world.FindObject("Canvas/Corner")->transform().localPosition(), glm::vec3(-640, 360, -100));
    // The pivot is now on the screen's top left corner, (0, 720), so half of the rect lies outside
    // on both axes. The rect is not clipped to the screen.
    ExpectRect(*corner.ScreenRect(), {-50, 670, 100, 100});

    // Both anchors are at one point, so the wanted width is the sizeDelta itself, and the height
    // is left alone.
    corner.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_EQ(corner.sizeDelta, glm::vec2(300, 100));
    // The anchors now span half the canvas width, 640, so the same wanted width of 300 needs a
    // sizeDelta of 300 - 640 = -340.
    corner.anchorMax = {0.5f, 1};
    corner.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_EQ(corner.sizeDelta, glm::vec2(300 - 640, 100));
    EXPECT_EQ(corner.size(), glm::vec2(300, 100));
}

TEST_F(UiRectLayout, CanvasScalerSizesTheOverlayCanvas) {
    // ScaleFor works from the fields and the size passed in, so this scaler needs no object or
    // canvas.
    CanvasScaler scaler;
    struct Case {
        CanvasScaleMode mode;
        float factor;
        glm::vec2 reference;
        float match;
        float expected;
    };
    // For scaling with the screen, each axis wants screen size over reference size: 1280 / 640 =
    // 2, or 720 / 1080 = 2/3 when match picks the height. A plain average of 1 and 2 would give
    // 1.5 in the fourth case, not 1.414. A zero reference side or a zero factor falls back to 1,
    // which keeps later divisions by the scale finite.
    const Case cases[] = {
        {CanvasScaleMode::ConstantPixelSize, 1.5f, {}, 0, 1.5f},
        {CanvasScaleMode::ScaleWithScreenSize, 1, {640, 360}, 0, 2.0f},
        {CanvasScaleMode::ScaleWithScreenSize, 1, {1920, 1080}, 1, 2.0f / 3.0f},
        // Width wants 1, height wants 2: half way in log space is the square root of 2.
        {CanvasScaleMode::ScaleWithScreenSize, 1, {1280, 360}, 0.5f, std::sqrt(2.0f)},
        {CanvasScaleMode::ScaleWithScreenSize, 1, {0, 360}, 0, 1.0f},
        {CanvasScaleMode::ConstantPixelSize, 0, {}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        scaler.uiScaleMode = c.mode;
        scaler.scaleFactor = c.factor;
        scaler.referenceResolution = c.reference;
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler.ScaleFor({1280, 720}), c.expected, 1e-5f) << c.reference.x << " " << c.match;
    }

    BuildUi(world, R"([{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                            "referenceResolution": [1920, 1080]}}],
        "children": [{"name": "Box", "components": [)" +
                       Rect(R"("sizeDelta": [192, 108], "anchoredPosition": [96, 0])") + "]}]}]");
    // The file sets no match value, and it makes no difference here: 1280 / 1920 and 720 / 1080
    // are both 2/3.
    EXPECT_NEAR(world.FindObject("Canvas")->GetComponent<Canvas>()->scaleFactor(), 2.0f / 3.0f, 1e-6f);
    // The canvas is measured in its own units, screen pixels divided by the scale: 1280 / (2/3) =
    // 1920.
    EXPECT_EQ(RectAt("Canvas").size(), glm::vec2(1920, 1080));
    // Offset and size are both scaled: the centre is at 640 + 96 * 2/3 = 704, and half of the 128
    // pixel width brings the left edge back to 640.
    ExpectRect(ScreenRectOf("Canvas/Box"), {640 - 64 + 64, 360 - 36, 128, 72});
}

TEST_F(UiRectLayout, WorldSpaceCornersAndRays) {
    BuildUi(world, R"([{"name": "Board", "transform": {"position": [0, 1, 10], "rotation": [0, 30, 0],
        "scale": [0.01, 0.01, 0.01]}, "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},)" +
                       Rect(R"("sizeDelta": [200, 100])") + "]}]");
    RectTransform& board = RectAt("Board");
    EXPECT_FALSE(board.ScreenRect()); // no screen place for a world canvas
    const auto corners = board.GetWorldCorners();
    const Transform& t = world.FindObject("Board")->transform();
    // Corner 0 is the lower left and corner 2 the upper right; corner 3 lies one width from corner
    // 0, at the lower right.
    EXPECT_LT(glm::distance(corners[0], t.TransformPoint({-100, -50, 0})), 1e-4f);
    EXPECT_LT(glm::distance(corners[2], t.TransformPoint({100, 50, 0})), 1e-4f);
    // Turning about the vertical axis leaves heights alone, so 100 units at scale 0.01 span
    // exactly 1.
    EXPECT_NEAR(corners[2].y - corners[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(corners[0], corners[3]), 2.0f, 1e-5f);
    // The normal points along forward, away from a viewer at the origin, so a ray that hits the
    // front runs roughly with it and not against it.
    EXPECT_LT(glm::distance(board.WorldNormal(), t.forward()), 1e-6f);

    // This ray goes through the board's pivot, the one point the 30 degree turn does not move, so
    // the distance is simply 10.
    auto hit = board.IntersectRay({0, 1, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_LT(glm::distance(hit->point, glm::vec3(0, 1, 10)), 1e-4f);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);
    EXPECT_FALSE(board.IntersectRay({0, 1, 0}, {0, 0, -1}));             // behind the ray's start
    // The board is 1 high around y = 1, so its top edge is at 1.5; this ray meets the plane but
    // misses the rect.
    EXPECT_FALSE(board.IntersectRay({0, 1.6f, 0}, {0, 0, 1}));           // above the top edge
    EXPECT_FALSE(board.IntersectRay({0, 1, 0}, t.right()));              // along the plane
    world.FindObject("Board")->transform().SetLocalScale({0, 0.01f, 1}); // shrunk away
    // The ray that hit before must now miss: with a zero x scale the rect has no width and its
    // transform cannot be inverted.
    EXPECT_FALSE(board.IntersectRay({0, 1, 0}, {0, 0, 1}));
}

} // namespace
} // namespace engine::test
