// The frame renderer: pixels of a small interface (fill, hidden and faded elements, text, drawing
// order), small 3D scenes (depth, light, texture, stereo, world-space canvases), and the PNG the
// screen capture writes with it.

#include "engine/render/FrameRenderer.h"
#include "engine/render/Meshes.h"

#include "engine/fx/Renderer.h"
#include "engine/math/Math.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/GazeReticle.h"
#include "engine/xr/XRSettings.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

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
        return std::string();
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

// Small scenes seen by a camera at the origin looking along +z, over a #336699 background.
class SceneRenderTest : public FrameRendererTest {
protected:
    void Build(const std::string& objects) {
        BuildUi(world, R"([{"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera",
            "fields": {"backgroundColor": "#336699"}}]}, )" +
                           objects + "]");
        camera = Camera::main();
        ASSERT_NE(camera, nullptr);
    }

    static std::string Shape(const std::string& name, const std::string& mesh, const std::string& transform,
                             const std::string& material) {
        return R"({"name": ")" + name + R"(", "transform": {)" + transform +
               R"(}, "components": [{"type": "MeshFilter", "fields": {"mesh": ")" + mesh +
               R"("}}, {"type": "MeshRenderer", "fields": {"material": {)" + material + "}}}]}";
    }

    glm::vec2 ScreenOf(const glm::vec3& world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }
    bool IsSky(const Rgba& p) const { return Near(p, 0.2f, 0.4f, 0.6f); }

    Camera* camera = nullptr;
};

TEST_F(SceneRenderTest, NearerShapesHideFartherOnesWhateverTheirOrder) {
    Build(Shape("Near", "Box", R"("position": [0, 0, 5])", R"("color": "#FF0000", "unlit": true)") + ", " +
          Shape("Far", "Box", R"("position": [0, 0, 8], "scale": [4, 4, 1])",
                R"("color": "#00FF00", "unlit": true)") +
          ", " +
          Shape("Nearer", "Sphere", R"("position": [0.9, 0, 3], "scale": [0.5, 0.5, 0.5])",
                R"("color": "#0000FF", "unlit": true)") +
          ", " + Shape("Hidden", "Box", R"("position": [-2.5, 0, 5])", R"("color": "#FFFFFF")") + ", " +
          R"({"name": "Off", "transform": {"position": [-2.5, 0, 5]}, "components": [{"type": "MeshFilter",
              "fields": {"mesh": "Box"}}, {"type": "MeshRenderer", "enabled": false}]})");
    world.FindObject("Hidden", true)->SetActive(false);
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(IsSky(frame.At(40, 40))) << frame.At(40, 40);
    const glm::vec2 centre = ScreenOf({0, 0, 5});
    EXPECT_TRUE(Near(frame.At(centre.x, centre.y), 1, 0, 0))
        << "the near box: " << frame.At(centre.x, centre.y);
    const glm::vec2 far = ScreenOf({1.5f, 1.5f, 8});
    EXPECT_TRUE(Near(frame.At(far.x, far.y), 0, 1, 0)) << "the far box around it: " << frame.At(far.x, far.y);
    const glm::vec2 nearer = ScreenOf({0.9f, 0, 3});
    EXPECT_TRUE(Near(frame.At(nearer.x, nearer.y), 0, 0, 1))
        << "drawn after it, in front: " << frame.At(nearer.x, nearer.y);
    const glm::vec2 hidden = ScreenOf({-2.5f, 0, 5});
    EXPECT_TRUE(IsSky(frame.At(hidden.x, hidden.y)))
        << "inactive objects and disabled renderers draw nothing: " << frame.At(hidden.x, hidden.y);
    EXPECT_EQ(FrameRenderer::lastStats().drawCalls, 2)
        << "the two unlit boxes in one call, the sphere in another";
    EXPECT_GT(FrameRenderer::lastStats().triangles, 24);
}

// Shapes that look alike are drawn in one call: the same pixels as one call each, the nearest
// in front whatever the order of the list, translucent ones blended far to near.
TEST_F(SceneRenderTest, AGroupDrawnInOneCallLooksLikeItsShapesDrawnOneByOne) {
    std::string objects;
    auto add = [&](const std::string& shape) { objects += (objects.empty() ? "" : ", ") + shape; };
    const char* colours[] = {"#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF"};
    for (int i = 0; i < 12; ++i) {
        const float x = -2.2f + 0.4f * static_cast<float>(i), z = 5.0f + static_cast<float>(i % 3);
        add(Shape("Part" + std::to_string(i), "Box",
                  "\"position\": [" + std::to_string(x) + ", 0.8, " + std::to_string(z) +
                      "], \"rotation\": [" + std::to_string(10 * i) + ", " + std::to_string(25 * i) +
                      ", 0], \"scale\": [0.6, " + std::to_string(0.4 + 0.1 * i) + ", 0.6]",
                  "\"color\": \"" + std::string(colours[i % 6]) + "\""));
        if (i % 4 == 1) // another mesh between the parts in the list
            add(Shape("Ball" + std::to_string(i), "Sphere",
                      "\"position\": [" + std::to_string(x) + ", 0.2, 5]", R"("color": "#808080")"));
    }
    // Depth across the group: the far one listed after the near one, and the other way round.
    add(Shape("NearRed", "Box", R"("position": [-1.8, -1.2, 4])", R"("color": "#FF0000", "unlit": true)"));
    add(Shape("FarGreen", "Box", R"("position": [-1.8, -1.2, 8], "scale": [3, 3, 1])",
              R"("color": "#00FF00", "unlit": true)"));
    add(Shape("FarBlue", "Box", R"("position": [1.8, -1.2, 8], "scale": [3, 3, 1])",
              R"("color": "#0000FF", "unlit": true)"));
    add(Shape("NearYellow", "Box", R"("position": [1.8, -1.2, 4])", R"("color": "#FFFF00", "unlit": true)"));
    // Translucent quads of one look over the sky: the near one listed first.
    add(Shape("GlassNear", "Quad", R"("position": [1.5, 1.2, 3], "scale": [0.8, 0.8, 1])",
              R"("color": "#0000FF80", "unlit": true)"));
    add(Shape("GlassFar", "Quad", R"("position": [1.5, 1.2, 3.5], "scale": [1.6, 1.6, 1])",
              R"("color": "#FF000080", "unlit": true)"));
    Build(objects);
    const RenderedFrame grouped = RenderedFrame::Render();
    const int groupedCalls = FrameRenderer::lastStats().drawCalls;
    const long long triangles = FrameRenderer::lastStats().triangles;
    // A look of its own for each shape (a texture scale, with no texture to show it): one call
    // each.
    int shapes = 0;
    for (Component* c : world.FindComponents(TypeOf<MeshRenderer>(), false))
        static_cast<MeshRenderer*>(c)->material().SetTextureScale(
            Material::kMainTexture, {1.0f + 0.01f * static_cast<float>(++shapes), 1.0f});
    const RenderedFrame single = RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().drawCalls, shapes);
    EXPECT_EQ(FrameRenderer::lastStats().triangles, triangles);
    // Lit boxes, lit spheres, unlit boxes and the glass.
    EXPECT_EQ(groupedCalls, 4);
    EXPECT_EQ(shapes, 21);
    int differing = 0;
    for (int y = 0; y < grouped.height(); ++y)
        for (int x = 0; x < grouped.width(); ++x) {
            const Rgba a = grouped.Device(x, y), b = single.Device(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
    const glm::vec2 red = ScreenOf({-1.8f, -1.2f, 4}), yellow = ScreenOf({1.8f, -1.2f, 4});
    EXPECT_TRUE(Near(grouped.At(red.x, red.y), 1, 0, 0)) << grouped.At(red.x, red.y);
    EXPECT_TRUE(Near(grouped.At(yellow.x, yellow.y), 1, 1, 0)) << grouped.At(yellow.x, yellow.y);
    const glm::vec2 green = ScreenOf({-0.6f, -2.4f, 8}), blue = ScreenOf({0.6f, -2.4f, 8});
    EXPECT_TRUE(Near(grouped.At(green.x, green.y), 0, 1, 0)) << grouped.At(green.x, green.y);
    EXPECT_TRUE(Near(grouped.At(blue.x, blue.y), 0, 0, 1)) << grouped.At(blue.x, blue.y);
    // Half blue over (half red over the sky): 0.5 blue + 0.25 red + 0.25 sky.
    const glm::vec2 glass = ScreenOf({1.5f, 1.2f, 3});
    EXPECT_TRUE(Near(grouped.At(glass.x, glass.y), 0.3f, 0.1f, 0.65f, 4)) << grouped.At(glass.x, glass.y);
}

TEST_F(SceneRenderTest, LightsShadeTheFacesTowardsThemAndUnlitMaterialsAreFlat) {
    // The light shines along +x: faces turned to -x are lit, those turned to +x get the ambient.
    Build(
        R"({"name": "Sun", "transform": {"rotation": [0, 90, 0]}, "components": [{"type": "Light",
              "fields": {"type": "Directional"}}]}, )" +
        Shape("Lit", "Box", R"("position": [-1.2, 0, 5], "rotation": [0, 45, 0])", R"("color": "#FFFFFF")") +
        ", " +
        Shape("Flat", "Box", R"("position": [1.2, 0, 5], "rotation": [0, 45, 0])",
              R"("color": "#FFFFFF", "unlit": true)"));
    const RenderedFrame frame = RenderedFrame::Render();
    const glm::vec2 litLeft = ScreenOf({-1.2f - 0.3f, 0, 5}), litRight = ScreenOf({-1.2f + 0.3f, 0, 5});
    const Rgba towards = frame.At(litLeft.x, litLeft.y), away = frame.At(litRight.x, litRight.y);
    EXPECT_GT(towards.r, 220) << towards;
    EXPECT_TRUE(Near(away, 0.3f, 0.3f, 0.3f, 4)) << "ambient only: " << away;
    const glm::vec2 flatLeft = ScreenOf({1.2f - 0.3f, 0, 5}), flatRight = ScreenOf({1.2f + 0.3f, 0, 5});
    EXPECT_TRUE(Near(frame.At(flatLeft.x, flatLeft.y), 1, 1, 1)) << frame.At(flatLeft.x, flatLeft.y);
    EXPECT_TRUE(Near(frame.At(flatRight.x, flatRight.y), 1, 1, 1)) << frame.At(flatRight.x, flatRight.y);
}

// A sky fills what the scene leaves empty: the horizon's colour level with the eye, the zenith's
// looking up, the ground's looking down; shapes are drawn over it.
TEST_F(SceneRenderTest, ASkyGradientFillsTheBackgroundByHeight) {
    Build(R"({"name": "Sky", "components": [{"type": "SkyGradient", "fields": {"zenith": "#0000FF",
              "horizon": "#FFFFFF", "ground": "#00FF00", "sunGlow": 0}}]}, )" +
          Shape("Box", "Box", R"("position": [0, 0, 5])", R"("color": "#FF0000", "unlit": true)"));
    RenderedFrame frame = RenderedFrame::Render();
    const glm::vec2 level = ScreenOf({3.5f, 0, 5}), box = ScreenOf({0, 0, 5});
    EXPECT_TRUE(Near(frame.At(level.x, level.y), 1, 1, 1, 8))
        << "the horizon: " << frame.At(level.x, level.y);
    EXPECT_TRUE(Near(frame.At(box.x, box.y), 1, 0, 0)) << "the scene over the sky";
    camera->transform().SetLocalRotation(math::Euler(-80.0f, 0.0f, 0.0f)); // looking up
    frame = RenderedFrame::Render();
    const Rgba up = frame.At(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(up.b, 200) << up;
    EXPECT_LT(up.r, 60) << "near the zenith: " << up;
    camera->transform().SetLocalRotation(math::Euler(80.0f, 0.0f, 0.0f)); // looking down
    frame = RenderedFrame::Render();
    EXPECT_TRUE(Near(frame.At(frame.width() / 2, frame.height() / 2), 0, 1, 0, 8))
        << "the ground: " << frame.At(frame.width() / 2, frame.height() / 2);
}

// The wave shape faced from the front (its face towards the eye): water from the foot to the
// crest, the sky above it; its cross-section curls the lip out over a hollow face.
TEST_F(SceneRenderTest, TheWaveShapeIsDrawnWithItsLipCurledOverItsFace) {
    Build(Shape("Wave", "Wave", R"("position": [0, -1, 6], "rotation": [0, 90, 0], "scale": [2, 2, 4])",
                R"("color": "#FFFFFF", "unlit": true)"));
    const RenderedFrame frame = RenderedFrame::Render();
    auto at = [&](float y) {
        const glm::vec2 p = ScreenOf({0.0f, y, 5.2f});
        return frame.At(p.x, p.y);
    };
    EXPECT_TRUE(Near(at(-0.6f), 1, 1, 1)) << "the face: " << at(-0.6f);
    EXPECT_TRUE(Near(at(0.6f), 1, 1, 1)) << "under the crest: " << at(0.6f);
    EXPECT_TRUE(IsSky(at(1.6f))) << "over the crest: " << at(1.6f);

    const render::MeshData wave = render::BuildMesh(MeshShape::Wave);
    ASSERT_FALSE(wave.indices.empty());
    float lipX = -9.0f, faceX = 9.0f;
    for (const render::Vertex& v : wave.vertices) {
        EXPECT_GE(v.position.x, -1.0f - 1e-6f);
        EXPECT_LE(v.position.x, 0.5f);
        EXPECT_GE(v.position.y, 0.0f);
        EXPECT_LE(v.position.y, 1.0f + 1e-6f);
        EXPECT_LE(std::abs(v.position.z), 0.5f + 1e-6f);
        if (v.position.y > 0.6f && v.position.y < 0.7f) lipX = std::max(lipX, v.position.x);
        if (v.position.y > 0.3f && v.position.y < 0.45f && v.position.x > 0.0f)
            faceX = std::min(faceX, v.position.x);
    }
    EXPECT_GT(lipX, faceX + 0.2f) << "the lip hangs out over the hollow face";
}

TEST_F(SceneRenderTest, AMaterialsTextureIsTintedAndPlacedByItsOffset) {
    const std::string quad = Shape("Board", "Quad", R"("position": [0, 0, 4], "scale": [4, 4, 1])",
                                   R"("color": "#FF8000", "unlit": true, "mainTexture": "Checker")");
    Build(quad);
    // Sixteen squares across the quad (128 pixels, 16 each): the lower-left one is light.
    auto at = [&](float u, float v) {
        const glm::vec2 p = ScreenOf({-2.0f + 4.0f * u, -2.0f + 4.0f * v, 4});
        return RenderedFrame::Render().At(p.x, p.y);
    };
    const Rgba light = at(0.5f / 8, 0.5f / 8), dark = at(1.5f / 8, 0.5f / 8);
    EXPECT_TRUE(Near(light, 1, 0.5f, 0, 4)) << "the light square in the tint: " << light;
    EXPECT_TRUE(Near(dark, 0.55f, 0.275f, 0, 4)) << "the dark square in the tint: " << dark;
    // Moved by one square: light and dark trade places.
    world.FindObject("Board", true)
        ->GetComponent<MeshRenderer>()
        ->material()
        .SetMainTextureOffset({1.0f / 8, 0});
    EXPECT_TRUE(Near(at(0.5f / 8, 0.5f / 8), 0.55f, 0.275f, 0, 4)) << at(0.5f / 8, 0.5f / 8);
}

TEST_F(SceneRenderTest, StereoDrawsEachEyeOnItsHalfThroughTheLens) {
    Build(Shape("Ball", "Sphere", R"("position": [0, 0, 2], "scale": [0.4, 0.4, 0.4])",
                R"("color": "#FFFF00", "unlit": true)") +
          ", " + OverlayCanvas("Hud", 0, Element("Badge", 1000, 100, 100, 100, Image("#FF0000"))));
    auto red = [](const Rgba& p) { return p.r > 240 && p.g < 20 && p.b < 20; };
    EXPECT_TRUE(red(RenderedFrame::Render().At(1050, 150))) << "the flat view carries the overlay";
    XRSettings::LoadDeviceByName("cardboard");
    world.Step(1.0f / 60.0f);
    XRSettings::SetEnabled(true);
    ASSERT_TRUE(XRSettings::enabled());
    const RenderedFrame frame = RenderedFrame::Render();
    auto yellow = [](const Rgba& p) { return p.r > 240 && p.g > 240 && p.b < 20; };
    // The ball near the middle of each half; each eye, to its side of the head, sees it shifted
    // towards the nose.
    float centres[2];
    for (int side = 0; side < 2; ++side) {
        double sum = 0;
        int count = 0;
        for (int x = side * 640; x < side * 640 + 640; ++x)
            for (int y = 300; y < 420; ++y)
                if (yellow(frame.At(static_cast<float>(x), static_cast<float>(y)))) sum += x, ++count;
        ASSERT_GT(count, 100) << side;
        centres[side] = static_cast<float>(sum / count) - static_cast<float>(side * 640);
    }
    EXPECT_GT(centres[0], 322.0f);
    EXPECT_LT(centres[1], 318.0f);
    // The lens bends the eye's corners out of the picture.
    for (float x : {2.0f, 638.0f, 642.0f, 1278.0f})
        EXPECT_TRUE(Near(frame.At(x, 2), 0, 0, 0)) << x << ": " << frame.At(x, 2);
    EXPECT_TRUE(IsSky(frame.At(320, 600))) << frame.At(320, 600);
    // A viewer shows the eye views only.
    EXPECT_FALSE(red(frame.At(1050, 150))) << frame.At(1050, 150);
}

TEST_F(SceneRenderTest, WorldSpaceCanvasesAreDrawnInTheSceneBehindNearerShapes) {
    Build(R"({"name": "Sign", "transform": {"position": [-1.5, -1, 5]},
              "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},)" +
          Rect(R"("sizeDelta": [2, 1])") + R"(, {"type": "Image", "fields": {"color": "#00FFFF"}}]}, )" +
          Shape("Post", "Cylinder", R"("position": [-1.5, -1, 4], "scale": [0.3, 0.3, 0.3])",
                R"("color": "#FF0000", "unlit": true)") +
          // A menu: an empty root rectangle, its panel a unit nearer the eye in canvas units.
          R"(, {"name": "Menu", "transform": {"position": [1.5, -1, 5], "scale": [0.01, 0.01, 0.01]},
              "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}, )" +
          Rect(R"("sizeDelta": [0, 0])") +
          R"(], "children": [{"name": "Panel", "transform": {"position": [0, 0, -100]},
              "components": [)" +
          Rect(R"("sizeDelta": [100, 50])") + R"(, {"type": "Image", "fields": {"color": "#FF00FF"}}]}]})");
    const RenderedFrame frame = RenderedFrame::Render();
    const glm::vec2 sign = ScreenOf({-1.5f + 0.6f, -1, 5});
    EXPECT_TRUE(Near(frame.At(sign.x, sign.y), 0, 1, 1)) << frame.At(sign.x, sign.y);
    const glm::vec2 edge = ScreenOf({-1.5f + 1.1f, -1, 5});
    EXPECT_TRUE(IsSky(frame.At(edge.x, edge.y))) << "a unit wide each way: " << frame.At(edge.x, edge.y);
    const glm::vec2 post = ScreenOf({-1.5f, -1, 4});
    EXPECT_TRUE(Near(frame.At(post.x, post.y), 1, 0, 0)) << "the post in front: " << frame.At(post.x, post.y);
    const glm::vec2 panel = ScreenOf({1.5f + 0.4f, -1, 4}), beside = ScreenOf({1.5f + 0.6f, -1, 4});
    EXPECT_TRUE(Near(frame.At(panel.x, panel.y), 1, 0, 1))
        << "the panel where it stands: " << frame.At(panel.x, panel.y);
    EXPECT_TRUE(IsSky(frame.At(beside.x, beside.y))) << frame.At(beside.x, beside.y);
    EXPECT_EQ(FrameRenderer::lastStats().canvasesRepainted, 2);
    RenderedFrame::Render();
    EXPECT_EQ(FrameRenderer::lastStats().canvasesRepainted, 0) << "an unchanged canvas is not painted again";
}

// A canvas 4 x 2 world units at 5 ahead, cyan with a red right quarter, bent through 90°: radius
// 8/pi about an axis 5 - 8/pi ahead. A green box stands between the flat canvas and the eye,
// behind where the bent canvas's edge comes round.
TEST_F(SceneRenderTest, BentCanvasesAreDrawnOnTheirCylinder) {
    Build(R"({"name": "Menu", "transform": {"position": [0, 0, 5], "scale": [0.01, 0.01, 0.01]},
              "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},
              {"type": "CurvedCanvasSettings", "fields": {"angle": 90}}, )" +
          Rect(R"("sizeDelta": [400, 200])") + R"(, {"type": "Image", "fields": {"color": "#00FFFF"}}],
              "children": [{"name": "Quarter", "components": [)" +
          Rect(R"("sizeDelta": [100, 200], "anchoredPosition": [150, 0])") +
          R"(, {"type": "Image", "fields": {"color": "#FF0000"}}]}]}, )" +
          Shape("Box", "Box", R"("position": [1.75, 0, 4.7], "scale": [0.15, 0.15, 0.15])",
                R"("color": "#00FF00", "unlit": true)"));
    const float radius = 8.0f / std::numbers::pi_v<float>;
    // Canvas x (world units from its middle) to where the bent canvas draws it.
    auto drawn = [&](float x, float y) {
        const float a = x / radius;
        return ScreenOf({radius * std::sin(a), y, 5.0f - radius + radius * std::cos(a)});
    };
    auto red = [](const Rgba& p) { return Near(p, 1, 0, 0); };
    auto cyan = [](const Rgba& p) { return Near(p, 0, 1, 1); };
    auto green = [](const Rgba& p) { return Near(p, 0, 1, 0); };
    const glm::vec2 pastFlatEdge = ScreenOf({2.05f, 0, 5}), box = ScreenOf({1.75f, 0, 4.7f});

    const RenderedFrame bent = RenderedFrame::Render();
    // The picture follows the arc: lengths along it are the canvas's, across every column.
    for (float x : {-1.9f, -1.0f, 0.0f, 0.45f, 0.95f})
        EXPECT_TRUE(cyan(bent.At(drawn(x, 0).x, drawn(x, 0.9f).y)))
            << x << ": " << bent.At(drawn(x, 0).x, drawn(x, 0.9f).y);
    for (float x : {1.05f, 1.5f, 1.95f})
        EXPECT_TRUE(red(bent.At(drawn(x, 0).x, drawn(x, -0.9f).y)))
            << x << ": " << bent.At(drawn(x, 0).x, drawn(x, -0.9f).y);
    EXPECT_TRUE(IsSky(bent.At(drawn(2.1f, 0).x, drawn(2.1f, 0).y)))
        << bent.At(drawn(2.1f, 0).x, drawn(2.1f, 0).y);
    EXPECT_TRUE(red(bent.At(pastFlatEdge.x, pastFlatEdge.y)))
        << "the edge comes round: " << bent.At(pastFlatEdge.x, pastFlatEdge.y);
    EXPECT_TRUE(red(bent.At(box.x, box.y)))
        << "the edge comes in front of the box: " << bent.At(box.x, box.y);
    EXPECT_GE(FrameRenderer::lastStats().triangles, 72) << "a column every 2.5 degrees at most";

    // At angle 0 it is the flat canvas, pixel for pixel the one without the setting.
    Object("Menu").GetComponent<CurvedCanvasSettings>()->SetAngle(0.0f);
    const RenderedFrame flat = RenderedFrame::Render();
    EXPECT_TRUE(IsSky(flat.At(pastFlatEdge.x, pastFlatEdge.y))) << flat.At(pastFlatEdge.x, pastFlatEdge.y);
    EXPECT_TRUE(green(flat.At(box.x, box.y))) << "the box in front: " << flat.At(box.x, box.y);
    Object("Menu").GetComponent<CurvedCanvasSettings>()->SetEnabled(false);
    const RenderedFrame plain = RenderedFrame::Render();
    const int bytes = cairo_image_surface_get_stride(flat.surface()) * flat.height();
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(flat.surface()),
                          cairo_image_surface_get_data(plain.surface()), static_cast<std::size_t>(bytes)),
              0);
}

// The engine's ring is for views whose scenes bring no reticle of their own: a scene's reticle
// (a red dot on a canvas under a GazeReticle, behind a green wall) replaces it and is drawn over
// the wall; the ring comes back when the scene's reticle is switched off or hidden.
TEST_F(SceneRenderTest, AScenesReticleReplacesTheEnginesAndIsDrawnOverTheScene) {
    Build(Shape("Wall", "Box", R"("position": [0, 0, 2], "scale": [3, 3, 0.1])",
                R"("color": "#00FF00", "unlit": true)") +
          R"(, {"name": "Reticle", "components": [{"type": "GazeReticle", "fields": {"followGaze": false}}],
              "children": [{"name": "Canvas", "transform": {"position": [0, 0, 3], "scale": [0.01, 0.01, 0.01]}, "components": [
              {"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}, )" +
          Rect(R"("sizeDelta": [5, 5])") + R"(, {"type": "Image", "fields": {"color": "#FF0000",
              "raycastTarget": false}}]}]})");
    camera->sceneObject().AddComponent<GazePointer>();
    auto red = [](const Rgba& p) { return Near(p, 1, 0, 0); };
    auto green = [](const Rgba& p) { return Near(p, 0, 1, 0); };
    auto ring = [](const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    const glm::vec2 centre(Screen::width() * 0.5f, Screen::height() * 0.5f);
    const glm::vec2 onRing = centre + glm::vec2(0, 0.015f * Screen::height()); // the ring's band

    RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(red(frame.At(centre.x, centre.y))) << "over the wall: " << frame.At(centre.x, centre.y);
    EXPECT_TRUE(green(frame.At(onRing.x, onRing.y))) << "no ring: " << frame.At(onRing.x, onRing.y);

    auto* reticle = Object("Reticle").GetComponent<GazeReticle>();
    reticle->SetEnabled(false);
    frame = RenderedFrame::Render();
    EXPECT_TRUE(green(frame.At(centre.x, centre.y))) << "behind the wall: " << frame.At(centre.x, centre.y);
    EXPECT_TRUE(ring(frame.At(onRing.x, onRing.y))) << frame.At(onRing.x, onRing.y);

    reticle->SetEnabled(true);
    EXPECT_TRUE(green(RenderedFrame::Render().At(onRing.x, onRing.y)));
    Object("Reticle").SetActive(false);
    EXPECT_TRUE(ring(RenderedFrame::Render().At(onRing.x, onRing.y)));
    camera->sceneObject().GetComponent<GazePointer>()->SetEnabled(false);
    EXPECT_TRUE(green(RenderedFrame::Render().At(onRing.x, onRing.y))) << "no gaze, no ring";
}

TEST_F(FrameRendererTest, TheOverlayIsPaintedAgainOnlyWhenItChanges) {
    BuildInterface();
    RenderedFrame::Render();
    RenderedFrame::Render();
    EXPECT_FALSE(FrameRenderer::lastStats().overlayRepainted);
    // Parts apart on the screen, each painted again on its own: a bar, a square over another,
    // and text, whose box reaches past its rectangle.
    Object("Ui/Bar").GetComponent<engine::Image>()->fillAmount = 0.75f;
    Object("Top/OnTop").GetComponent<engine::Image>()->color = glm::vec4(0, 0, 1, 0.5f);
    Object("Ui/Label").GetComponent<TextLabel>()->text = "Other <b>words</b> that are a good deal longer";
    const RenderedFrame frame = RenderedFrame::Render();
    EXPECT_TRUE(FrameRenderer::lastStats().overlayRepainted);
    EXPECT_GT(FrameRenderer::lastStats().overlayPixelsPainted, 0);
    EXPECT_LT(FrameRenderer::lastStats().overlayPixelsPainted, 1280 * 720 / 2);
    EXPECT_TRUE(Near(frame.At(245, 125), 1, 0, 0)) << frame.At(245, 125);
    // Only the changed part was painted again: the same pixels as a whole new picture (another
    // size forces one).
    RenderedFrame::Render(2);
    EXPECT_EQ(FrameRenderer::lastStats().overlayPixelsPainted, 2560LL * 1440);
    const RenderedFrame whole = RenderedFrame::Render();
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(frame.surface())) * 720;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(frame.surface()),
                          cairo_image_surface_get_data(whole.surface()), bytes),
              0);
}

} // namespace
} // namespace engine::test
