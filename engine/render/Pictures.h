#pragma once
// Pictures on canvases. An Image whose sprite, or a RawImage whose texture, names a picture is
// drawn as that picture instead of its plain rectangle:
//
// - a picture file of the build, assets/pictures/NAME.png (straight or premultiplied alpha, as
//   cairo reads PNG files), read once and kept until the assets are unloaded;
// - a picture made in memory and published under its name (SetPicture: a video's frames);
// - "pages/TARGET": the printed page of that image target, as the AR view shows it.
//
// A picture fills its element's rectangle keeping its own aspect (centred, the rest left
// clear), faded by the graphic's alpha and the canvas groups' like any graphic; its colour's
// RGB does not tint it. A filled Image shows the part of the rectangle its fillAmount fills.
// A name that resolves to no picture keeps the plain rectangle in the graphic's colour.

#include "engine/render/CanvasPainter.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Graphic;

namespace render {

using PictureSurface = std::shared_ptr<cairo_surface_t>;

// The picture a graphic names, or null.
PictureSurface PictureOf(const Graphic& graphic);
// Publishes (or, with null, withdraws) a picture made in memory under `name`; an ARGB32 image
// surface. A later change of the same picture must be published again to be seen.
void SetPicture(const std::string& name, PictureSurface picture);
// The picture file assets/pictures/NAME.png, read once; null when there is none.
PictureSurface PictureFile(std::string_view name);

// PaintElements (CanvasPainter.h), drawing each element that shows a picture as its picture.
void PaintElementsWithPictures(cairo_t* cr, const std::vector<DrawnElement>& elements,
                               const ToDevice& toDevice);
// Where an element's pictures land, for drawing them without cairo: each picture, the map from
// its pixels to device pixels (x' = xx x + xy y + x0, y' = yx x + yy y + y0, as cairo_matrix_t),
// the part of it shown (its fill, in its pixels) and its alpha. Pictures faded to nothing are left
// out; null when the element cannot be placed (not on the device, a flat rectangle).
struct PicturePlacement {
    PictureSurface picture;
    cairo_matrix_t toDevice;
    glm::dvec4 shown; // x0, y0, x1, y1 in the picture's pixels
    float alpha;
};
std::optional<std::vector<PicturePlacement>> PlacePictures(const DrawnElement& element,
                                                           const ToDevice& toDevice);
// True when the element is drawn as its pictures only.
bool ShowsPictures(const DrawnElement& element);

// Mixes what decides the pictures of the elements into a digest made by Digest.
std::uint64_t PictureDigest(const DrawnElement& element, std::uint64_t digest);
std::uint64_t PictureDigest(const std::vector<DrawnElement>& elements, std::uint64_t digest);

} // namespace render
} // namespace engine
