#include "engine/render/Textures.h"

#include <cairo.h>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

constexpr int kPatternSize = 128;
constexpr std::array<std::string_view, 10> kPatterns = {
    "Checker", "Stripes", "Dots", "Noise", "Wood", "Sand", "Water", "Grass", "Stars", "VolleyballBands"};

// A volleyball's three bands painted on a sphere's latitude-longitude map (as the sphere mesh
// maps it: u round from +x towards +z, v from the bottom pole): the equator in blue, the great
// circle through +-x in yellow and the one through +-z in blue, each the same width all round.
void VolleyballBandsAt(float u, float v, float& r, float& g, float& b) {
    constexpr float kHalfWidth = 0.07f; // radians of the ball's great circles
    constexpr float kPi = std::numbers::pi_v<float>;
    const float latitude = kPi * (v - 0.5f), around = 2.0f * kPi * u;
    const glm::vec3 point(std::cos(latitude) * std::cos(around), std::sin(latitude),
                          std::cos(latitude) * std::sin(around));
    // The angle from the great circle square to `normal`; a band's edge blends over about a texel.
    const auto cover = [&](float across) {
        return std::clamp((kHalfWidth - std::asin(std::min(1.0f, std::abs(across)))) / 0.02f + 0.5f, 0.0f,
                          1.0f);
    };
    const auto paint = [&](float amount, float br, float bg, float bb) {
        r += (br - r) * amount, g += (bg - g) * amount, b += (bb - b) * amount;
    };
    r = 1.0f, g = 0.945f, b = 0.8f;
    paint(cover(point.z), 0.96f, 0.77f, 0.0f);
    paint(std::max(cover(point.x), cover(point.y)), 0.18f, 0.525f, 0.87f);
}

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Gives 0 to 1, both ends included, in steps of 1/65535, from the low 16 bits of the hash.
float Random01(int x, int y, std::uint32_t seed) {
    return static_cast<float>(Hash(static_cast<std::uint32_t>(x) * 73856093u ^
                                   static_cast<std::uint32_t>(y) * 19349663u ^ seed) &
                              0xffffu) /
           65535.0f;
}

// Smooth value noise that tiles over the texture.
float ValueNoise(float x, float y, int period, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Wraps grid indices into 0..period-1, negative ones too: with period 4, index 4 gives 0, and
    // -1 gives -1 % 4 = -1, then 3. The last cell's neighbour is thus the first cell, which is
    // what makes the noise tile.
    auto at = [&](int i, int j) {
        return Random01(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // Eases the blend so that its slope is zero at the grid points: 0.25 becomes 0.156, while 0.5
    // stays. A plain linear blend would show creases along the grid.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Four layers with 4, 8, 16 and 32 cells per unit, halving in strength. The period doubles
// together with the coordinate scale, so u = 1 meets the grid point of u = 0; changing one alone
// would open a seam.
float Fractal(float u, float v, std::uint32_t seed) {
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f)
        sum += amplitude * ValueNoise(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                      seed + octave);
    // 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so the division restores the range 0 to 1.
    return sum / 0.9375f;
}

// Expects an ARGB32 image surface, whose pixels are premultiplied words in native byte order. The
// result is a copy; the surface stays the caller's to destroy.
TextureImage FromCairo(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    TextureImage image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p;
            std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&p));
            const std::uint8_t a = p >> 24;
            // Undoes the premultiplication: colour 64 at alpha 128 gives 64 * 255 / 128 = 127.
            // Alpha 0 is answered with 0, as it would otherwise divide by zero.
            auto un = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, c * 255 / a) : 0);
            };
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            out[0] = un((p >> 16) & 0xff);
            out[1] = un((p >> 8) & 0xff);
            out[2] = un(p & 0xff);
            out[3] = a;
        }
    return image;
}

void Rgb(cairo_t* cr, std::uint32_t hex) {
    cairo_set_source_rgb(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0);
}

} // namespace

bool IsPatternName(std::string_view name) {
    return std::find(kPatterns.begin(), kPatterns.end(), name) != kPatterns.end();
}

TextureImage GeneratePattern(std::string_view name) {
    TextureImage image;
    if (!IsPatternName(name)) return image;
    // The ball's bands are thin lines round a whole sphere: they get a finer map.
    const int n = name == "VolleyballBands" ? 2 * kPatternSize : kPatternSize;
    image.width = image.height = n;
    image.rgba.resize(static_cast<std::size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            float r = 1, g = 1, b = 1;
            if (name == "Checker") {
                const bool dark = ((x / 16) + (y / 16)) % 2;
                r = g = b = dark ? 0.55f : 1.0f;
            } else if (name == "Stripes") {
                const bool dark = (y / 16) % 2;
                r = g = b = dark ? 0.6f : 1.0f;
            } else if (name == "Dots") {
                const float dx = std::fmod(u * 8.0f, 1.0f) - 0.5f, dy = std::fmod(v * 8.0f, 1.0f) - 0.5f;
                r = g = b = dx * dx + dy * dy < 0.09f ? 0.5f : 1.0f;
            } else if (name == "Noise") {
                r = g = b = 0.6f + 0.4f * Fractal(u, v, 1);
            } else if (name == "Wood") {
                const float ring = std::fmod((u + 0.08f * Fractal(u, v, 2)) * 10.0f, 1.0f);
                const float t = 0.75f + 0.25f * std::sin(ring * 2.0f * std::numbers::pi_v<float>);
                r = 0.80f * t + 0.2f, g = 0.62f * t + 0.15f, b = 0.42f * t + 0.1f;
            } else if (name == "Sand") {
                const float t = 0.85f + 0.15f * Fractal(u, v, 3) + 0.08f * (Random01(x, y, 4) - 0.5f);
                r = t, g = 0.92f * t, b = 0.75f * t;
            } else if (name == "Water") {
                const float w = Fractal(u, v, 5);
                const float crest = std::sin((v * 6.0f + w * 2.0f) * 2.0f * std::numbers::pi_v<float>);
                r = 0.55f + 0.2f * w, g = 0.75f + 0.2f * w, b = 0.9f + 0.1f * w;
                if (crest > 0.92f) r = g = b = 1.0f;
            } else if (name == "Grass") {
                const float t =
                    0.7f + 0.3f * Fractal(u * 2.0f, v, 6) + 0.15f * (Random01(x, y / 3, 7) - 0.5f);
                r = 0.55f * t, g = t, b = 0.45f * t;
            } else if (name == "Stars") {
                r = g = b = 0.15f;
                if (Random01(x, y, 8) > 0.985f) r = g = b = 1.0f;
            } else if (name == "VolleyballBands") {
                VolleyballBandsAt(u, v, r, g, b);
            }
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
            out[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[3] = 255;
        }
    return image;
}

namespace {

std::function<std::string(std::string_view)>& PageTitleSource() {
    static std::function<std::string(std::string_view)> titles;
    return titles;
}

} // namespace

void SetPageTitles(std::function<std::string(std::string_view targetName)> titles) {
    PageTitleSource() = std::move(titles);
}

std::string PageTitle(const std::string& targetName) {
    if (const auto& titles = PageTitleSource())
        if (std::string title = titles(targetName); !title.empty()) return title;
    std::string title = targetName;
    if (title.rfind("ZV4_", 0) == 0) title = title.substr(4);
    return title;
}

// The page's printed detail: clouds and birds in the sky, trees, flowers and cottages on the
// hills, each page its own mix. Besides the story's look it gives the tracker corners all over
// the page, different on every page.
void DrawPageDetail(cairo_t* cr, std::uint32_t seed, double left, double top, double right, double bottom) {
    static constexpr std::array<std::uint32_t, 8> kInks = {0xC8463A, 0x2F5DA8, 0xF2A93B, 0x7B3FA0,
                                                           0x1E7F6E, 0xE86FA5, 0x3B2F5C, 0xFFFFFF};
    const double width = right - left, height = bottom - top;
    auto random = [&](int i) {
        return (Hash(seed * 31u + static_cast<std::uint32_t>(i)) & 0xffffu) / 65535.0;
    };
    for (int i = 0; i < 40; ++i) {
        const double u = random(4 * i), size = 14 + 22 * random(4 * i + 2);
        // Things in the sky keep to its upper part, things on the ground below the hill tops.
        const double r = random(4 * i + 1), v = r < 0.45 ? r * 0.9 : 0.6 + (r - 0.45) * 0.72;
        const int kind = static_cast<int>(Hash(seed + static_cast<std::uint32_t>(i) * 977u) % 4u);
        const std::uint32_t ink = kInks[Hash(seed ^ static_cast<std::uint32_t>(i) * 7919u) % kInks.size()];
        const double x = left + size + u * (width - 2 * size);
        const bool sky = v < 0.45;
        const double y = top + size + v * (height - 2 * size);
        if (sky) {
            if (kind < 2) { // a cloud
                Rgb(cr, 0xFFFFFF);
                for (int k = 0; k < 3; ++k)
                    cairo_arc(cr, x + (k - 1) * size * 0.6, y - (k == 1) * size * 0.3, size * 0.45, 0,
                              2 * std::numbers::pi);
                cairo_fill(cr);
                Rgb(cr, 0x5A6B8C);
                cairo_set_line_width(cr, 1.5);
                cairo_arc(cr, x, y - size * 0.3, size * 0.45, std::numbers::pi, 2 * std::numbers::pi);
                cairo_stroke(cr);
            } else if (kind == 2) { // a bird
                Rgb(cr, 0x3B2F5C);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, x - size * 0.5, y);
                cairo_curve_to(cr, x - size * 0.3, y - size * 0.35, x - size * 0.1, y - size * 0.2, x, y);
                cairo_curve_to(cr, x + size * 0.1, y - size * 0.2, x + size * 0.3, y - size * 0.35,
                               x + size * 0.5, y);
                cairo_stroke(cr);
            } else { // a kite on its string
                Rgb(cr, ink == 0xFFFFFF ? 0xC8463A : ink);
                cairo_move_to(cr, x, y - size * 0.6);
                cairo_line_to(cr, x + size * 0.4, y);
                cairo_line_to(cr, x, y + size * 0.6);
                cairo_line_to(cr, x - size * 0.4, y);
                cairo_close_path(cr);
                cairo_fill(cr);
                Rgb(cr, 0x3B2F5C);
                cairo_set_line_width(cr, 1);
                cairo_move_to(cr, x, y + size * 0.6);
                cairo_curve_to(cr, x - size * 0.5, y + size, x + size * 0.5, y + size * 1.3, x,
                               y + size * 1.8);
                cairo_stroke(cr);
            }
            continue;
        }
        switch (kind) {
        case 0: // a tree
            Rgb(cr, 0x7A4A2A);
            cairo_rectangle(cr, x - size * 0.1, y, size * 0.2, size * 0.6);
            cairo_fill(cr);
            Rgb(cr, 0x2E6B34);
            cairo_arc(cr, x, y - size * 0.15, size * 0.45, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            Rgb(cr, ink);
            for (int k = 0; k < 3; ++k)
                cairo_arc(cr, x + (k - 1) * size * 0.2, y - size * (0.25 + 0.1 * (k % 2)), size * 0.07, 0,
                          2 * std::numbers::pi);
            cairo_fill(cr);
            break;
        case 1: // a flower
            Rgb(cr, ink);
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * std::numbers::pi / 5;
                cairo_arc(cr, x + std::cos(a) * size * 0.3, y + std::sin(a) * size * 0.3, size * 0.2, 0,
                          2 * std::numbers::pi);
                cairo_fill(cr);
            }
            Rgb(cr, 0xFFE066);
            cairo_arc(cr, x, y, size * 0.15, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            break;
        case 2: // a cottage
            Rgb(cr, 0xF3E3C3);
            cairo_rectangle(cr, x - size * 0.4, y - size * 0.2, size * 0.8, size * 0.6);
            cairo_fill(cr);
            Rgb(cr, ink == 0xFFFFFF ? 0xC8463A : ink);
            cairo_move_to(cr, x - size * 0.5, y - size * 0.2);
            cairo_line_to(cr, x, y - size * 0.65);
            cairo_line_to(cr, x + size * 0.5, y - size * 0.2);
            cairo_close_path(cr);
            cairo_fill(cr);
            Rgb(cr, 0x3B2F5C);
            cairo_rectangle(cr, x - size * 0.25, y - size * 0.05, size * 0.15, size * 0.15);
            cairo_rectangle(cr, x + size * 0.05, y, size * 0.15, size * 0.4);
            cairo_fill(cr);
            break;
        default: // a stone with a stripe
            Rgb(cr, 0x8A8A8A);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, 1.0, 0.6);
            cairo_arc(cr, 0, 0, size * 0.4, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            cairo_fill(cr);
            Rgb(cr, ink);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, x - size * 0.3, y);
            cairo_line_to(cr, x + size * 0.3, y - size * 0.05);
            cairo_stroke(cr);
        }
    }
}

// The band under the picture: a row of small stars and dots, different on every page.
void DrawPageBand(cairo_t* cr, std::uint32_t seed, double left, double right, double y) {
    for (int i = 0; left + 14 + i * 22 < right - 110; ++i) {
        const double x = left + 14 + i * 22;
        const bool star = (Hash(seed + static_cast<std::uint32_t>(i) * 131u) & 3u) != 0;
        Rgb(cr, star ? 0xF2A93B : 0x2F5DA8);
        if (star) {
            for (int k = 0; k < 10; ++k) {
                const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5, r = k % 2 ? 3.5 : 8.0;
                if (k == 0)
                    cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
                else
                    cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            cairo_close_path(cr);
        } else {
            cairo_arc(cr, x, y, 4, 0, 2 * std::numbers::pi);
        }
        cairo_fill(cr);
    }
}

void DrawPage(cairo_t* cr, const std::string& targetName) {
    const int w = kPageWidth, h = kPageHeight;
    std::uint32_t seed = 2166136261u;
    for (unsigned char c : targetName)
        seed = (seed ^ c) * 16777619u;
    seed = Hash(seed);
    static constexpr std::array<std::uint32_t, 6> kSkies = {0x8FD3F4, 0xF7C6A3, 0xB9E4C9,
                                                            0xC9B8F0, 0xF5E49A, 0x9ED0E6};
    Rgb(cr, 0xFBF6EA); // paper
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // The picture: sky, hills, a sun and the portal mark that the tracker knows.
    cairo_rectangle(cr, 24, 24, w - 48, h - 130);
    Rgb(cr, kSkies[seed % kSkies.size()]);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    Rgb(cr, 0xFFE066);
    cairo_arc(cr, 90 + seed % 240, 110, 38, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        static constexpr std::array<std::uint32_t, 3> kHills = {0x6DBE6A, 0x4E9F58, 0x3A7F46};
        Rgb(cr, kHills[i]);
        const double top = 300 + i * 70 + (Hash(seed + i) % 40);
        cairo_move_to(cr, 24, h - 106);
        cairo_curve_to(cr, 120, top - 60, 260, top + 40, w - 24, top - 20);
        cairo_line_to(cr, w - 24, h - 106);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    DrawPageDetail(cr, seed, 24, 24, w - 24, h - 106);
    cairo_restore(cr);
    cairo_set_line_width(cr, 6);
    Rgb(cr, 0x3B2F5C);
    cairo_rectangle(cr, 24, 24, w - 48, h - 130);
    cairo_stroke(cr);
    // The portal mark in the corner.
    cairo_arc(cr, w - 62, h - 60, 26, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_arc(cr, w - 62, h - 60, 10, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    DrawPageBand(cr, seed, 24, w - 24, h - 20);
    const std::string title = PageTitle(targetName);
    Rgb(cr, 0x3B2F5C);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Left of the portal mark: a long title is set smaller.
    cairo_set_font_size(cr, 30);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, title.c_str(), &extents);
    const double room = w - 32 - 104;
    if (extents.x_advance > room) cairo_set_font_size(cr, std::max(14.0, 30 * room / extents.x_advance));
    cairo_move_to(cr, 32, h - 50);
    cairo_show_text(cr, title.c_str());
}

TextureImage GeneratePage(const std::string& targetName) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    DrawPage(cr, targetName);
    cairo_destroy(cr);
    TextureImage image = FromCairo(surface);
    cairo_surface_destroy(surface);
    return image;
}

// The noise sees a quarter of v, which stretches it along the height, so the seven bands of grain
// run down the picture with slow bends.
TextureImage GenerateCameraFeed() {
    const int n = 256;
    TextureImage image;
    image.width = image.height = n;
    image.rgba.resize(static_cast<std::size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            // A wooden table top, out of focus, lighter towards the window at the top.
            const float grain =
                0.5f + 0.5f * std::sin((u * 7.0f + 0.6f * Fractal(u, v * 0.25f, 9)) * 6.2832f);
            const float light = 0.75f + 0.25f * (1.0f - v);
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
            out[0] = static_cast<std::uint8_t>(std::min(255.0f, (120 + 40 * grain) * light));
            out[1] = static_cast<std::uint8_t>(std::min(255.0f, (88 + 28 * grain) * light));
            out[2] = static_cast<std::uint8_t>(std::min(255.0f, (62 + 18 * grain) * light));
            out[3] = 255;
        }
    return image;
}

} // namespace engine::render
