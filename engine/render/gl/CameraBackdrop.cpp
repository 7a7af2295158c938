#include "engine/render/gl/CameraBackdrop.h"

#include "engine/render/gl/GlResources.h"

namespace engine::render::gl {

void CameraBackdrop::Draw(const CameraFrame& frame, ScreenQuad& screen, FrameStats& stats) {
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
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    const int width = static_cast<int>(static_cast<long long>(view[3]) * width_ / height_);
    glViewport(view[0] + (view[2] - width) / 2, view[1], width, view[3]);
    screen.Draw(texture_, ScreenQuad::Mode::Picture, stats);
    glViewport(view[0], view[1], view[2], view[3]);
}

} // namespace engine::render::gl
