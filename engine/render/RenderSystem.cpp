#include "engine/render/RenderSystem.h"

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"

#include <algorithm>

namespace engine {

RenderSystem& RenderSystem::Get() {
    return World::Current().System<RenderSystem>();
}

void RenderSystem::Attach(Present present, int multiplier) {
    present_ = std::move(present);
    multiplier_ = std::max(multiplier, 1);
}

void RenderSystem::Detach() {
    present_ = nullptr;
    surface_.reset();
}

void RenderSystem::OnRender() {
    if (!present_) return;
    const int width = Screen::width() * multiplier_;
    const int height = Screen::height() * multiplier_;
    // The screen may have changed size since the last frame (a resized window).
    if (!surface_ || cairo_image_surface_get_width(surface_.get()) != width ||
        cairo_image_surface_get_height(surface_.get()) != height) {
        surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
            Log::Error("Frame of " + std::to_string(width) + "x" + std::to_string(height) +
                       " could not be made: " + cairo_status_to_string(cairo_surface_status(surface_.get())));
            Detach();
            return;
        }
    }
    cairo_t* cr = cairo_create(surface_.get());
    FrameRenderer::Paint(cr, width, height);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        Log::Error(std::string("Frame could not be drawn: ") + cairo_status_to_string(status));
        return;
    }
    present_(surface_.get());
}

} // namespace engine
