#pragma once
// Paints canvas graphics with cairo: the 2D UI over the view, and each world-space canvas into
// its own picture that the 3D renderer lays on the canvas's rectangle.
//
// - Graphics of an element in component order: an Image is its rectangle in its colour, its
//   fillAmount filled from the left; a RawImage (or another graphic) is its rectangle; a
//   TextLabel draws its rich text in its rectangle (TextLayout.h) at kFontSize units before its
//   own <size> tags. Sprites and textures are not drawn, only their tint.
// - Alpha: the colour's alpha times the renderer alpha times the canvas groups'. Hidden elements
//   (inactive, under a disabled canvas, faded to 0) and disabled graphics are not drawn.
// - Elements go in the pointer's drawing order (ascending sorting order, then tree order).

#include "engine/math/Types.h"
#include "engine/ui/Canvas.h"

#include <cairo.h>
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

class SceneObject;
class PointerEventSystem;

namespace render {

inline constexpr float kFontSize = 36.0f; // a text label's size, in its canvas units

using DevicePoint = glm::dvec2; // device pixels, y downwards
// Where a world point lands on the device; nothing when it is not drawn.
using ToDevice = std::function<std::optional<DevicePoint>(const glm::vec3&)>;

struct DrawnElement {
    SceneObject* object = nullptr;
    float alpha = 1.0f; // the canvas groups'
};

// The shown elements of canvases in `mode`, in drawing order.
std::vector<DrawnElement> CollectElements(PointerEventSystem& ui, CanvasRenderMode mode);
// A digest of everything that changes how the elements look: equal digests, equal pictures.
std::uint64_t Digest(const std::vector<DrawnElement>& elements, std::uint64_t seed);
// The same for one element whose world corners are known.
std::uint64_t Digest(const DrawnElement& element, const std::array<glm::vec3, 4>& corners,
                     std::uint64_t seed);
// Sets cairo's font options for text it draws itself: unhinted, so it is the same picture at any
// size (labels hold the same options in their Pango context, TextLayout.cpp).
void SetFontOptions(cairo_t* cr);
// False when the element has no graphic that could paint (none, disabled, or faded to nothing).
bool PaintsSomething(const DrawnElement& element);
void PaintElements(cairo_t* cr, const std::vector<DrawnElement>& elements, const ToDevice& toDevice);

} // namespace render
} // namespace engine
