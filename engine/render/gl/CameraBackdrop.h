#pragma once
// The AR view's backdrop while a camera feeds the tracker: the camera's latest picture, uploaded
// into a texture when a new one came, filling the view's height and centred with its own shape,
// so the scene drawn over it with the camera's vertical field of view lines up with it.

#include "engine/render/GlRenderer.h"
#include "engine/render/gl/ScreenQuad.h"
#include "engine/tracking/CameraInput.h"

namespace engine::render::gl {

class CameraBackdrop {
public:
    // Before the scene (no depth), into the view of viewWidth × viewHeight at the target's origin;
    // nothing when the frame is empty.
    void Draw(const CameraFrame& frame, int viewWidth, int viewHeight, ScreenQuad& screen, FrameStats& stats);

private:
    GLuint texture_ = 0;
    int width_ = 0, height_ = 0;
    const CameraFrame* uploaded_ = nullptr;
    long uploadedIndex_ = -1;
};

} // namespace engine::render::gl
