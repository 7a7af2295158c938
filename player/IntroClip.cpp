#include "player/IntroClip.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneFile.h"
#include "engine/xr/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace player {
namespace {

constexpr glm::vec3 kHillCentre{0.0f, -9.6f, 0.0f};
constexpr glm::vec3 kHillRadii{13.0f, 10.0f, 13.0f};

// The hill's surface under (x, z), where the tree's foot goes.
glm::vec3 IntroGroundAt(float x, float z) {
    const float across = (x * x + z * z) / (kHillRadii.x * kHillRadii.x);
    return {x, kHillCentre.y + kHillRadii.y * std::sqrt(std::max(0.0f, 1.0f - across)), z};
}

nlohmann::json IntroShape(const std::string& name, const std::string& mesh, glm::vec3 position,
                          glm::vec3 scale, const std::string& color) {
    return {{"name", name},
            {"transform",
             {{"position", {position.x, position.y, position.z}}, {"scale", {scale.x, scale.y, scale.z}}}},
            {"components",
             {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
              {{"type", "MeshRenderer"}, {"fields", {{"material", {{"color", color}}}}}}}}};
}

nlohmann::json IntroFigure(const std::string& name, const std::string& figure, glm::vec3 position,
                           float yaw) {
    return {
        {"template", figure},
        {"name", name},
        {"transform", {{"position", {position.x, position.y, position.z}}, {"rotation", {0.0f, yaw, 0.0f}}}}};
}

} // namespace

std::string VisitIntroPictures(const std::function<std::string(int, engine::World&)>& visit) {
    const int oldWidth = engine::Screen::width(), oldHeight = engine::Screen::height();
    engine::Screen::SetSize(kIntroWidth, kIntroHeight);
    struct RestoreIntroScreen {
        int w, h;
        ~RestoreIntroScreen() { engine::Screen::SetSize(w, h); }
    } restore{oldWidth, oldHeight};

    engine::World world;
    // The tree stands on the hill off to the three's left, so that from every point of the
    // camera's path it shows beside them, not behind a head.
    const glm::vec3 tree = IntroGroundAt(-5.7f, 1.5f);
    const nlohmann::json entries = nlohmann::json::array({
        {{"name", "IntroCamera"},
         {"tag", "MainCamera"},
         {"components",
          {{{"type", "Camera"}, {"fields", {{"fieldOfView", 40.0f}, {"backgroundColor", "#7EB6EE"}}}}}}},
        IntroShape("Hill", "Sphere", kHillCentre, kHillRadii * 2.0f, "#6DBE6A"),
        IntroShape("Tree", "Cylinder", tree + glm::vec3(0.0f, 0.9f, 0.0f), {0.35f, 1.0f, 0.35f}, "#7A5230"),
        IntroShape("TreeTop", "Sphere", tree + glm::vec3(0.0f, 2.6f, 0.0f), {2.0f, 2.0f, 2.0f}, "#3A8F46"),
        IntroShape("Sun", "Sphere", {6.0f, 7.0f, 14.0f}, {2.0f, 2.0f, 2.0f}, "#FFE066"),
        IntroFigure("Grom", "Model_Grom", {0.0f, 0.35f, 0.0f}, 0.0f),
        IntroFigure("Selka", "Model_Selka", {1.8f, 0.35f, -0.4f}, -20.0f),
        IntroFigure("Bramble", "Model_Bramble", {-1.9f, 0.35f, -0.3f}, 30.0f),
    });
    engine::LoadContext context(kIntroTrack);
    std::vector<std::unique_ptr<engine::SceneObject>> built;
    std::string error;
    if (!engine::SceneBuilder::BuildTrees(entries, context, built, error)) return error;
    world.AttachAll(std::move(built), *world.activeScene());
    world.Run(1, 1.0f / 60.0f);
    engine::Camera* camera = engine::Camera::main();
    engine::SceneObject* grom = world.FindObject("Grom", true);
    if (!camera || !grom) return "the intro scene has no camera or no Grom";

    for (int i = 0; i < kIntroPictures; ++i) {
        const float t = static_cast<float>(i) / kIntroPictures; // 0..1 over the clip
        // From far and high, round and down to the three, who face the camera at the end. The
        // camera stops far enough off for Bramble's head and Selka to stay in the frame, and
        // looks at the middle of the group, which stands a little left of Grom.
        const float angle = glm::radians(-50.0f + 50.0f * t);
        const float radius = 10.0f - 3.8f * t, height = 3.6f - 1.7f * t;
        const glm::vec3 middle{-0.3f, 1.0f, 0.0f};
        camera->transform().SetPosition(
            middle + glm::vec3(radius * std::sin(angle), height - 1.0f, -radius * std::cos(angle)));
        camera->transform().LookAt(middle);
        const float hop = std::abs(std::sin(t * 6.0f * std::numbers::pi_v<float>));
        grom->transform().SetPosition({0.0f, 0.35f + 0.6f * hop, 0.0f});
        if (std::string why = visit(i, world); !why.empty()) return why;
    }
    return "";
}

PictureImage RenderIntroTrack(std::string& error) {
    PictureImage track(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIntroWidth, kIntroHeight * kIntroPictures),
        cairo_surface_destroy);
    cairo_t* cr = cairo_create(track.get());
    error = VisitIntroPictures([&](int i, engine::World&) {
        cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIntroWidth, kIntroHeight);
        std::string why = engine::FrameRenderer::Render(frame);
        if (why.empty()) {
            cairo_set_source_surface(cr, frame, 0, static_cast<double>(i) * kIntroHeight);
            cairo_paint(cr);
        }
        cairo_surface_destroy(frame);
        return why;
    });
    cairo_destroy(cr);
    cairo_surface_flush(track.get());
    return error.empty() ? track : nullptr;
}

} // namespace player
