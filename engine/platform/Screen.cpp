#include "engine/platform/Screen.h"

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PngFile.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace engine {
namespace fs = std::filesystem;

namespace {

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    FramePainter base;
    FramePainter painter;
};

// The state is built on first use, so even a static initialiser in another file can install a
// painter.
ScreenState& ScreenData() {
    static ScreenState state;
    return state;
}

} // namespace

int Screen::width() {
    return ScreenData().width;
}
int Screen::height() {
    return ScreenData().height;
}

// A refusal leaves both old values in place, so width and height stay at least 1; WritePng divides
// by the larger one and relies on that.
bool Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("Screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
        return false;
    }
    ScreenData().width = width;
    ScreenData().height = height;
    return true;
}

void ScreenCapture::SetBasePainter(FramePainter painter) {
    ScreenData().base = std::move(painter);
}

void ScreenCapture::SetPainter(FramePainter painter) {
    ScreenData().painter = std::move(painter);
}

std::string ScreenCapture::PaintDefault(cairo_t* cr, int, int) {
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.1);
    cairo_paint(cr);
    return {};
}

bool ScreenCapture::CaptureToPng(const fs::path& path, int multiplier, const OverPainter& over) {
    fs::path target = path;
    if (path.is_relative()) {
        auto inside = ResolveInside(Platform::persistentDataPath(), path);
        if (!inside) {
            Log::Error("Screenshot refused: " + path.string() + " is outside the persistent data folder");
            return false;
        }
        target = *inside;
    }
    if (multiplier < 1) {
        Log::Error("Screenshot refused: multiplier " + std::to_string(multiplier) + " is below 1");
        return false;
    }
    if (std::string error = WritePng(target, multiplier, nullptr, over); !error.empty()) {
        Log::Error("Screenshot could not be saved to " + error);
        return false;
    }
    Log::Info("Screenshot saved: " + target.string());
    return true;
}

std::string ScreenCapture::WritePng(const fs::path& file, int multiplier, bool* diskFailed,
                                    const OverPainter& over) {
    if (diskFailed) *diskFailed = false;
    if (multiplier < 1) return file.string() + ": multiplier " + std::to_string(multiplier) + " is below 1";
    // A multiplier from content must not overflow the size; cairo refuses what is merely too big.
    if (multiplier > std::numeric_limits<int>::max() / std::max(Screen::width(), Screen::height()))
        return file.string() + ": multiplier " + std::to_string(multiplier) + ": " +
               cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE);
    const int width = Screen::width() * multiplier;
    const int height = Screen::height() * multiplier;
    // One frame kept between captures: a fresh one costs more in page faults than the encoding.
    static std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(nullptr,
                                                                                      cairo_surface_destroy);
    if (!surface || cairo_image_surface_get_width(surface.get()) != width ||
        cairo_image_surface_get_height(surface.get()) != height)
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_status_t status = cairo_surface_status(surface.get());
    std::string painted;
    if (status == CAIRO_STATUS_SUCCESS) {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        const ScreenState& state = ScreenData();
        if (state.painter)
            painted = state.painter(cr.get(), width, height);
        else if (state.base)
            painted = state.base(cr.get(), width, height);
        else
            painted = PaintDefault(cr.get(), width, height);
        if (painted.empty() && over) {
            cairo_save(cr.get());
            over(cr.get(), width, height);
            cairo_restore(cr.get());
        }
        cairo_surface_flush(surface.get());
        status = cairo_status(cr.get());
    }
    const std::string where =
        file.string() + " (" + std::to_string(width) + "x" + std::to_string(height) + "): ";
    if (status != CAIRO_STATUS_SUCCESS) return where + cairo_status_to_string(status);
    if (!painted.empty()) return where + painted;
    if (std::string error = WritePngFile(surface.get(), file); !error.empty()) {
        if (diskFailed) *diskFailed = true;
        return where + error;
    }
    return {};
}

} // namespace engine
