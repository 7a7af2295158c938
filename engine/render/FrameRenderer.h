#pragma once
// Draws a frame of the current world with cairo: a schematic of what the main camera sees, then
// the overlay canvases. It is the screen capture's base painter (screenshots, the player's
// frames) and what the window shows.
//
// - Background: the main camera's background colour, opaque; without a main camera the screen's
//   default (ScreenCapture::PaintDefault).
// - Scene: every active object with an enabled Renderer (a MeshRenderer today) is a mark: a dot
//   in its first material's colour and alpha where the main camera projects the object's
//   position, labelled with the object's name. Objects outside the camera's clip range (behind
//   it included) are left out; farther marks are drawn first, ties in scene order. Lights,
//   particle systems and cameras draw nothing.
// - World-space canvases, projected by the main camera and seen from either side (an element
//   with a corner outside the clip range is left out), then overlay canvases, both in the pointer's drawing
//   order (PointerEventSystem::ForEachDrawn: ascending sorting order, then tree order).
// - Graphics of an element in component order: an Image is its rectangle in its colour, its
//   fillAmount filled from the left; a RawImage (or another graphic) is its rectangle; a
//   TextLabel draws its rich text in its rectangle (TextLayout.h) at kFontSize units before its
//   own <size> tags. Sprites and textures are not drawn, only their tint.
// - Alpha: the colour's alpha times the renderer alpha times the canvas groups'. Hidden elements
//   (inactive, under a disabled canvas, faded to 0) and disabled graphics are not drawn.
// - In stereo the camera's view is drawn once per eye, side by side, and the overlay canvases
//   once over both.
//
// The same world gives the same pixels, and drawing changes nothing in the world.

#include <cairo.h>

namespace engine {

class FrameRenderer {
public:
    static constexpr float kFontSize = 36.0f;      // a text label's size, in its canvas units
    static constexpr float kMarkRadius = 6.0f;     // screen pixels
    static constexpr float kMarkLabelSize = 14.0f; // screen pixels

    // Paints the current world (the default background when there is none) into cr, which covers
    // width × height device pixels: the screen scaled to that size.
    static void Paint(cairo_t* cr, int width, int height);
};

} // namespace engine
