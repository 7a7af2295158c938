#pragma once
// Renders the world at step 8 of every frame, for an output that shows frames as they come.
// Headless runs attach none and render only when a frame is captured, so a frame that nobody
// looks at costs nothing.

#include "engine/core/World.h"

#include <cairo.h>

#include <functional>
#include <memory>

namespace engine {

class RenderSystem final : public WorldSystem {
public:
    // Gets each frame, drawn off screen at the screen size × multiplier and read back, for as
    // long as the call lasts.
    using Present = std::function<void(cairo_surface_t* frame)>;
    // Draws the frame itself, into a context of its own (the window).
    using Draw = std::function<void(World& world)>;

    // The current world's system, made on first use.
    static RenderSystem& Get();

    void Attach(Present present, int multiplier = 1);
    void AttachDraw(Draw draw);
    void Detach();
    bool attached() const { return static_cast<bool>(present_) || static_cast<bool>(draw_); }

    void OnRender() override;

private:
    Present present_;
    Draw draw_;
    int multiplier_ = 1;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{nullptr,
                                                                                cairo_surface_destroy};
};

} // namespace engine
