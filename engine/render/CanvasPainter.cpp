#include "engine/render/CanvasPainter.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RichText.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::render {
namespace {

float Unit(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN reads as 0
}

// The colour's own alpha is ignored here; the caller passes the finished product of all alphas.
void SetColor(cairo_t* cr, const Color& color, double alpha) {
    cairo_set_source_rgba(cr, Unit(color.r), Unit(color.g), Unit(color.b), alpha);
}

template <std::size_t N>
std::optional<std::array<DevicePoint, N>> ToDeviceAll(const std::array<glm::vec3, N>& world,
                                                      const ToDevice& toDevice) {
    std::array<DevicePoint, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto p = toDevice(world[i]);
        // All or nothing: a single corner that does not land on the device drops the whole
        // graphic, as no clipping is done.
        if (!p) return std::nullopt;
        out[i] = *p;
    }
    return out;
}

void FillPolygon(cairo_t* cr, const std::array<DevicePoint, 4>& corners) {
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (std::size_t i = 1; i < corners.size(); ++i)
        cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    // Filling also clears the path, so the next polygon starts fresh.
    cairo_fill(cr);
}

// The rectangle's own frame over its device corners (lower left, upper left, upper right, lower
// right): x to the right and y downwards from its top left, in rect units. False when it has no
// area on the device.
bool SetRectFrame(cairo_t* cr, const std::array<DevicePoint, 4>& c, double width, double height) {
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(width > 0.0) || !(height > 0.0)) return false;
    // ex and ey are the device steps for one rect unit right and down. With width 100, upper left
    // (10,20) and upper right (210,20), ex is (2,0). The lower right corner is not used, so text
    // under perspective is drawn in a parallelogram.
    const DevicePoint ex = (c[2] - c[1]) / width;
    const DevicePoint ey = (c[0] - c[1]) / height;
    const double det = ex.x * ey.y - ex.y * ey.x;
    // The determinant is the device area of one square unit. A rectangle seen edge-on brings it to
    // 0, and cairo would put the context into a lasting error state for a matrix it cannot invert,
    // stopping all later drawing.
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return false;
    cairo_matrix_t m;
    cairo_matrix_init(&m, ex.x, ex.y, ey.x, ey.y, c[1].x, c[1].y);
    cairo_set_matrix(cr, &m);
    return true;
}

// A repaint draws every label again, most of them as they were: each is laid out again only when
// its text, rectangle or paint change. Layouts do not depend on the device transform, so a label
// that only moves keeps its own.
class LabelLayouts {
public:
    const TextBlock& Get(const std::string& text, double width, double height, const TextPaint& paint) {
        std::string key = text;
        auto add = [&](const auto& value) {
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        };
        add(width);
        add(height);
        add(paint.color);
        add(paint.alpha);
        auto it = blocks_.find(key);
        if (it != blocks_.end()) return it->second;
        if (blocks_.size() >= kMaxBlocks) blocks_.clear(); // bounded: a fade lays a label out each frame
        TextBlock block = LayOutText(ParseRichText(text, kFontSize), width, height, paint);
        return blocks_.emplace(std::move(key), std::move(block)).first->second;
    }

private:
    static constexpr std::size_t kMaxBlocks = 256;
    std::unordered_map<std::string, TextBlock> blocks_;
};

void DrawText(cairo_t* cr, const TextLabel& label, const RectTransform& rect,
              const std::array<DevicePoint, 4>& corners, float alpha) {
    if (label.text.empty()) return;
    thread_local LabelLayouts layouts;
    const UiRect r = rect.rect();
    cairo_save(cr);
    if (SetRectFrame(cr, corners, r.width, r.height))
        DrawTextBlock(cr, layouts.Get(label.text, r.width, r.height, {label.color, alpha}));
    cairo_restore(cr);
}

void DrawGraphic(cairo_t* cr, const Graphic& graphic, const RectTransform& rect, float groupAlpha,
                 const ToDevice& toDevice) {
    // The three factors multiply: colour 0.5, renderer 1 and groups 0.5 give 0.25. A NaN in the
    // first two counts as 0 and draws nothing.
    const float alpha = Unit(graphic.color.a) * Unit(graphic.rendererAlpha) * groupAlpha;
    if (!(alpha > 0.0f)) return;
    const std::array<glm::vec3, 4> world = rect.GetWorldCorners(); // LL, UL, UR, LR
    // Labels return before the rectangle code, so text gets no filled background.
    if (const auto* label = dynamic_cast<const TextLabel*>(&graphic)) {
        if (auto corners = ToDeviceAll(world, toDevice)) DrawText(cr, *label, rect, *corners, alpha);
        return;
    }
    // Graphics that are not an Image keep 1 and fill their whole rectangle. For an Image 200 units
    // wide, a fillAmount of 0.25 moves the two right corners to 50 units from the left edge.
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

struct Hasher {
    std::uint64_t value;
    // Each byte is mixed into the running value before the multiplication, so the order of bytes
    // matters as well as their content.
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Add(std::string_view text) {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" must not feed the
        // same bytes as "a" then "bc".
        Add(text.size());
        Bytes(text.data(), text.size());
    }
};

} // namespace

std::vector<DrawnElement> CollectElements(PointerEventSystem& ui, CanvasRenderMode mode) {
    std::vector<DrawnElement> out;
    ui.ForEachDrawn(mode, [&](SceneObject& object, const UiState& state) {
        if (!state.underCanvas || !(state.alpha > 0.0f)) return;
        if (!object.GetComponent<RectTransform>()) return;
        out.push_back({&object, state.alpha});
    });
    return out;
}

std::uint64_t Digest(const std::vector<DrawnElement>& elements, std::uint64_t seed) {
    // Each result seeds the next element, so reordering elements changes the digest. An empty list
    // returns the seed unchanged.
    for (const DrawnElement& e : elements)
        seed = Digest(e, e.object->GetComponent<RectTransform>()->GetWorldCorners(), seed);
    return seed;
}

std::uint64_t Digest(const DrawnElement& e, const std::array<glm::vec3, 4>& corners, std::uint64_t seed) {
    Hasher h{seed ^ 14695981039346656037ull};
    {
        // The object's address takes part, so an identical-looking element on another object gives
        // a different digest.
        h.Add(e.object);
        h.Add(e.alpha);
        for (const glm::vec3& corner : corners)
            h.Add(corner);
        for (const auto& component : e.object->components()) {
            const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
            if (!graphic) continue;
            // This is the same condition PaintElements tests before drawing. A new property that
            // affects drawing has to be added to this loop, or a caller comparing digests would
            // miss its change.
            h.Add(graphic->enabled() && !graphic->destroyRequested());
            h.Add(graphic->color);
            h.Add(graphic->rendererAlpha);
            if (const Image* image = detail::ComponentAs<Image>(component.get())) h.Add(image->fillAmount);
            // The string_view is essential: a std::string passed directly would pick the template
            // overload and hash the string object's bytes instead of its characters.
            if (const TextLabel* label = detail::ComponentAs<TextLabel>(component.get()))
                h.Add(std::string_view(label->text));
        }
    }
    return h.value;
}

void SetFontOptions(cairo_t* cr) {
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    // Hinting would snap glyph shapes and advances to whole pixels, making line widths depend on
    // the scale.
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    // Cairo copies the options, so the local object may be freed on return.
    cairo_set_font_options(cr, options.get());
}

bool PaintsSomething(const DrawnElement& e) {
    for (const auto& component : e.object->components()) {
        const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
        if (graphic && graphic->enabled() && !graphic->destroyRequested() &&
            Unit(graphic->color.a) * Unit(graphic->rendererAlpha) * e.alpha > 0.0f)
            return true;
    }
    return false;
}

void PaintElements(cairo_t* cr, const std::vector<DrawnElement>& elements, const ToDevice& toDevice) {
    for (const DrawnElement& e : elements) {
        const auto* rect = e.object->GetComponent<RectTransform>();
        // Component order is paint order, with later graphics covering earlier ones. Corners are
        // already device pixels, so the context should arrive without a scaling matrix of its own.
        for (const auto& component : e.object->components()) {
            const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
            if (graphic && graphic->enabled() && !graphic->destroyRequested())
                DrawGraphic(cr, *graphic, *rect, e.alpha, toDevice);
        }
    }
}

} // namespace engine::render
