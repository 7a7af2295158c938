// Layout groups, the slider and sibling order: where children land for each kind of group and
// alignment, what a layout element asks for, and a slider's clamped value.

#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "tests/TestFrame.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Builds small UI scenes from JSON text, runs a frame and compares where the rects end up with
// positions worked out by hand. Build makes one group with numbered children, and Corner and Size
// then read a child back by its name, so Build has to run first and a frame has to follow each
// later change. The slider test stands apart: it makes its own world and checks the value, the
// fill, the handle and the listener calls together.
class Layout : public ::testing::Test {
protected:
    // A 300 x 200 group (pivot in the middle) with `count` children of 40 x 20.
    void Build(const std::string& group, int count) {
        std::string children;
        // JSON allows no trailing comma, so the comma goes in front of each child but the first.
        for (int i = 0; i < count; ++i)
            children += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) +
                        R"(", "components": [)" + Rect(R"("sizeDelta": [40, 20])") + "]}";
        BuildUi(
            world,
            R"([{"name": "Canvas", "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}],
            "children": [{"name": "Group", "components": [)" +
                Rect(R"("sizeDelta": [300, 200])") + "," + group + R"(], "children": [)" + children +
                "]}]}]");
        world.Step(kFrame);
    }
    // A child's lower-left corner in the group's space.
    glm::vec2 Corner(int i) {
        // The index must be below the count given to Build, since the lookup is used unchecked.
        auto* rect =
            world.FindObject("Canvas/Group/C" + std::to_string(i), true)->GetComponent<RectTransform>();
        // The anchored position is where the pivot stands, so the pivot's share of the size is
        // taken off: with a middle pivot, a 40 x 20 child at (-125, 0) has its corner at (-145,
        // -10).
        return rect->anchoredPosition() - rect->pivot * rect->size();
    }
    glm::vec2 Size(int i) {
        return world.FindObject("Canvas/Group/C" + std::to_string(i), true)
            ->GetComponent<RectTransform>()
            ->size();
    }
    World world;
};

TEST_F(Layout, RowsColumnsAndGridsPlaceTheirChildrenByAlignment) {
    struct Case {
        const char* group;
        int count;
        std::vector<glm::vec2> corners;
    };
    // The group spans -150 to 150 across and -100 to 100 up. In the first row, padding 5 gives
    // -145, then each step is 40 + 10. In the first column, the top child sits at 100 - 10 - 20 =
    // 70, the next at 70 - 20 - 5 = 45. The centred grid is 3 * 50 + 2 * 10 = 170 wide, so it
    // starts at -85, and its short second row keeps those columns. Without a column count, three
    // cells of 100 fill the width and the fourth wraps.
    const Case cases[] = {
        {R"({"type": "HorizontalLayoutGroup", "fields": {"spacing": 10, "childAlignment": "MiddleLeft",
            "padding": [5, 0, 0, 0]}})",
         3,
         {{-145, -10}, {-95, -10}, {-45, -10}}},
        {R"({"type": "HorizontalLayoutGroup", "fields": {"childAlignment": "LowerRight"}})",
         2,
         {{70, -100}, {110, -100}}},
        {R"({"type": "VerticalLayoutGroup", "fields": {"spacing": 5, "padding": [0, 0, 10, 0]}})",
         2,
         {{-150, 70}, {-150, 45}}},
        {R"({"type": "VerticalLayoutGroup", "fields": {"childAlignment": "MiddleCenter"}})",
         2,
         {{-20, 0}, {-20, -20}}},
        {R"({"type": "GridLayoutGroup", "fields": {"cellSize": [50, 30], "spacing": [10, 10], "constraintCount": 3,
            "childAlignment": "UpperCenter"}})",
         5,
         {{-85, 70}, {-25, 70}, {35, 70}, {-85, 30}, {-25, 30}}},
        {R"({"type": "GridLayoutGroup", "fields": {"cellSize": [100, 50]}})",
         4,
         {{-150, 50}, {-50, 50}, {50, 50}, {-150, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Each case reuses the same object names, so the old world is destroyed before a new one
        // is built in its storage. The fixture destroys the last one as usual.
        world.~World();
        new (&world) World();
        Build(c.group, c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_NEAR(Corner(i).x, c.corners[i].x, 1e-3f) << i;
            EXPECT_NEAR(Corner(i).y, c.corners[i].y, 1e-3f) << i;
        }
    }
    // This reads the world left by the last case, where the cell has replaced the children's own
    // 40 x 20.
    EXPECT_EQ(Size(0), glm::vec2(100, 50)) << "a grid sizes its children to the cell";
}

TEST_F(Layout, InactiveChildrenTakeNoPlaceAndLayoutElementsAskForTheirSize) {
    Build(R"({"type": "HorizontalLayoutGroup", "fields": {"spacing": 10}})", 3);
    auto* middle = world.FindObject("Canvas/Group/C1", true);
    middle->SetActive(false);
    world.Step(kFrame);
    // C2 takes the second place, with one spacing and not two: the inactive child leaves no gap.
    EXPECT_NEAR(Corner(2).x, -150 + 40 + 10, 1e-3f);
    middle->SetActive(true);
    middle->AddComponent<LayoutElement>()->preferredWidth = 80;
    // The order is now C0, C2, C1, while Corner still finds children by name.
    middle->SetAsLastSibling();
    world.Step(kFrame);
    EXPECT_NEAR(Corner(2).x, -100, 1e-3f) << "the last sibling comes last";
    // C2 covers -100 to -60, and the spacing of 10 puts C1 at -50.
    EXPECT_NEAR(Corner(1).x, -50, 1e-3f);
    // Only a preferred width was set, so the height stays at the child's own 20.
    EXPECT_EQ(Size(1), glm::vec2(80, 20));
}

TEST(SliderControl, ValuesClampAndListenersHearOnlyChanges) {
    World world;
    BuildUi(world, R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Slider", "components": [)" +
                       Rect(R"("sizeDelta": [200, 20])") +
                       R"(, {"type": "Slider", "fields": {"value": 0.25, "fillImage": "Canvas/Slider/Fill",
                           "handleRect": "Canvas/Slider/Handle"}}],
         "children": [{"name": "Fill", "components": [{"type": "Image"}]},
                      {"name": "Handle", "components": [)" +
                       Rect(R"("sizeDelta": [10, 10])") + "]}]}]}]");
    world.Step(kFrame);
    auto* slider = world.FindObject("Canvas/Slider", true)->GetComponent<Slider>();
    auto* fill = world.FindObject("Canvas/Slider/Fill", true)->GetComponent<Image>();
    auto* handle = world.FindObject("Canvas/Slider/Handle", true)->GetComponent<RectTransform>();
    EXPECT_EQ(fill->fillAmount, 0.25f);
    // The track runs from -100 to 100, so a quarter of the way is -100 + 0.25 * 200 = -50.
    EXPECT_NEAR(handle->anchoredPosition().x, -50, 1e-3f);
    std::vector<float> heard;
    slider->AddListener([&](float v) { heard.push_back(v); });
    // Values are compared after clamping: 1.5 becomes 1, so the following 1.0 is no change and
    // stays silent, and -0.2 is heard as 0.
    for (float v : {1.5f, 1.0f, -0.2f, 0.6f})
        slider->SetValue(v);
    EXPECT_EQ(heard, (std::vector<float>{1.0f, 0.0f, 0.6f}));
    // No frame has run since SetValue, so the handle must move within the call: -100 + 0.6 * 200 =
    // 20.
    EXPECT_NEAR(handle->anchoredPosition().x, 20, 1e-3f);

    CurvedCanvasSettings curve;
    curve.SetAngle(400.0f);
    EXPECT_EQ(curve.angle, 360.0f);
}

} // namespace
} // namespace engine::test
