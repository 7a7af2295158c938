#include "player/SplashPictures.h"

#include "engine/render/TextLayout.h"

#include <algorithm>
#include <numbers>

namespace player {
namespace {

constexpr int kLogoWidth = 960, kLogoHeight = 540;

// A picture placed with its bottom centre at (x, y), `height` pixels high.
void PlaceFigure(cairo_t* cr, const PictureImage& figure, double x, double y, double height) {
    if (!figure) return;
    const double w = cairo_image_surface_get_width(figure.get()),
                 h = cairo_image_surface_get_height(figure.get());
    if (!(w > 0) || !(h > 0)) return;
    const double scale = height / h;
    cairo_save(cr);
    cairo_translate(cr, x - w * scale / 2, y - height);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, figure.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Words centred across the picture on the baseline y, set smaller when too wide for it.
void CentredText(cairo_t* cr, const char* text, double y, double size, bool bold) {
    constexpr double margin = 30;
    const double middle = y - size * 0.35; // of a line of DejaVu Sans over its baseline
    engine::DrawTextIn(cr, text, engine::PlainStyle(static_cast<float>(size), bold), margin, middle - size,
                       kLogoWidth - 2 * margin, size * 2,
                       {engine::Color(static_cast<float>(kTitleInk.r), static_cast<float>(kTitleInk.g),
                                      static_cast<float>(kTitleInk.b), 1.0f)});
}

PictureImage SplashCanvas(cairo_t*& cr, double top, double bottom) {
    PictureImage image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLogoWidth, kLogoHeight),
                       cairo_surface_destroy);
    cr = cairo_create(image.get());
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kLogoHeight);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.36, 0.62, 0.92);
    cairo_pattern_add_color_stop_rgb(sky, 1, top, bottom, 0.98);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    return image;
}

PictureImage FinishSplash(PictureImage image, cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
    return image;
}

// The three on their hill under the sky, the top free for words.
PictureImage DrawSplashCast(cairo_t*& cr, const PictureImage& grom, const PictureImage& selka,
                            const PictureImage& bramble) {
    PictureImage image = SplashCanvas(cr, 0.78, 0.9);
    cairo_set_source_rgb(cr, 0.42, 0.74, 0.42);
    cairo_move_to(cr, 0, kLogoHeight);
    cairo_curve_to(cr, 200, 400, 760, 400, kLogoWidth, kLogoHeight);
    cairo_close_path(cr);
    cairo_fill(cr);
    PlaceFigure(cr, bramble, 250, 470, 200);
    PlaceFigure(cr, grom, 480, 480, 260);
    PlaceFigure(cr, selka, 710, 470, 240);
    return image;
}

} // namespace

PictureImage DrawSplashLogo(const PictureImage& grom, const PictureImage& selka,
                            const PictureImage& bramble) {
    cairo_t* cr = nullptr;
    PictureImage image = DrawSplashCast(cr, grom, selka, bramble);
    CentredText(cr, kAppTitle, 120, 96, true);
    CentredText(cr, kAppSubtitle, 172, 34, false);
    return FinishSplash(std::move(image), cr);
}

PictureImage DrawBackToTheBookSplash(const PictureImage& grom, const PictureImage& selka,
                                     const PictureImage& bramble) {
    cairo_t* cr = nullptr;
    PictureImage image = DrawSplashCast(cr, grom, selka, bramble);
    return FinishSplash(std::move(image), cr);
}

PictureImage DrawSplashWarning(const PictureImage& viewer) {
    cairo_t* cr = nullptr;
    PictureImage image = SplashCanvas(cr, 0.96, 0.92);
    PlaceFigure(cr, viewer, kLogoWidth / 2.0, 250, 120);
    CentredText(cr, "For grown-ups", 320, 40, true);
    CentredText(cr, "Play in a safe, open space, sitting down when you use the viewer.", 380, 26, false);
    CentredText(cr, "Take a break every few minutes, and stop if your child feels unwell.", 420, 26, false);
    CentredText(cr, "Tap to go on.", 480, 26, false);
    return FinishSplash(std::move(image), cr);
}

} // namespace player
