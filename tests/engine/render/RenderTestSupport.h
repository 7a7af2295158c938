/*
 * Paints the current world through FrameRenderer into an in-memory cairo image and reads single
 * pixels back as 0..255 channels. Render makes the image, paints and flushes it, and returns a
 * frame that owns the surface. At maps a screen point, y upwards, to a device pixel, y downwards,
 * and passes it to Device, which Count also uses for whole rectangles. Near then compares a pixel
 * with a 0..1 colour.
 */
#pragma once
// A rendered frame the render tests read pixels from, by screen position.

#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace engine::test {

// All four channels are -1 for a position outside the image. A translucent pixel keeps cairo's
// premultiplied values, so pure red at alpha 128 reads as r = 128.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0; // 0..255, not premultiplied for opaque pixels
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Within `tolerance` per channel of the colour given in 0..1.
inline bool Near(const Rgba& pixel, float r, float g, float b, int tolerance = 3) {
    auto close = [&](int channel, float want) {
        // A want of 0.5 becomes 127.5, rounded to 128, so the default tolerance accepts 125 to
        // 131. Alpha is not compared.
        return std::abs(channel - std::lround(want * 255.0f)) <= tolerance;
    };
    return close(pixel.r, r) && close(pixel.g, g) && close(pixel.b, b);
}

class RenderedFrame {
public:
    using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

    explicit RenderedFrame(Surface surface) : surface_(std::move(surface)) {}

    // Renders the current world at multiplier × the screen size.
    static RenderedFrame Render(int multiplier = 1) {
        const int width = Screen::width() * multiplier, height = Screen::height() * multiplier;
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                        cairo_surface_destroy);
        cairo_t* cr = cairo_create(surface.get());
        // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function
        // that returns a value.
        EXPECT_EQ(FrameRenderer::Paint(cr, width, height), "");
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cr));
        cairo_destroy(cr);
        // cairo requires a flush before the pixel memory is read directly, as Device does.
        cairo_surface_flush(surface.get());
        return RenderedFrame(std::move(surface));
    }

    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    int multiplier() const { return width() / Screen::width(); }
    cairo_surface_t* surface() const { return surface_.get(); }

    // The device pixel under a screen point (pixels from the lower left).
    Rgba At(float x, float y) const {
        const int m = multiplier();
        const int px = static_cast<int>(std::floor(x * static_cast<float>(m)));
        // Flips y: with a height of 200 and a multiplier of 2, y = 10 gives 200 - 1 - 20 = 179.
        const int py = height() - 1 - static_cast<int>(std::floor(y * static_cast<float>(m)));
        return Device(px, py);
    }
    Rgba Device(int px, int py) const {
        if (px < 0 || py < 0 || px >= width() || py >= height()) return {-1, -1, -1, -1};
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        // ARGB32 pixels are 32-bit words in native byte order, so the shifts below hold on either
        // endianness. Rows are stride bytes apart, which may be more than width * 4.
        const std::uint32_t argb = *reinterpret_cast<const std::uint32_t*>(data + py * stride + px * 4);
        return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                static_cast<int>(argb & 0xff), static_cast<int>(argb >> 24)};
    }

    // How many device pixels of a screen rectangle satisfy pred.
    template <class Pred>
    int Count(float x0, float y0, float x1, float y1, Pred&& pred) const {
        const int m = multiplier();
        int count = 0;
        // Both ranges are half-open: at a height of 100, y from 10 to 20 covers rows 80 to 89.
        // Positions outside the image still reach pred, as -1 in every channel.
        for (int py = height() - static_cast<int>(y1 * m); py < height() - static_cast<int>(y0 * m); ++py)
            for (int px = static_cast<int>(x0 * m); px < static_cast<int>(x1 * m); ++px)
                if (pred(Device(px, py))) ++count;
        return count;
    }

private:
    Surface surface_;
};

} // namespace engine::test
