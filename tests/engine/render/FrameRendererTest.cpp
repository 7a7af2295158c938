// The frame renderer: pixels of a small interface (fill, hidden and faded elements, text, drawing
// order), the scene marks the main camera projects, and the PNG the screen capture writes with it.

#include "engine/render/FrameRenderer.h"

#include "engine/fx/Renderer.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XRSettings.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace engine::test {
namespace {

// ScreenCapture::PaintDefault's background.
constexpr float kBg[3] = {0.08f, 0.08f, 0.1f};

bool IsBackground(const Rgba& p) {
    return Near(p, kBg[0], kBg[1], kBg[2], 1);
}

// An element whose rect is x, y, w, h in screen pixels (under a root overlay canvas).
std::string Element(const std::string& name, int x, int y, int w, int h, const std::string& components,
                    const std::string& more = "", const std::string& children = "") {
    return "{\"name\": \"" + name + "\"" + more + ", \"components\": [" +
           Rect("\"anchorMin\": [0, 0], \"anchorMax\": [0, 0], \"pivot\": [0, 0], \"anchoredPosition\": [" +
                std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [" + std::to_string(w) +
                ", " + std::to_string(h) + "]") +
           (components.empty() ? "" : ", " + components) + "], \"children\": [" + children + "]}";
}

std::string Image(const std::string& color, const std::string& more = "") {
    return R"({"type": "Image", "fields": {"color": ")" + color + "\"" + more + "}}";
}

// A full-screen rect, for groups and nested canvases that do not move their children.
std::string Layer(const std::string& name, const std::string& components, const std::string& children,
                  const std::string& more = "") {
    return Element(name, 0, 0, 1280, 720, components, more, children);
}

std::string OverlayCanvas(const std::string& name, int order, const std::string& children) {
    return "{\"name\": \"" + name +
           "\", \"components\": [{\"type\": \"Canvas\", \"fields\": {\"sortingOrder\": " +
           std::to_string(order) + "}}, " + Rect("") + "], \"children\": [" + children + "]}";
}

class FrameRendererTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenCapture::SetPainter(nullptr); }

    SceneObject& Object(const std::string& path) { return *world.FindObject(path, true); }

    void BuildInterface() {
        const std::string hidden =
            Element("Inactive", 400, 100, 60, 60, Image("#00FF00"), R"(, "active": false)") + ", " +
            Element("Disabled", 500, 100, 60, 60,
                    R"({"type": "Image", "enabled": false, "fields": {"color": "#00FF00"}})") +
            ", " +
            Layer("Gone", R"({"type": "CanvasGroup", "fields": {"alpha": 0}})",
                  Element("InGone", 600, 100, 60, 60, Image("#00FF00"))) +
            ", " +
            Layer("Off", R"({"type": "Canvas", "enabled": false})",
                  Element("InOff", 700, 100, 60, 60, Image("#00FF00")));
        const std::string faded = Layer("Half", R"({"type": "CanvasGroup", "fields": {"alpha": 0.5}})",
                                        Element("Faded", 100, 250, 100, 60, Image("#0000FF")) + ", " +
                                            Element("Quarter", 300, 250, 100, 60, Image("#0000FF80")));
        const std::string text =
            Element(
                "Label", 100, 400, 600, 100,
                R"({"type": "TextLabel", "fields": {"color": "#FFFFFF", "text": "<b>Big</b> <color=#00FF00>green</color> words"}})") +
            ", " +
            Element("Squashed", 800, 400, 200, 100, R"({"type": "TextLabel", "fields": {"text": "flat"}})",
                    R"(, "transform": {"scale": [0, 1, 1]})") +
            ", " + Element("Bad", 800, 550, 300, 100, R"({"type": "TextLabel", "fields": {"text": "x"}})");
        BuildUi(
            world,
            "[" + OverlayCanvas("Top", 10, Element("OnTop", 900, 100, 100, 100, Image("#FF0000"))) + ", " +
                OverlayCanvas("Ui", 0,
                              Element("Bar", 100, 100, 200, 50, Image("#FF0000", R"(, "fillAmount": 0.5)")) +
                                  ", " + Element("Under", 900, 100, 100, 100, Image("#FFFFFF")) + ", " +
                                  hidden + ", " + faded + ", " + text) +
                "]");
        // Not a scene-file field, and not UTF-8: set from code.
        Object("Ui/Half/Quarter").GetComponent<engine::Image>()->rendererAlpha = 0.5f;
        Object("Ui/Bad").GetComponent<TextLabel>()->text = "bad \xff\xfe byte \xc3";
    }

    World world;
};

TEST_F(FrameRendererTest, DrawsTheInterfaceWithFillVisibilityAlphaAndOrder) {
    BuildInterface();
    const RenderedFrame frame = RenderedFrame::Render();
    ASSERT_EQ(frame.width(), 1280);
    EXPECT_TRUE(IsBackground(frame.At(50, 50)));

    // Half filled from the left.
    EXPECT_TRUE(Near(frame.At(105, 125), 1, 0, 0)) << frame.At(105, 125);
    EXPECT_TRUE(Near(frame.At(198, 125), 1, 0, 0)) << frame.At(198, 125);
    EXPECT_TRUE(IsBackground(frame.At(202, 125))) << frame.At(202, 125);
    EXPECT_TRUE(IsBackground(frame.At(295, 125))) << frame.At(295, 125);

    for (int x : {430, 530, 630, 730}) // inactive, disabled graphic, group at 0, disabled canvas
        EXPECT_TRUE(IsBackground(frame.At(static_cast<float>(x), 130)))
            << x << ": " << frame.At(static_cast<float>(x), 130);

    // Blended over the background: a group at 0.5; then 0.5 x colour 128/255 x renderer 0.5.
    EXPECT_TRUE(Near(frame.At(150, 280), 0.5f * kBg[0], 0.5f * kBg[1], 0.5f + 0.5f * kBg[2]))
        << frame.At(150, 280);
    const float quarter = 0.5f * (128.0f / 255.0f) * 0.5f;
    EXPECT_TRUE(Near(frame.At(350, 280), (1 - quarter) * kBg[0], (1 - quarter) * kBg[1],
                     quarter + (1 - quarter) * kBg[2]))
        << frame.At(350, 280);

    // The higher sorting order is on top, though its canvas comes first.
    EXPECT_TRUE(Near(frame.At(950, 150), 1, 0, 0)) << frame.At(950, 150);

    // Text: white and tag-green glyphs inside the label's rect, nothing around it.
    auto white = [](const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    auto green = [](const Rgba& p) { return p.g > 200 && p.r < 80 && p.b < 80; };
    EXPECT_GT(frame.Count(100, 400, 700, 500, white), 100);
    EXPECT_GT(frame.Count(100, 400, 700, 500, green), 100);
    auto notBackground = [](const Rgba& p) { return !IsBackground(p); };
    EXPECT_EQ(frame.Count(80, 380, 720, 400, notBackground), 0);
    EXPECT_EQ(frame.Count(80, 500, 720, 520, notBackground), 0);
    EXPECT_EQ(frame.Count(800, 400, 1000, 500, notBackground), 0) << "a zero-width label draws nothing";
    EXPECT_GT(frame.Count(800, 550, 1100, 650, white), 20) << "bad bytes are drawn as '?', the rest as is";
}

TEST_F(FrameRendererTest, SameWorldSamePixelsAtAnyMultiplier) {
    BuildInterface();
    const RenderedFrame a = RenderedFrame::Render(2), b = RenderedFrame::Render(2);
    ASSERT_EQ(a.width(), 2560);
    ASSERT_EQ(a.height(), 1440);
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a.surface())) * 1440;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a.surface()),
                          cairo_image_surface_get_data(b.surface()), bytes),
              0);
    EXPECT_TRUE(Near(a.At(198, 125), 1, 0, 0));
    EXPECT_TRUE(IsBackground(a.At(202, 125)));
}

TEST_F(FrameRendererTest, CaptureWritesTheFrameAsPng) {
    BuildInterface();
    TempDir dir;
    const std::filesystem::path file = dir / "frame.png";
    ASSERT_TRUE(ScreenCapture::CaptureToPng(file, 2));
    RenderedFrame png(
        RenderedFrame::Surface(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy));
    ASSERT_EQ(cairo_surface_status(png.surface()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(png.width(), 2560);
    EXPECT_EQ(png.height(), 1440);
    EXPECT_TRUE(Near(png.At(150, 125), 1, 0, 0)) << png.At(150, 125);
    EXPECT_TRUE(IsBackground(png.At(250, 125))) << png.At(250, 125);

    // A painter put over the renderer (as tests do) goes, and the renderer is back.
    ScreenCapture::SetPainter([](cairo_t* cr, int, int) {
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_paint(cr);
    });
    ScreenCapture::SetPainter(nullptr);
    ASSERT_EQ(ScreenCapture::WritePng(file, 1), "");
    RenderedFrame again(
        RenderedFrame::Surface(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy));
    EXPECT_EQ(again.width(), 1280);
    EXPECT_TRUE(Near(again.At(150, 125), 1, 0, 0)) << again.At(150, 125);
}

TEST_F(FrameRendererTest, TheRenderSystemPresentsEveryFrameWhileAttached) {
    BuildInterface();
    int presented = 0;
    bool barShown = true;
    RenderSystem::Get().Attach(
        [&](cairo_surface_t* surface) {
            ++presented;
            const RenderedFrame frame(
                RenderedFrame::Surface(cairo_surface_reference(surface), cairo_surface_destroy));
            EXPECT_EQ(frame.width(), 2560);
            barShown = barShown && Near(frame.At(150, 125), 1, 0, 0);
        },
        2);
    world.Run(3, 1.0f / 60.0f);
    EXPECT_EQ(presented, 3);
    EXPECT_TRUE(barShown);
    RenderSystem::Get().Detach();
    world.Run(2, 1.0f / 60.0f);
    EXPECT_EQ(presented, 3);
}

class SceneRenderTest : public FrameRendererTest {
protected:
    void SetUp() override {
        FrameRendererTest::SetUp();
        BuildUi(world, R"([
            {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera",
                "fields": {"backgroundColor": "#336699"}}]},
            {"name": "Cube", "transform": {"position": [1, 0.5, 5]},
                "components": [{"type": "MeshRenderer", "fields": {"material": {"color": "#FFFF00"}}}]},
            {"name": "Behind", "transform": {"position": [2, -1, -5]},
                "components": [{"type": "MeshRenderer", "fields": {"material": {"color": "#FF00FF"}}}]},
            {"name": "Off", "transform": {"position": [0, 0, 5]},
                "components": [{"type": "MeshRenderer", "enabled": false, "fields": {"material": {"color": "#FF00FF"}}}]},
            {"name": "Sign", "transform": {"position": [-1.5, -1, 5]},
                "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},)" +
                           Rect(R"("sizeDelta": [1, 1])") +
                           R"(, {"type": "Image", "fields": {"color": "#00FFFF"}}]}])");
        camera = Camera::main();
        ASSERT_NE(camera, nullptr);
    }

    glm::vec2 ScreenOf(const glm::vec3& world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }

    Camera* camera = nullptr;
};

TEST_F(SceneRenderTest, MarksWhereTheCameraProjectsAndProjectedWorldCanvases) {
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(Near(frame.At(40, 40), 0.2f, 0.4f, 0.6f)) << "the camera's background: " << frame.At(40, 40);

    const glm::vec2 cube = ScreenOf({1, 0.5f, 5});
    EXPECT_TRUE(Near(frame.At(cube.x, cube.y), 1, 1, 0)) << frame.At(cube.x, cube.y);
    // Behind the camera its projection mirrors into the view; nothing is drawn there.
    const glm::vec2 mirrored = ScreenOf({2, -1, -5});
    ASSERT_TRUE(mirrored.x > 0 && mirrored.x < 1280 && mirrored.y > 0 && mirrored.y < 720);
    EXPECT_TRUE(Near(frame.At(mirrored.x, mirrored.y), 0.2f, 0.4f, 0.6f)) << frame.At(mirrored.x, mirrored.y);
    EXPECT_TRUE(Near(frame.At(640, 360), 0.2f, 0.4f, 0.6f)) << "a disabled renderer: " << frame.At(640, 360);
    auto labelled = [](const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(frame.Count(cube.x + 8, cube.y - 10, cube.x + 60, cube.y + 10, labelled), 10)
        << "named beside its mark";

    const glm::vec2 sign = ScreenOf({-1.5f, -1, 5});
    EXPECT_TRUE(Near(frame.At(sign.x, sign.y), 0, 1, 1)) << frame.At(sign.x, sign.y);
    const glm::vec2 signEdge = ScreenOf({-1.5f + 0.6f, -1, 5});
    EXPECT_TRUE(Near(frame.At(signEdge.x, signEdge.y), 0.2f, 0.4f, 0.6f)) << "half a unit wide each way";
}

TEST_F(SceneRenderTest, StereoDrawsTheViewForEachEye) {
    XRSettings::LoadDeviceByName("cardboard");
    world.Step(1.0f / 60.0f);
    XRSettings::SetEnabled(true);
    ASSERT_TRUE(XRSettings::enabled());
    const glm::vec3 v = camera->WorldToViewportPoint({1, 0.5f, 5});
    const RenderedFrame frame = RenderedFrame::Render();
    for (float eye : {0.0f, 640.0f})
        EXPECT_TRUE(Near(frame.At(eye + v.x * 640.0f, v.y * 720.0f), 1, 1, 0)) << eye;
}

} // namespace
} // namespace engine::test
