#pragma once
// The AR view's backdrop while the tracker has found a page: the camera's picture (today a
// stand-in) behind everything, the page's own picture as a plane under its content, and the
// phone's stand-in pose over the page until the tracker has placed the camera.

#include "engine/core/SceneObject.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/gl/MeshBatcher.h"
#include "engine/render/gl/ScreenQuad.h"
#include "engine/tracking/ImageTargetBehaviour.h"
#include "engine/tracking/TrackerRuntime.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string>
#include <unordered_map>

namespace engine::render::gl {

class ArBackdrop {
public:
    // The camera's picture over the whole view, before the scene (no depth).
    void DrawCameraPicture(ScreenQuad& screen, FrameStats& stats);
    // A found page's picture a hair under its content, at the printed size its dataset gives
    // (A4 for a target in none), with the mesh program begun.
    void DrawPage(const ImageTargetBehaviour& page, const TrackerSystem* tracker, MeshBatcher& meshes);
    // The page plane's width and height in world units.
    static glm::vec2 PlaneSize(const ImageTargetBehaviour& page, const TrackerSystem* tracker);
    // The unit plane to the world, as the page is drawn.
    static glm::mat4 PlaneModel(const ImageTargetBehaviour& page, const TrackerSystem* tracker);
    // Where the picture's corners are drawn: top-left, top-right, bottom-right, bottom-left.
    static std::array<glm::vec3, 4> PictureCorners(const ImageTargetBehaviour& page,
                                                   const TrackerSystem* tracker);
    // The phone's stand-in pose over a found page, looking down at it.
    static void StandInPose(const SceneObject& page, glm::vec3& position, glm::quat& rotation);

private:
    GLuint PageTexture(const std::string& name);

    GLuint cameraFeed_ = 0;
    std::unordered_map<std::string, GLuint> pages_;
};

} // namespace engine::render::gl
