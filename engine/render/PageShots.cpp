#include "engine/render/PageShots.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/gl/ArBackdrop.h"
#include "engine/tracking/ImageTargetBehaviour.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/xr/Camera.h"

#include <cairo.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <numbers>

namespace engine {
namespace {

constexpr int kPageShotSupersample = 2; // drawn at twice the size, then averaged down like a sensor

// The table's axes (x right, y towards the viewer, z into the table; metres) in world units.
glm::vec3 TableToWorld(const glm::dvec3& v) {
    return glm::vec3(glm::dvec3(v.x, -v.z, -v.y) * static_cast<double>(TrackerSystem::kWorldUnitsPerMetre));
}

glm::vec3 TableDirectionToWorld(const glm::dvec3& v) {
    return glm::normalize(
        glm::vec3(static_cast<float>(v.x), static_cast<float>(-v.z), static_cast<float>(-v.y)));
}

} // namespace

Shot RenderPageShot(const CameraIntrinsics& camera, const CameraShot& shot,
                    const std::vector<TablePage>& pages, const ShotLook& look, std::string& error) {
    error.clear();
    World world;
    TrackerRuntime::Start();
    TrackerSystem& tracker = TrackerRuntime::System();

    std::vector<ImageTargetBehaviour*> targets;
    for (const TablePage& page : pages) {
        if (!tracker.FindTarget(page.target)) {
            error = "page '" + page.target + "' is in no loaded dataset";
            return {};
        }
        SceneObject* object = SceneObject::Create(page.target);
        object->transform().SetPosition(TableToWorld({page.centre.x, page.centre.y, 0.0}));
        object->transform().SetRotation(glm::angleAxis(
            static_cast<float>(page.turnDegrees * std::numbers::pi / 180.0), glm::vec3(0, 1, 0)));
        auto* target = object->AddComponent<ImageTargetBehaviour>();
        target->targetName = page.target;
        targets.push_back(target);
        TrackerRuntime::device().ShowPage(page.target);
    }

    SceneObject* lens = SceneObject::Create("ShotCamera");
    lens->SetTag(std::string(Camera::kMainCameraTag));
    auto* view = lens->AddComponent<Camera>();
    view->fieldOfView = static_cast<float>(camera.verticalFovDegrees());
    view->nearClipPlane = 0.05f;
    view->SetAspect(static_cast<float>(camera.width) / static_cast<float>(camera.height));
    std::array<double, 9> r{};
    glm::dvec3 t{0.0};
    shot.Pose(r, t);
    lens->transform().SetPosition(TableToWorld(shot.position));
    // The camera's axes: x right, y down, z forward, as the rows of the table-to-camera rotation.
    lens->transform().SetRotation(math::LookRotation(TableDirectionToWorld({r[6], r[7], r[8]}),
                                                     TableDirectionToWorld({-r[3], -r[4], -r[5]})));
    world.Step(1.0f / 60.0f); // the pages are found at the frame's start

    const int s = kPageShotSupersample;
    const int width = camera.width * s, height = camera.height * s;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    if (std::string why = FrameRenderer::Render(image.get()); !why.empty()) {
        error = why;
        return {};
    }
    cairo_surface_flush(image.get());
    GrayImage drawn;
    drawn.width = width;
    drawn.height = height;
    drawn.pixels.resize(static_cast<std::size_t>(width) * height);
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + x * 4; // B, G, R, A in memory
            drawn.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::lround(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]));
        }

    Shot out;
    out.frame = ThroughTheCamera(drawn, s, look);
    for (ImageTargetBehaviour* target : targets) {
        const std::array<glm::vec3, 4> drawn = render::gl::ArBackdrop::PictureCorners(*target, &tracker);
        std::array<glm::dvec2, 4> corners{};
        for (std::size_t i = 0; i < 4; ++i) {
            const glm::vec3 v = view->WorldToViewportPoint(drawn[i]);
            corners[i] = {static_cast<double>(v.x) * camera.width,
                          (1.0 - static_cast<double>(v.y)) * camera.height};
        }
        out.corners.push_back(corners);
        out.coverage.push_back(target->isFound() ? ViewCoverage(corners, camera.width, camera.height) : 0.0);
    }
    return out;
}

} // namespace engine
