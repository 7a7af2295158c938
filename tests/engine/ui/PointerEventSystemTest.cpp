// The screen pointer: what it hits (drawing order, groups, visibility) and which events go where
// over the frames of a tap; world rays for the other pointers; queued clicks.

#include "engine/ui/PointerEventSystem.h"
#include "tests/TestFrame.h"

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace engine::test {
namespace {

using Trace = std::vector<std::string>;

// A graphic entry: an image with a rect of the given size, centred at (x, y) from the canvas centre.
std::string Box(const std::string& name, int x, int y, int w, int h, const std::string& more = "",
                const std::string& children = "") {
    return "{\"name\": \"" + name + "\", \"components\": [" +
           Rect("\"sizeDelta\": [" + std::to_string(w) + ", " + std::to_string(h) +
                "], \"anchoredPosition\": [" + std::to_string(x) + ", " + std::to_string(y) + "]") +
           ", {\"type\": \"Image\"}" + more + "], \"children\": [" + children + "]}";
}

std::string CanvasJson(const std::string& name, int order, const std::string& children) {
    return "{\"name\": \"" + name +
           "\", \"components\": [{\"type\": \"Canvas\", \"fields\": {\"sortingOrder\": " +
           std::to_string(order) + "}}, " + Rect("") + "], \"children\": [" + children + "]}";
}

const std::string kProbe = R"(, {"type": "UiTestPointerProbe"})";

class UiPointer : public ::testing::Test {
protected:
    void SetUp() override { TakePointerTrace(); }

    // The name of the topmost graphic's object at a pixel, "" when none.
    std::string HitAt(float x, float y) {
        auto hit = PointerEventSystem::Get().RaycastScreen({x, y});
        return hit ? hit->object->name() : "";
    }
    void Step(int frames = 1) { world.Run(frames, kFrame); }
    void Pointer(bool down, float x, float y) { world.input().QueuePointer(down, {x, y}); }
    SceneObject& Object(const std::string& path) { return *world.FindObject(path, true); }

    World world;
};

TEST_F(UiPointer, TheTopmostShownBlockingGraphicIsHit) {
    // Back canvas (order 5, listed first) over front canvas (order 0) at the left; siblings and
    // children overlap at the right.
    BuildUi(world,
            "[" + CanvasJson("Back", 5, Box("High", -300, 0, 200, 200)) + ", " +
                CanvasJson("Front", 0,
                           Box("Low", -300, 0, 200, 200) + ", " + Box("First", 300, 0, 200, 200) + ", " +
                               Box("Second", 300, 0, 100, 100, "", Box("Child", 0, 0, 40, 40))) +
                "]");
    EXPECT_EQ(HitAt(340, 360), "High");  // the higher sorting order draws on top
    EXPECT_EQ(HitAt(940, 360), "Child"); // children draw over their parent, later siblings over earlier
    EXPECT_EQ(HitAt(970, 360), "Second");
    EXPECT_EQ(HitAt(1030, 360), "First");
    EXPECT_EQ(HitAt(640, 360), "");
    EXPECT_EQ(HitAt(940, 461), ""); // just outside

    struct Change {
        std::string what;
        std::function<void()> change;
        std::string hit;
    };
    auto image = [&](const std::string& path) { return Object(path).GetComponent<Image>(); };
    auto addGroup = [&](const std::string& path) {
        return Object(path).GetComponent<CanvasGroup>() ? Object(path).GetComponent<CanvasGroup>()
                                                        : Object(path).AddComponent<CanvasGroup>();
    };
    const Change steps[] = {
        {"not a raycast target", [&] { image("Front/Second/Child")->raycastTarget = false; }, "Second"},
        {"a group that lets the pointer through", [&] { addGroup("Front/Second")->blocksRaycasts = false; },
         "First"},
        {"the group back to blocking", [&] { addGroup("Front/Second")->blocksRaycasts = true; }, "Second"},
        {"faded to 0 by a group", [&] { addGroup("Front/Second")->alpha = 0.0f; }, "First"},
        {"the group back", [&] { addGroup("Front/Second")->alpha = 0.01f; }, "Second"},
        // A transparent colour still catches the pointer.
        {"a clear colour", [&] { image("Front/Second")->color.a = 0.0f; }, "Second"},
        {"the image disabled", [&] { image("Front/Second")->SetEnabled(false); }, "First"},
        {"inactive", [&] { Object("Front/First").SetActive(false); }, ""},
        {"the canvas disabled", [&] { Object("Back").GetComponent<engine::Canvas>()->SetEnabled(false); },
         ""},
    };
    for (const Change& s : steps) {
        s.change();
        EXPECT_EQ(HitAt(940, 360), s.hit) << s.what;
    }
    EXPECT_EQ(HitAt(340, 360), "Low");
}

TEST_F(UiPointer, ATapSendsEnterDownThenUpClickExit) {
    BuildUi(world,
            "[" +
                CanvasJson("C", 0,
                           Box("A", -200, 0, 100, 100, kProbe) + ", " + Box("B", 200, 0, 100, 100, kProbe)) +
                "]");
    Pointer(true, 440, 360);
    Step();
    EXPECT_EQ(TakePointerTrace(), (Trace{"A:Enter", "A:Down"}));
    EXPECT_EQ(PointerEventSystem::Get().pressed(), &Object("C/A"));
    EXPECT_TRUE(PointerEventSystem::Get().pointerOverUi());
    Step(3); // held still: nothing new
    EXPECT_EQ(TakePointerTrace(), Trace{});
    Pointer(false, 440, 360);
    Step();
    EXPECT_EQ(TakePointerTrace(), (Trace{"A:Up", "A:Click", "A:Exit"}));
    Step();
    EXPECT_FALSE(PointerEventSystem::Get().pointerOverUi());

    // Down on A, slide to B, up there: A gets its up but no click; B is entered and left.
    Pointer(true, 440, 360);
    Step();
    world.input().QueuePointerMove({840, 360});
    Step();
    Pointer(false, 840, 360);
    Step();
    EXPECT_EQ(TakePointerTrace(), (Trace{"A:Enter", "A:Down", "A:Exit", "B:Enter", "A:Up", "B:Exit"}));

    // Down and up in one frame is a whole tap.
    Pointer(true, 840, 360);
    Pointer(false, 840, 360);
    Step();
    EXPECT_EQ(TakePointerTrace(), (Trace{"B:Enter", "B:Down", "B:Up", "B:Click", "B:Exit"}));
}

TEST_F(UiPointer, EventsWalkUpToTheNearestHandler) {
    // The label child has no handler: its parent takes down, up and click. Enter and exit go to
    // each object along the chain, so moving from the parent onto its child sends nothing new.
    BuildUi(world,
            "[" + CanvasJson("C", 0, Box("Button", 0, 0, 300, 100, kProbe, Box("Label", 100, 0, 50, 50))) +
                "]");
    Pointer(true, 540, 360);
    Step();
    world.input().QueuePointerMove({740, 360});
    Step();
    EXPECT_EQ(PointerEventSystem::Get().hovered(), &Object("C/Button/Label"));
    Pointer(false, 740, 360);
    Step();
    EXPECT_EQ(TakePointerTrace(),
              (Trace{"Button:Enter", "Button:Down", "Button:Up", "Button:Click", "Button:Exit"}));
}

TEST_F(UiPointer, ButtonsClickOnlyWhenClickable) {
    BuildUi(world, "[" +
                       CanvasJson("C", 0,
                                  Box("Group", 0, 0, 1280, 720, "",
                                      Box("Ok", 0, 0, 200, 100,
                                          R"(, {"type": "Button", "fields": {"onClick": [
                                            {"target": "Counter", "type": "UiTestCounter", "operation": "Count"},
                                            {"target": "Counter", "operation": "Add", "arg": 10}]}})"))) +
                       R"(, {"name": "Counter", "components": [{"type": "UiTestCounter"}]}])");
    auto* button = Object("C/Group/Ok").GetComponent<Button>();
    auto* counter = Object("Counter").GetComponent<UiTestCounter>();
    int listened = 0;
    button->AddListener([&] { ++listened; });
    auto tap = [&] {
        Pointer(true, 640, 360);
        Step();
        Pointer(false, 640, 360);
        Step();
    };
    tap();
    EXPECT_EQ(counter->count, 11);
    EXPECT_EQ(listened, 1);

    struct Case {
        std::string what;
        std::function<void(bool)> set; // true: the locking change; false: undo it
    };
    auto group = Object("C/Group").AddComponent<CanvasGroup>();
    const Case cases[] = {
        {"not interactable", [&](bool on) { button->interactable = !on; }},
        {"a group not interactable", [&](bool on) { group->interactable = !on; }},
        {"a group faded to 0", [&](bool on) { group->alpha = on ? 0.0f : 1.0f; }},
        {"the button disabled", [&](bool on) { button->SetEnabled(!on); }},
    };
    for (const Case& c : cases) {
        c.set(true);
        EXPECT_FALSE(button->IsClickable()) << c.what;
        tap();
        EXPECT_EQ(counter->count, 11) << c.what;
        c.set(false);
        EXPECT_TRUE(button->IsClickable()) << c.what;
    }
    // A listener with an owner stops once the owner is gone; Invoke clicks whatever the state.
    SceneObject* owner = SceneObject::Create("Owner");
    button->AddListener(owner, [&] { listened += 100; });
    SceneObject::Destroy(owner);
    Step();
    button->interactable = false;
    button->Invoke();
    EXPECT_EQ(counter->count, 22);
    EXPECT_EQ(listened, 2);
}

TEST_F(UiPointer, QueuedClicksAndWorldRays) {
    BuildUi(world, R"([{"name": "Board", "transform": {"position": [0, 0, 10]},
        "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},)" +
                       Rect(R"("sizeDelta": [4, 2])") + "], \"children\": [" +
                       Box("Near", 0, 0, 1, 1, kProbe) +
                       R"(, {"name": "Far", "transform": {"position": [0, 0, 5]}, "components": [)" +
                       Rect(R"("sizeDelta": [4, 4])") + R"(, {"type": "Image"}]}]}])");
    PointerEventSystem& system = PointerEventSystem::Get();
    auto hit = system.RaycastWorld({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Near");
    EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);
    EXPECT_EQ(system.RaycastWorld({1.5f, 0, 0}, {0, 0, 1})->object->name(), "Far");
    EXPECT_FALSE(system.RaycastWorld({1.5f, 0, 0}, {0, 0, 1}, 12.0f));
    EXPECT_FALSE(system.RaycastWorld({0, 0, 30}, {0, 0, -1})); // from behind
    EXPECT_FALSE(system.RaycastScreen({640, 360}));            // world canvases are not on the screen

    system.QueueClick(Object("Board/Near"));
    EXPECT_EQ(TakePointerTrace(), Trace{});
    Step();
    EXPECT_EQ(TakePointerTrace(), (Trace{"Near:Enter", "Near:Down", "Near:Up", "Near:Click", "Near:Exit"}));
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// A canvas 400 x 200 units (4 x 2 world units) bent through 90°: radius 800/pi units, its axis
// through the origin, where the rays start; a badge stands 50 units nearer the viewer.
TEST_F(UiPointer, BentCanvasesAreHitOnTheirCylinder) {
    const float radius = 800.0f / std::numbers::pi_v<float>; // canvas units
    BuildUi(world, R"([{"name": "Menu", "transform": {"position": [0, 0, )" + std::to_string(radius * 0.01f) +
                       R"(], "scale": [0.01, 0.01, 0.01]}, "components": [{"type": "Canvas", "fields":
        {"renderMode": "WorldSpace"}}, {"type": "CurvedCanvasSettings", "fields": {"angle": 90}}, )" +
                       Rect(R"("sizeDelta": [400, 200])") + "], \"children\": [" +
                       Box("Middle", 0, 0, 100, 100) + ", " + Box("Edge", 175, 0, 50, 100) +
                       R"(, {"name": "Badge", "transform": {"position": [-175, 0, -50]}, "components": [)" +
                       Rect(R"("sizeDelta": [50, 50])") + R"(, {"type": "Image"}]}]}])");
    PointerEventSystem& system = PointerEventSystem::Get();
    auto along = [](float degrees) {
        const float a = glm::radians(degrees);
        return glm::vec3(std::sin(a), 0.0f, std::cos(a));
    };
    auto name = [&](const glm::vec3& origin, const glm::vec3& direction) -> std::string {
        auto hit = system.RaycastWorld(origin, direction);
        return hit ? hit->object->name() : "-";
    };
    const float edge = glm::degrees(175.0f / radius); // where the edge button is drawn
    struct Case {
        glm::vec3 origin, direction;
        std::string bent, flat;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 0}, along(0), "Middle", "Middle", "straight ahead"},
        {{0, 0, 0}, along(edge), "Edge", "-", "at the edge button as drawn (flat, it stands further in)"},
        {{0, 0, 0}, along(42), "Edge", "-", "past the flat canvas's edge, inside the bent one's"},
        {{0, 0, 0}, along(46), "-", "-", "past the bent canvas's edge"},
        {{1.95f, 0, 0}, along(0), "-", "Edge", "the flat edge button's place, outside the cylinder's arc"},
        {{0, 0, 0}, along(-edge), "Badge", "Badge", "the nearer layer, on the same line from the axis"},
        {{0, 0.6f, 0}, along(edge), "-", "-", "above the button"},
        {{0, 0, 10}, -along(0), "-", "-", "from behind"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name(c.origin, c.direction), c.bent) << c.what;
    auto hit = system.RaycastWorld({0, 0, 0}, along(edge));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, radius * 0.01f, 1e-4f) << "met on the cylinder";
    EXPECT_NEAR(system.RaycastWorld({0, 0, 0}, along(-edge))->distance, (radius - 50.0f) * 0.01f, 1e-4f);

    // At angle 0 the canvas is flat again, hit as before.
    Object("Menu").GetComponent<CurvedCanvasSettings>()->SetAngle(0.0f);
    for (const Case& c : cases)
        EXPECT_EQ(name(c.origin, c.direction), c.flat) << "flat: " << c.what;
    EXPECT_NEAR(system.RaycastWorld({0, 0, 0}, along(0))->distance, radius * 0.01f, 1e-4f);
}

} // namespace
} // namespace engine::test
