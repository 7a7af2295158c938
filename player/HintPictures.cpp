#include "player/HintPictures.h"

#include "app/ui/CharacterPictures.h"

#include <cmath>
#include <numbers>

namespace player {
namespace {

constexpr double kSkin[3] = {0.97, 0.85, 0.69};
constexpr double kOutline[3] = {0.45, 0.27, 0.16};
constexpr double kSleeve[3] = {0.25, 0.45, 0.85};

PictureImage HintCanvas(int w, int h, cairo_t*& cr) {
    PictureImage image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    cr = cairo_create(image.get());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    return image;
}

PictureImage FinishHint(PictureImage image, cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
    return image;
}

void RoundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void SkinFill(cairo_t* cr, double lineWidth) {
    cairo_set_source_rgb(cr, kSkin[0], kSkin[1], kSkin[2]);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

// A fist seen from the back: three folded fingers, the thumb across, a sleeve below. The
// pointing finger stands on its top left, where the picture leaves it room.
PictureImage DrawHand() {
    cairo_t* cr = nullptr;
    PictureImage image = HintCanvas(110, 120, cr);
    cairo_set_source_rgb(cr, kSleeve[0], kSleeve[1], kSleeve[2]);
    RoundedBox(cr, 22, 92, 70, 28, 6);
    cairo_fill(cr);
    RoundedBox(cr, 12, 20, 86, 80, 26); // the fist
    SkinFill(cr, 4);
    for (int i = 0; i < 3; ++i) { // knuckles of the folded fingers
        cairo_arc(cr, 44 + i * 18, 28, 9, std::numbers::pi, 2 * std::numbers::pi);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, 14, 62); // the thumb
    cairo_curve_to(cr, 30, 54, 52, 58, 62, 70);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    return FinishHint(std::move(image), cr);
}

// The index finger, upright, its nail at the top.
PictureImage DrawFinger() {
    cairo_t* cr = nullptr;
    PictureImage image = HintCanvas(36, 86, cr);
    RoundedBox(cr, 3, 3, 30, 82, 15);
    SkinFill(cr, 4);
    RoundedBox(cr, 10, 9, 16, 16, 7); // nail
    cairo_set_source_rgb(cr, 1.0, 0.93, 0.88);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, 10, 48); // the joint
    cairo_line_to(cr, 26, 48);
    cairo_stroke(cr);
    return FinishHint(std::move(image), cr);
}

// Three short strokes fanning out above the finger's tip, where it touches the screen.
PictureImage DrawTapLines() {
    cairo_t* cr = nullptr;
    PictureImage image = HintCanvas(120, 60, cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 7);
    for (double angle : {-0.6, 0.0, 0.6}) {
        const double dx = std::sin(angle), dy = -std::cos(angle);
        cairo_move_to(cr, 60 + dx * 20, 56 + dy * 20);
        cairo_line_to(cr, 60 + dx * 48, 56 + dy * 48);
    }
    cairo_stroke(cr);
    return FinishHint(std::move(image), cr);
}

// The portal point as the book prints it: a ring round a dot, on a light disc.
PictureImage DrawPortalPoint() {
    cairo_t* cr = nullptr;
    PictureImage image = HintCanvas(100, 100, cr);
    cairo_arc(cr, 50, 50, 47, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 0.98, 0.96, 0.92);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.23, 0.18, 0.36);
    cairo_arc(cr, 50, 50, 32, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    cairo_arc(cr, 50, 50, 13, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    return FinishHint(std::move(image), cr);
}

// A loudspeaker with its sound waves: turn the sound up.
PictureImage DrawSpeaker() {
    cairo_t* cr = nullptr;
    PictureImage image = HintCanvas(60, 60, cr);
    cairo_set_source_rgb(cr, 1.0, 0.88, 0.4);
    cairo_move_to(cr, 6, 22);
    cairo_line_to(cr, 18, 22);
    cairo_line_to(cr, 32, 8);
    cairo_line_to(cr, 32, 52);
    cairo_line_to(cr, 18, 38);
    cairo_line_to(cr, 6, 38);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 4);
    for (double r : {10.0, 18.0}) {
        cairo_arc(cr, 34, 30, r, -0.9, 0.9);
        cairo_stroke(cr);
    }
    return FinishHint(std::move(image), cr);
}

} // namespace

const std::vector<DrawnPicture>& HintPictures() {
    static const std::vector<DrawnPicture> drawn = {
        {pictures::kTapHand, DrawHand},      {pictures::kTapFinger, DrawFinger},
        {pictures::kTapLines, DrawTapLines}, {pictures::kPortalPoint, DrawPortalPoint},
        {pictures::kSpeaker, DrawSpeaker},
    };
    return drawn;
}

} // namespace player
