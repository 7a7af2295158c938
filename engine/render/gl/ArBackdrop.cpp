#include "engine/render/gl/ArBackdrop.h"

#include "engine/render/Textures.h"
#include "engine/render/gl/GlResources.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render::gl {
namespace {

// A page whose target no dataset holds is drawn at A4.
constexpr glm::vec2 kPageSize{0.210f * TrackerSystem::kWorldUnitsPerMetre,
                              0.297f * TrackerSystem::kWorldUnitsPerMetre};

} // namespace

void ArBackdrop::DrawCameraPicture(ScreenQuad& screen, FrameStats& stats) {
    if (!cameraFeed_) {
        TextureImage feed = GenerateCameraFeed();
        cameraFeed_ = MakeTexture(feed.width, feed.height, feed.rgba.data(), false);
    }
    screen.Draw(cameraFeed_, ScreenQuad::Mode::Picture, stats);
}

GLuint ArBackdrop::PageTexture(const std::string& name) {
    auto it = pages_.find(name);
    if (it != pages_.end()) return it->second;
    TextureImage image = GeneratePage(name);
    return pages_[name] = MakeTexture(image.width, image.height, image.rgba.data(), false);
}

glm::vec2 ArBackdrop::PlaneSize(const ImageTargetBehaviour& page, const TrackerSystem* tracker) {
    const ImageTargetInfo* info = tracker ? tracker->FindTarget(page.targetName) : nullptr;
    if (!info || info->size.x <= 0.0f || info->size.y <= 0.0f) return kPageSize;
    return info->size * TrackerSystem::kWorldUnitsPerMetre;
}

glm::mat4 ArBackdrop::PlaneModel(const ImageTargetBehaviour& page, const TrackerSystem* tracker) {
    const glm::vec2 size = PlaneSize(page, tracker);
    // A hair under the content, so feet on the page are not lost in it.
    return glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.002f, 0)) *
           page.sceneObject().transform().localToWorldMatrix() *
           glm::scale(glm::mat4(1.0f), glm::vec3(size.x, 1.0f, size.y));
}

std::array<glm::vec3, 4> ArBackdrop::PictureCorners(const ImageTargetBehaviour& page,
                                                    const TrackerSystem* tracker) {
    const glm::mat4 model = PlaneModel(page, tracker);
    const glm::vec2 at[4] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    std::array<glm::vec3, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = glm::vec3(model * glm::vec4(at[i].x, 0.0f, at[i].y, 1.0f));
    return corners;
}

void ArBackdrop::DrawPage(const ImageTargetBehaviour& page, const TrackerSystem* tracker,
                          MeshBatcher& meshes) {
    // The picture's top row at the page's far edge (+z).
    meshes.SetSurface(glm::vec4(1.0f), PageTexture(page.targetName), 1, true, glm::vec4(1, -1, 0, 1));
    meshes.DrawMesh(MeshShape::Plane, PlaneModel(page, tracker));
}

void ArBackdrop::StandInPose(const SceneObject& page, glm::vec3& position, glm::quat& rotation) {
    const glm::vec3 centre = page.transform().position();
    const glm::vec3 scale = page.transform().lossyScale();
    const float size = std::max(std::abs(scale.x), 0.0001f);
    // From the page's lower edge (-z), where a reader holds the phone.
    glm::vec3 side = -page.transform().forward();
    side.y = 0.0f;
    side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(0, 0, -1);
    position = centre + (side * 4.6f + glm::vec3(0.0f, 3.4f, 0.0f)) * size;
    const glm::vec3 lookAt = centre + glm::vec3(0.0f, 0.55f, 0.0f) * size;
    rotation = glm::quatLookAtLH(glm::normalize(lookAt - position), glm::vec3(0, 1, 0));
}

} // namespace engine::render::gl
