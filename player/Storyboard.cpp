#include "player/Storyboard.h"

#include "engine/platform/PngFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cstdio>

namespace player {
namespace {

constexpr int kGap = 12;
constexpr int kCaption = 26;

std::string LinesText(const std::vector<int>& lines) {
    std::string text = lines.size() > 1 ? "lines " : "line ";
    // Runs of neighbours as "11-19".
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1)
            ++j;
        text += (i ? ", " : "") + std::to_string(lines[i]) + (j > i ? "-" + std::to_string(lines[j]) : "");
        i = j + 1;
    }
    return text;
}

} // namespace

namespace {
int StoryboardThumbHeight() {
    return std::max(1, Storyboard::kThumbWidth * engine::Screen::height() /
                           std::max(1, engine::Screen::width()));
}
} // namespace

std::size_t Storyboard::Capacity() {
    const int rows = (kMaxSheetHeight - kGap) / (StoryboardThumbHeight() + kCaption + kGap);
    return static_cast<std::size_t>(std::max(1, rows)) * kColumns;
}

std::string Storyboard::Capture(unsigned long long frame, double time, int line) {
    if (!shots_.empty() && shots_.back().frame == frame) {
        shots_.back().lines.push_back(line);
        return {};
    }
    // Each frame kept is a thumbnail in memory: a script of endless checks must not fill it.
    if (shots_.size() >= Capacity()) {
        if (lastLeftOff_ == frame) return {};
        lastLeftOff_ = frame;
        if (++leftOff_ > 1) return {};
        return "the sheet is full at " + std::to_string(shots_.size()) +
               " frames (the tallest picture it may be); the frames of later checks are left off";
    }
    const int height = StoryboardThumbHeight();
    Shot shot;
    shot.image.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumbWidth, height));
    if (std::string error = engine::FrameRenderer::Render(shot.image.get()); !error.empty()) return error;
    shot.frame = frame;
    shot.time = time;
    shot.lines.push_back(line);
    shots_.push_back(std::move(shot));
    return {};
}

std::string Storyboard::Write(const std::string& file) const {
    const int thumbHeight = shots_.empty() ? 1 : cairo_image_surface_get_height(shots_.front().image.get());
    const int count = static_cast<int>(shots_.size());
    const int columns = std::clamp(count, 1, kColumns);
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int width = kGap + columns * (kThumbWidth + kGap);
    const int height = kGap + rows * (thumbHeight + kCaption + kGap);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> sheet(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.15);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        const Shot& shot = shots_[static_cast<std::size_t>(i)];
        const double x = kGap + (i % columns) * (kThumbWidth + kGap);
        const double y = kGap + (i / columns) * (thumbHeight + kCaption + kGap);
        cairo_set_source_surface(cr, shot.image.get(), x, y);
        cairo_paint(cr);
        char time[32];
        std::snprintf(time, sizeof time, "%.2f s", shot.time);
        const std::string caption = std::string(time) + "  ·  " + LinesText(shot.lines);
        // A long list of lines is set smaller rather than run into the next column.
        engine::DrawTextIn(cr, caption, engine::PlainStyle(15.0f), x + 2, y + thumbHeight, kThumbWidth - 4,
                           kCaption, {engine::Color(0.92f, 0.92f, 0.92f, 1.0f)},
                           {.align = engine::TextAlign::Left});
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return engine::WritePngFile(sheet.get(), file);
}

} // namespace player
