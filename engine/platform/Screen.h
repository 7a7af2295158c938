#pragma once
// The screen's size and capturing the current frame to a PNG file.

#include <cairo.h>
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    static int width();
    static int height();
    // Sizes below one pixel are refused with a log line.
    static bool SetSize(int width, int height);
};

// Draws the current frame into a surface of `width` × `height` pixels; "" when drawn, else why
// not (then no file is written).
using FramePainter = std::function<std::string(cairo_t*, int width, int height)>;

class ScreenCapture {
public:
    // The frame renderer installs itself as the base painter at start-up. SetPainter puts another
    // one over it (tests); an empty one goes back to the base, or, without one, to PaintDefault.
    static void SetBasePainter(FramePainter painter);
    static void SetPainter(FramePainter painter);
    static std::string PaintDefault(cairo_t* cr, int width, int height);

    // What a caller paints over the frame in its picture (the window's key table where it shows).
    using OverPainter = std::function<void(cairo_t*, int width, int height)>;

    // Renders the frame at `multiplier` × the screen size into a PNG, with `over` painted over it.
    // A relative path is taken from the persistent-data folder and may not leave it; an absolute
    // path is the caller's choice.
    static bool CaptureToPng(const std::filesystem::path& path, int multiplier = 1,
                             const OverPainter& over = {});
    // The same into exactly `file`, without a log line (the player's frames must not show in
    // the log its checks read). "" when written, else why not.
    // `diskFailed`, when given, tells a picture drawn but not written (a full disk, a folder that
    // cannot be written) from one that could not be drawn.
    static std::string WritePng(const std::filesystem::path& file, int multiplier = 1,
                                bool* diskFailed = nullptr, const OverPainter& over = {});
};

} // namespace engine
