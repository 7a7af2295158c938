#include "engine/render/gl/CameraBackdrop.h"

#include "engine/render/gl/GlResources.h"

namespace engine::render::gl {

void CameraBackdrop::Draw(const CameraFrame& frame, int viewWidth, int viewHeight, ScreenQuad& screen,
                          FrameStats& stats) {
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.empty()) return;
    if (!texture_ || frame.width != width_ || frame.height != height_) {
        if (texture_) glDeleteTextures(1, &texture_);
        texture_ = MakeTexture(frame.width, frame.height, frame.rgba.data(), false);
        width_ = frame.width;
        height_ = frame.height;
    } else if (&frame != uploaded_ || frame.index != uploadedIndex_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.rgba.data());
    }
    uploaded_ = &frame;
    uploadedIndex_ = frame.index;
    // The view's height is the picture's; its sides are cut or left dark as the shapes differ.
    // The caller's view size, not the driver's: asking the driver would wait for a threaded one.
    const int width = static_cast<int>(static_cast<long long>(viewHeight) * width_ / height_);
    glViewport((viewWidth - width) / 2, 0, width, viewHeight);
    screen.Draw(texture_, ScreenQuad::Mode::Picture, stats);
    glViewport(0, 0, viewWidth, viewHeight);
}

} // namespace engine::render::gl
