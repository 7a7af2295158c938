/*
 * Passes each frame to the one output attached: a Draw callback gets the world and draws by
 * itself, a Present callback gets a surface that FrameRenderer has filled. Attaching one kind
 * drops the other, and with neither OnRender returns at once. The surface is kept from frame to
 * frame and made again only when the size differs.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"

#include <algorithm>

namespace engine {

RenderSystem& RenderSystem::Get() {
    return World::Current().System<RenderSystem>();
}

// A multiplier below 1 counts as 1. No surface is made here; OnRender does that when it first
// needs one.
void RenderSystem::Attach(Present present, int multiplier) {
    present_ = std::move(present);
    draw_ = nullptr;
    multiplier_ = std::max(multiplier, 1);
}

void RenderSystem::AttachDraw(Draw draw) {
    draw_ = std::move(draw);
    present_ = nullptr;
    surface_.reset();
}

void RenderSystem::Detach() {
    present_ = nullptr;
    draw_ = nullptr;
    surface_.reset();
}

void RenderSystem::OnRender() {
    if (draw_) {
        draw_(World::Current());
        return;
    }
    if (!present_) return;
    const int width = Screen::width() * multiplier_;
    const int height = Screen::height() * multiplier_;
    // The screen may have changed size since the last frame (a resized window).
    if (!surface_ || cairo_image_surface_get_width(surface_.get()) != width ||
        cairo_image_surface_get_height(surface_.get()) != height) {
        surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        // cairo reports a failed creation through the surface's status, not with a null pointer.
        if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
            Log::Error("Frame of " + std::to_string(width) + "x" + std::to_string(height) +
                       " could not be made: " + cairo_status_to_string(cairo_surface_status(surface_.get())));
            Detach();
            return;
        }
    }
    if (std::string error = FrameRenderer::Render(surface_.get()); !error.empty()) {
        Log::Error("Frames cannot be drawn: " + error);
        Detach(); // once: the next frame would fail the same way
        return;
    }
    present_(surface_.get());
}

} // namespace engine
