#include "engine/render/FrameRenderer.h"

#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlContext.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

struct Offscreen {
    render::GlRenderer renderer;
    bool ready = false;
    std::string failure;
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    GLint largest = 0; // the context's largest renderbuffer side, asked once: a query waits for the driver
    std::vector<std::uint32_t> pixels;

    std::string Ready() {
        std::string error;
        if (!render::HeadlessContext::Acquire(error)) return error;
        if (!ready && failure.empty()) {
            failure = renderer.Init();
            ready = failure.empty();
            if (ready) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
        }
        return ready ? std::string() : failure;
    }

    // Keeps the framebuffer while the size stays the same and builds a new one otherwise. A
    // framebuffer of 0 means that there is nothing to reuse, so the call after a failed one builds
    // again.
    std::string Prepare(int w, int h) {
        if (framebuffer && w == width && h == height) return {};
        if (framebuffer) {
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &color);
            glDeleteRenderbuffers(1, &depth);
        }
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &framebuffer);
            framebuffer = 0;
            return "a frame of " + std::to_string(w) + "x" + std::to_string(h) +
                   " cannot be drawn off screen";
        }
        width = w;
        height = h;
        return {};
    }

    std::string Draw(int w, int h) {
        if (std::string error = Ready(); !error.empty()) return error;
        if (w > largest || h > largest)
            return "a frame of " + std::to_string(w) + "x" + std::to_string(h) +
                   " is larger than the renderer's " + std::to_string(largest);
        if (std::string error = Prepare(w, h); !error.empty()) return error;
        renderer.Draw(World::HasCurrent() ? &World::Current() : nullptr, w, h, framebuffer);
        return {};
    }

    // Into a cairo ARGB32 image: rows flipped (GL's run from the bottom), RGBA to native BGRA.
    void ReadInto(cairo_surface_t* image) {
        // Uses the size of the last Prepare, so the image must have the width and height that were
        // passed to Draw.
        const int w = width, h = height;
        pixels.resize(static_cast<std::size_t>(w) * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < h; ++y) {
            // With h = 4, image row 0 takes GL row 3 and image row 3 takes GL row 0. The source
            // rows are w pixels apart, the image's rows are stride bytes apart.
            const std::uint32_t* in = &pixels[static_cast<std::size_t>(h - 1 - y) * w];
            auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = in[x]; // bytes R, G, B, A in memory
                // Red 0x11, green 0x22 and blue 0x33 arrive as 0x..332211 on a little-endian
                // machine and leave as 0xff112233. Alpha is forced to full, so blending leftovers
                // in the framebuffer cannot make the image see-through.
                out[x] = 0xff000000u | (p & 0xff) << 16 | (p & 0xff00) | (p >> 16 & 0xff);
            }
        }
        // Cairo must be told that the pixels were written behind its back, or it may go on using
        // what it had cached.
        cairo_surface_mark_dirty(image);
    }
};

Offscreen& OffscreenData() {
    // Built on the first call and not at program start, so installing the painter below touches no
    // GL.
    static Offscreen offscreen;
    return offscreen;
}

// Screenshots and the player's frames show the world from start-up on.
const struct PainterInstaller {
    PainterInstaller() { ScreenCapture::SetBasePainter(&FrameRenderer::Paint); }
} kPainterInstaller;

} // namespace

std::string FrameRenderer::Render(cairo_surface_t* image) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    // RGB24 is accepted too: it has the same 32-bit layout as ARGB32, with the top byte unused.
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)
        return "frames are drawn into 32-bit images only";
    if (w < 1 || h < 1) return "a frame needs at least one pixel";
    Offscreen& offscreen = OffscreenData();
    if (std::string error = offscreen.Draw(w, h); !error.empty()) return error;
    offscreen.ReadInto(image);
    return {};
}

std::string FrameRenderer::Paint(cairo_t* cr, int width, int height) {
    if (width < 1 || height < 1) return "a frame needs at least one pixel";
    // Straight into the target when it is an image of the frame's size, else through one kept.
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    const bool identity = matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0 &&
                          matrix.x0 == 0 && matrix.y0 == 0;
    if (identity && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_width(target) == width && cairo_image_surface_get_height(target) == height)
        return Render(target);
    static std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(nullptr,
                                                                                    cairo_surface_destroy);
    // The image is replaced when the frame size changes, so repeated frames of one size allocate
    // nothing here.
    if (!image || cairo_image_surface_get_width(image.get()) != width ||
        cairo_image_surface_get_height(image.get()) != height)
        image.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
        return cairo_status_to_string(cairo_surface_status(image.get()));
    if (std::string error = Render(image.get()); !error.empty()) return error;
    cairo_save(cr);
    // SOURCE replaces what cr holds instead of blending over it; save and restore keep the
    // caller's operator and source.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return {};
}

const render::FrameStats& FrameRenderer::lastStats() {
    return OffscreenData().renderer.stats();
}

void FrameRenderer::Finish() {
    std::string error;
    // Without a context there is nothing to wait for, and the error text is dropped.
    if (render::HeadlessContext::Acquire(error)) glFinish();
}

std::string FrameRenderer::DrawOnly(int width, int height) {
    return OffscreenData().Draw(width, height);
}

} // namespace engine
