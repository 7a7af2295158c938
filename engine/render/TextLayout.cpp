#include "engine/render/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double kShrinkStep = 0.9;
// The scale is checked before each step, so it ends no lower than 0.9 to the 13th, about 0.254.
constexpr double kMinScale = 0.25;
constexpr double kFitSlack = 0.5; // units: rounding in the metrics must not shrink a fitting text

// Length of the valid UTF-8 character at the start of text; 0 when there is none.
std::size_t CharLength(std::string_view text) {
    // The text must not be empty, since its first byte is read at once.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) return 1;
    // 0xc0 and 0xc1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    // The smallest code that needs each length, which rules out overlong forms: e0 80 80 decodes
    // to 0, below 0x800.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Also refuses surrogates (d800 to dfff) and the noncharacters: fdd0 to fdef, and the codes
    // ending in fffe or ffff.
    const bool valid = code >= least[length] && code < 0x110000 && (code & 0xfffff800) != 0xd800 &&
                       (code < 0xfdd0 || code > 0xfdef) && (code & 0xfffe) != 0xfffe;
    return valid ? length : 0;
}

template <class T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};

// One context for the thread, in the rectangle's units whatever the device transform: no hinting
// and unrounded positions, so a text is the same shape at any size and under any projection.
PangoContext* Context() {
    thread_local std::unique_ptr<PangoContext, GObjectUnref<PangoContext>> context = [] {
        PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
        std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
            cairo_font_options_create(), cairo_font_options_destroy);
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made, options.get());
        pango_context_set_round_glyph_positions(made, FALSE);
        return std::unique_ptr<PangoContext, GObjectUnref<PangoContext>>(made);
    }();
    return context.get();
}

guint16 Channel(float value) {
    const float unit = value > 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN reads as 0
    return static_cast<guint16>(std::lround(unit * 65535.0f));
}

void Insert(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end) {
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(list, attribute);
}

// The runs as one text, each run's style as attributes over its bytes.
struct StyledText {
    std::string text;
    struct Range {
        guint start, end;
        TextStyle style;
    };
    std::vector<Range> ranges;
};

StyledText Join(const std::vector<TextRun>& runs) {
    StyledText out;
    for (const TextRun& run : runs) {
        std::string text = ValidUtf8(run.text);
        std::replace(text.begin(), text.end(), '\t', ' '); // a tab is a space, as the labels mean it
        const auto start = static_cast<guint>(out.text.size());
        out.text += text;
        out.ranges.push_back({start, static_cast<guint>(out.text.size()), run.style});
    }
    return out;
}

PangoAttrList* Attributes(const StyledText& styled, double scale, const TextPaint& paint) {
    PangoAttrList* list = pango_attr_list_new();
    for (const StyledText::Range& range : styled.ranges) {
        const TextStyle& style = range.style;
        if (range.start == range.end) continue;
        if (style.bold) Insert(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD), range.start, range.end);
        if (style.italic) Insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC), range.start, range.end);
        const double size = std::max(1.0, style.size * scale) * PANGO_SCALE;
        Insert(list, pango_attr_size_new_absolute(static_cast<int>(std::lround(size))), range.start,
               range.end);
        const Color color = style.color.value_or(Color(glm::vec3(paint.color), 1.0f));
        Insert(list, pango_attr_foreground_new(Channel(color.r), Channel(color.g), Channel(color.b)),
               range.start, range.end);
        // Alpha 0 reads as "not set" to Pango, which would draw it opaque.
        const guint16 alpha = std::max<guint16>(1, Channel(paint.alpha * color.a));
        Insert(list, pango_attr_foreground_alpha_new(alpha), range.start, range.end);
    }
    return list;
}

TextBlock LayOutAt(const StyledText& styled, double width, double height, double scale,
                   const TextPaint& paint, const TextFace& face) {
    TextBlock block;
    block.layout.reset(pango_layout_new(Context()), GObjectUnref<PangoLayout>());
    PangoLayout* layout = block.layout.get();
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> font(
        pango_font_description_from_string(face.families ? face.families : kLabelFamilies),
        pango_font_description_free);
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_text(layout, styled.text.data(), static_cast<int>(styled.text.size()));
    PangoAttrList* attributes = Attributes(styled, scale, paint);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    const bool centred = face.align == TextAlign::Centre;
    pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);

    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    block.scale = scale;
    block.lines = pango_layout_get_line_count(layout);
    block.width = static_cast<double>(logical.width) / PANGO_SCALE;
    block.height = static_cast<double>(logical.height) / PANGO_SCALE;
    // Pango centres each line in the width; a line wider than that overflows it evenly.
    double overflow = 0.0;
    if (centred && block.width > width)
        overflow = (block.width - width) * 0.5 + static_cast<double>(logical.x) / PANGO_SCALE;
    block.left = -overflow;
    block.top = (height - block.height) * 0.5 - static_cast<double>(logical.y) / PANGO_SCALE;
    return block;
}

std::string FamilyOf(PangoFont* font) {
    if (!font) return {};
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> description(
        pango_font_describe(font), pango_font_description_free);
    const char* family = pango_font_description_get_family(description.get());
    return family ? family : "";
}

} // namespace

// Each byte that begins no valid character becomes one '?'. cairo puts the context into an error
// state on invalid UTF-8, and after that it draws nothing more.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = CharLength(text);
        if (length == 0) {
            out += '?';
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

TextBlock LayOutText(const std::vector<TextRun>& runs, double width, double height, const TextPaint& paint,
                     const TextFace& face) {
    const StyledText styled = Join(runs);
    if (styled.text.empty()) return {};
    double scale = 1.0;
    TextBlock block = LayOutAt(styled, width, height, scale, paint, face);
    while ((block.width > width + kFitSlack || block.height > height + kFitSlack) &&
           scale * kShrinkStep >= kMinScale) {
        scale *= kShrinkStep;
        block = LayOutAt(styled, width, height, scale, paint, face);
    }
    return block;
}

std::vector<LaidOutLine> LinesOf(const TextBlock& block) {
    std::vector<LaidOutLine> lines;
    if (!block.layout) return lines;
    PangoLayout* layout = block.layout.get();
    const char* text = pango_layout_get_text(layout);
    std::unique_ptr<PangoLayoutIter, decltype(&pango_layout_iter_free)> iter(pango_layout_get_iter(layout),
                                                                             pango_layout_iter_free);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        LaidOutLine out;
        out.text.assign(text + line->start_index, static_cast<std::size_t>(line->length));
        out.left = block.left + static_cast<double>(logical.x) / PANGO_SCALE;
        out.width = static_cast<double>(logical.width) / PANGO_SCALE;
        out.baseline =
            block.top + static_cast<double>(pango_layout_iter_get_baseline(iter.get())) / PANGO_SCALE;
        for (GSList* item = line->runs; item; item = item->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(item->data);
            LaidOutRun laid;
            laid.text.assign(text + run->item->offset, static_cast<std::size_t>(run->item->length));
            laid.family = FamilyOf(run->item->analysis.font);
            if (run->item->analysis.font) {
                std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> description(
                    pango_font_describe_with_absolute_size(run->item->analysis.font),
                    pango_font_description_free);
                laid.size =
                    static_cast<double>(pango_font_description_get_size(description.get())) / PANGO_SCALE;
            }
            for (int g = 0; g < run->glyphs->num_glyphs; ++g)
                if (run->glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) laid.missingGlyphs = true;
            out.runs.push_back(std::move(laid));
        }
        lines.push_back(std::move(out));
    } while (pango_layout_iter_next_line(iter.get()));
    return lines;
}

void DrawTextBlock(cairo_t* cr, const TextBlock& block) {
    if (!block.layout) return;
    cairo_save(cr);
    cairo_move_to(cr, block.left, block.top);
    pango_cairo_show_layout(cr, block.layout.get());
    cairo_restore(cr);
}

void DrawTextIn(cairo_t* cr, std::string_view text, const TextStyle& style, double x, double y, double width,
                double height, const TextPaint& paint, const TextFace& face) {
    const TextBlock block = LayOutText({{std::string(text), style}}, width, height, paint, face);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    DrawTextBlock(cr, block);
    cairo_restore(cr);
}

} // namespace engine
