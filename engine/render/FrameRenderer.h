#pragma once
// Frames of the current world drawn off screen: GlRenderer (GlRenderer.h) in the headless
// OpenGL ES context (GlContext.h), read back into memory. It is the screen capture's base painter
// (screenshots, the player's frames) and what the render system hands to frame receivers.
//
// When no OpenGL ES context can be made (no EGL driver), nothing is drawn and the painter says
// why; the same world always gives the same pixels.

#include "engine/render/GlRenderer.h"

#include <cairo.h>

#include <string>

namespace engine {

class FrameRenderer {
public:
    // Draws the current world (the default background when there is none) into cr, which covers
    // width × height device pixels: the screen scaled to that size. "" when drawn, else why not
    // (cr is left as it was).
    static std::string Paint(cairo_t* cr, int width, int height);
    // The same into an image surface of that size, which is filled whole.
    static std::string Render(cairo_surface_t* image);
    // Counts of the last frame drawn.
    static const render::FrameStats& lastStats();
    // Waits until the rasteriser has finished what was drawn (benchmarks split the two).
    static void Finish();
    // Draws into the headless context's framebuffer without reading it back; "" when drawn.
    static std::string DrawOnly(int width, int height);
};

} // namespace engine
