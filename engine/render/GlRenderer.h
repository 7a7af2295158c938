#pragma once
// Draws a frame of the current world with OpenGL ES 3.0 into the bound framebuffer, in whatever
// context is current (the headless one, or the window's). One renderer per context: it keeps
// that context's programs, meshes and textures.
//
// - The main camera's view: its background colour; in AR mode (an image target found) the
//   camera-feed stand-in and the found page as a plane under its content, seen from the phone's
//   stand-in pose over the page. Then every active object with an enabled Renderer, as its
//   MeshFilter's shape (a small marker without one), with a depth buffer, lit by the scene's
//   enabled lights (a default light when there is none) unless its material is unlit, opaque
//   first, then the translucent far to near. Particles are camera-facing squares flying out of
//   their emitter. World-space canvases are painted with cairo (CanvasPainter.h) into a picture
//   laid on their rectangle, depth tested.
// - The gaze reticle at the view's centre while a gaze pointer is enabled, with its dwell: a
//   ring that fills over the first second on a target.
// - In stereo each eye is drawn on its half, from the head moved half the eye distance to its
//   side, then bent by the viewer's lens distortion.
// - The overlay canvases are painted with cairo into one picture over the whole screen, painted
//   again only when what they show changes; their moving pictures are drawn over it as quads
//   (OverlayLayer.h).
//
// Drawing reads the world and changes nothing in it.

#include "engine/core/World.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::render {

struct FrameStats {
    int drawCalls = 0;
    long long triangles = 0;
    bool overlayRepainted = false;      // the overlay picture was painted this frame
    long long overlayPixelsPainted = 0; // how much of it, in pixels
    int overlayPicturesOnQuads = 0;     // moving pictures drawn over it as quads instead
    int canvasesRepainted = 0;          // world-space canvas pictures painted this frame
    double overlayCpuSeconds = 0; // this thread's time in the overlay: collecting, painting, laying over
};

class GlRenderer {
public:
    static constexpr float kEyeSeparation = 0.064f; // metres between the eyes
    static constexpr float kDwellSeconds = 1.0f;    // the reticle's ring fills over this

    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the programs in the current context; "" when ready, else why not.
    std::string Init();
    // Draws the world (or the default background without one) into `framebuffer`, which covers
    // width × height pixels: the screen scaled to that size.
    void Draw(World* world, int width, int height, unsigned framebuffer);
    const FrameStats& stats() const { return stats_; }
    // A picture of the caller's own laid over everything (the window's key table), painted with
    // cairo at the frame's size when `digest` changes; none when paint is empty.
    void SetHud(std::function<void(cairo_t*, int width, int height)> paint, std::uint64_t digest);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
};

} // namespace engine::render
