#include "engine/render/FrameRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/fx/Renderer.h"
#include "engine/platform/Screen.h"
#include "engine/render/RichText.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XrSystem.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

using Point = glm::dvec2; // device pixels, y downwards
// Where a world point lands on the device; nothing when it is not drawn (outside the clip range).
using ToDevice = std::function<std::optional<Point>(const glm::vec3&)>;

// Screen pixels (origin at the lower left) to device pixels.
struct ScreenMap {
    double sx = 1.0;
    double sy = 1.0;
    double screenHeight = 0.0;
    Point operator()(glm::vec2 screen) const { return {screen.x * sx, (screenHeight - screen.y) * sy}; }
};

// An eye's part of the screen, in screen pixels.
struct View {
    glm::vec2 origin{0.0f};
    glm::vec2 size{0.0f};
};

float Unit(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN reads as 0
}

void SetColor(cairo_t* cr, const Color& color, double alpha) {
    cairo_set_source_rgba(cr, Unit(color.r), Unit(color.g), Unit(color.b), alpha);
}

std::optional<Point> Project(const Camera& camera, const View& view, const ScreenMap& map,
                             const glm::vec3& world) {
    const glm::vec3 v = camera.WorldToViewportPoint(world);
    if (!(v.z >= camera.nearClipPlane && v.z <= camera.farClipPlane)) return std::nullopt;
    const Point at = map(view.origin + glm::vec2(v) * view.size);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
    return at;
}

// The device corners of world points; nothing when one of them is not drawn.
template <std::size_t N>
std::optional<std::array<Point, N>> ToDeviceAll(const std::array<glm::vec3, N>& world,
                                                const ToDevice& toDevice) {
    std::array<Point, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto p = toDevice(world[i]);
        if (!p) return std::nullopt;
        out[i] = *p;
    }
    return out;
}

void FillPolygon(cairo_t* cr, const std::array<Point, 4>& corners) {
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (std::size_t i = 1; i < corners.size(); ++i)
        cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The rectangle's own frame over its device corners (lower left, upper left, upper right, lower
// right): x to the right and y downwards from its top left, in rect units. False when it has no
// area on the device.
bool SetRectFrame(cairo_t* cr, const std::array<Point, 4>& c, double width, double height) {
    if (!(width > 0.0) || !(height > 0.0)) return false;
    const Point ex = (c[2] - c[1]) / width;
    const Point ey = (c[0] - c[1]) / height;
    const double det = ex.x * ey.y - ex.y * ey.x;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return false;
    cairo_matrix_t m;
    cairo_matrix_init(&m, ex.x, ex.y, ey.x, ey.y, c[1].x, c[1].y);
    cairo_set_matrix(cr, &m);
    return true;
}

void DrawText(cairo_t* cr, const TextLabel& label, const RectTransform& rect,
              const std::array<Point, 4>& corners, float alpha) {
    if (label.text.empty()) return;
    const UiRect r = rect.rect();
    cairo_save(cr);
    if (SetRectFrame(cr, corners, r.width, r.height)) {
        const TextBlock block =
            LayOutText(cr, ParseRichText(label.text, FrameRenderer::kFontSize), r.width, r.height);
        DrawTextBlock(cr, block, label.color, alpha);
    }
    cairo_restore(cr);
}

void DrawGraphic(cairo_t* cr, const Graphic& graphic, const RectTransform& rect, float groupAlpha,
                 const ToDevice& toDevice) {
    const float alpha = Unit(graphic.color.a) * Unit(graphic.rendererAlpha) * groupAlpha;
    if (!(alpha > 0.0f)) return;
    const std::array<glm::vec3, 4> world = rect.GetWorldCorners(); // LL, UL, UR, LR
    if (const auto* label = dynamic_cast<const TextLabel*>(&graphic)) {
        if (auto corners = ToDeviceAll(world, toDevice)) DrawText(cr, *label, rect, *corners, alpha);
        return;
    }
    float fill = 1.0f;
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) fill = Unit(image->fillAmount);
    if (!(fill > 0.0f)) return;
    // Cut in the world, so a projected element fills along its own edge.
    const std::array<glm::vec3, 4> filled = {world[0], world[1], world[1] + (world[2] - world[1]) * fill,
                                             world[0] + (world[3] - world[0]) * fill};
    if (auto corners = ToDeviceAll(filled, toDevice)) {
        SetColor(cr, graphic.color, alpha);
        FillPolygon(cr, *corners);
    }
}

void DrawCanvases(cairo_t* cr, PointerEventSystem& ui, CanvasRenderMode mode, const ToDevice& toDevice) {
    ui.ForEachDrawn(mode, [&](SceneObject& object, const UiState& state) {
        if (!state.underCanvas || !(state.alpha > 0.0f)) return;
        const auto* rect = object.GetComponent<RectTransform>();
        if (!rect) return;
        for (const auto& component : object.components()) {
            const auto* graphic = dynamic_cast<const Graphic*>(component.get());
            if (graphic && graphic->enabled() && !graphic->destroyRequested())
                DrawGraphic(cr, *graphic, *rect, state.alpha, toDevice);
        }
    });
}

struct Mark {
    double depth = 0.0;
    Point at;
    Color color;
    const std::string* name = nullptr;
};

void CollectMarks(const SceneObject& object,
                  const std::function<void(const SceneObject&, const Renderer&)>& add) {
    if (!object.activeInHierarchy()) return;
    for (const auto& component : object.components()) {
        const auto* renderer = dynamic_cast<const Renderer*>(component.get());
        if (renderer && renderer->enabled() && !renderer->destroyRequested()) {
            add(object, *renderer);
            break;
        }
    }
    for (const auto& child : object.children())
        CollectMarks(*child, add);
}

// Light text on a dark background, dark text on a light one.
Color LabelColor(const Color& background) {
    const float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    return luminance > 0.5f ? Color(0.1f, 0.1f, 0.12f, 1.0f) : Color(0.92f, 0.92f, 0.92f, 1.0f);
}

void DrawMarks(cairo_t* cr, const World& world, const Camera& camera, const View& view,
               const ScreenMap& map) {
    std::vector<Mark> marks;
    auto add = [&](const SceneObject& object, const Renderer& renderer) {
        const glm::vec3 v = camera.WorldToViewportPoint(object.transform().position());
        if (!(v.z >= camera.nearClipPlane && v.z <= camera.farClipPlane)) return;
        // Far off the view: nothing of the mark would show.
        if (!(v.x > -0.5f && v.x < 1.5f && v.y > -0.5f && v.y < 1.5f)) return;
        marks.push_back({v.z, map(view.origin + glm::vec2(v) * view.size), renderer.sharedMaterial().color,
                         &object.name()});
    };
    world.ForEachScene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            CollectMarks(*root, add);
    });
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.depth > b.depth; });

    const double radius = FrameRenderer::kMarkRadius * map.sy;
    const Color label = LabelColor(camera.backgroundColor);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, FrameRenderer::kMarkLabelSize * map.sy);
    cairo_set_line_width(cr, map.sy);
    for (const Mark& mark : marks) {
        const double alpha = Unit(mark.color.a);
        cairo_new_path(cr);
        cairo_arc(cr, mark.at.x, mark.at.y, radius, 0.0, 2.0 * std::numbers::pi);
        SetColor(cr, mark.color, alpha);
        cairo_fill_preserve(cr);
        SetColor(cr, label, alpha);
        cairo_stroke(cr);
        cairo_move_to(cr, mark.at.x + radius + 4.0 * map.sx,
                      mark.at.y + 0.35 * FrameRenderer::kMarkLabelSize * map.sy);
        cairo_show_text(cr, ValidUtf8(*mark.name).c_str());
    }
}

std::vector<View> Views(const World& world) {
    const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    const auto* xr = world.FindSystem<XrSystem>();
    if (xr && xr->stereo())
        return {{{0.0f, 0.0f}, {screen.x * 0.5f, screen.y}},
                {{screen.x * 0.5f, 0.0f}, {screen.x * 0.5f, screen.y}}};
    return {{{0.0f, 0.0f}, screen}};
}

void PaintWorld(cairo_t* cr, World& world, int width, int height) {
    const ScreenMap map{static_cast<double>(width) / Screen::width(),
                        static_cast<double>(height) / Screen::height(),
                        static_cast<double>(Screen::height())};
    // Metrics that scale with the size, so a frame at twice the size is the same picture.
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options.get());

    const Camera* camera = Camera::main();
    if (camera) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        SetColor(cr, camera->backgroundColor, 1.0);
        cairo_paint(cr);
        cairo_restore(cr);
    } else {
        ScreenCapture::PaintDefault(cr, width, height);
    }

    PointerEventSystem* ui = world.FindSystem<PointerEventSystem>();
    if (camera) {
        for (const View& view : Views(world)) {
            cairo_save(cr);
            const Point lo = map(view.origin + glm::vec2(0.0f, view.size.y));
            const Point hi = map(view.origin + glm::vec2(view.size.x, 0.0f));
            cairo_rectangle(cr, lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
            cairo_clip(cr);
            DrawMarks(cr, world, *camera, view, map);
            if (ui)
                DrawCanvases(cr, *ui, CanvasRenderMode::WorldSpace,
                             [&](const glm::vec3& p) { return Project(*camera, view, map, p); });
            cairo_restore(cr);
        }
    }
    if (ui)
        DrawCanvases(cr, *ui, CanvasRenderMode::ScreenSpaceOverlay,
                     [&](const glm::vec3& p) -> std::optional<Point> {
                         if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
                         return map(glm::vec2(p));
                     });
}

// Screenshots and the player's frames show the world from start-up on.
const struct PainterInstaller {
    PainterInstaller() { ScreenCapture::SetBasePainter(&FrameRenderer::Paint); }
} kPainterInstaller;

} // namespace

void FrameRenderer::Paint(cairo_t* cr, int width, int height) {
    if (!World::HasCurrent() || width < 1 || height < 1) {
        ScreenCapture::PaintDefault(cr, width, height);
        return;
    }
    PaintWorld(cr, World::Current(), width, height);
}

} // namespace engine
