#pragma once
// `storybook storyboard SCRIPT OUT.png`: the frames of a session at each check, on one contact
// sheet, each captioned with its session time and script lines.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace player {

class Storyboard {
public:
    static constexpr int kThumbWidth = 384;
    static constexpr int kColumns = 4;

    // The tallest picture a PNG of ours may be (cairo's limit), so the sheet holds a bounded number
    // of frames.
    static constexpr int kMaxSheetHeight = 32767;

    // Takes the frame as it stands now, once per frame: later checks of the same frame only add
    // their line to its caption. "" when taken, else why not. Once the sheet is full, later frames
    // are left off (and counted) without being drawn; the first of them says so.
    std::string Capture(unsigned long long frame, double time, int line);
    // The sheet; "" when written, else why not.
    std::string Write(const std::string& file) const;
    std::size_t size() const { return shots_.size(); }
    std::size_t leftOff() const { return leftOff_; }
    // How many frames one sheet holds at the screen's present shape.
    static std::size_t Capacity();

private:
    struct Shot {
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image{nullptr,
                                                                                 cairo_surface_destroy};
        unsigned long long frame = 0;
        double time = 0.0;
        std::vector<int> lines;
    };
    std::vector<Shot> shots_;
    std::size_t leftOff_ = 0;
    unsigned long long lastLeftOff_ = 0; // the frame last left off, counted once
};

} // namespace player
