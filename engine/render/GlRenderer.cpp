#include "engine/render/GlRenderer.h"

#include "engine/fx/Light.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/fx/SkyGradient.h"
#include "engine/render/gl/ArBackdrop.h"
#include "engine/render/gl/CameraBackdrop.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/MeshBatcher.h"
#include "engine/render/gl/OverlayLayer.h"
#include "engine/render/gl/Particles.h"
#include "engine/render/gl/ReticlePass.h"
#include "engine/render/gl/ScreenQuad.h"
#include "engine/render/gl/SkyPass.h"
#include "engine/render/gl/StereoEyes.h"
#include "engine/render/gl/WorldCanvasPass.h"
#include "engine/tracking/ImageTargetBehaviour.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XrSystem.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <ctime>
#include <vector>

namespace engine::render {
namespace {

double GlRendererThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

} // namespace

// A frame: one walk over the world gathers what it draws; each eye is then drawn by the passes
// in order (backdrop, shapes in groups, world-space canvases, reticle), and the overlay and the
// caller's picture go over the whole view.
struct GlRenderer::Impl {
    gl::UniformCache uniforms;
    gl::MeshBatcher meshes;
    gl::ScreenQuad screen;
    gl::ArBackdrop backdrop;
    gl::CameraBackdrop cameraBackdrop;
    gl::SkyPass sky;
    gl::WorldCanvasPass worldCanvases;
    gl::ReticlePass reticle;
    gl::OverlayLayer overlay;
    gl::EyeTarget eyeTarget;
    FrameStats* stats = nullptr;

    // What a frame draws, found in one walk over the world: the lights, the sky, the page the
    // tracker found (AR mode), the shapes (their depth set for each eye) and the particle systems.
    struct Contents {
        gl::LightSet lights;
        const SkyGradient* sky = nullptr;
        const ImageTargetBehaviour* page = nullptr;     // the first found page: the stand-in pose's
        std::vector<const ImageTargetBehaviour*> pages; // every found page, each on its plane
        std::vector<gl::DrawItem> items;
        std::vector<const SceneObject*> emitters;
    } contents;

    std::string Init() {
        std::string error = meshes.Init(uniforms);
        if (error.empty()) error = screen.Init(uniforms);
        if (error.empty()) error = overlay.Init(uniforms);
        if (error.empty()) error = reticle.Init(uniforms);
        if (error.empty()) error = sky.Init(uniforms);
        return error;
    }

    void Gather(const World& world) {
        contents.lights = gl::LightSet{};
        contents.sky = nullptr;
        contents.page = nullptr;
        contents.pages.clear();
        contents.items.clear();
        contents.emitters.clear();
        world.ForEachScene([&](const Scene& scene) {
            for (const auto& root : scene.roots())
                GatherFrom(*root, false);
        });
        gl::LightSet& set = contents.lights;
        if (set.count == 0) {
            // A scene without lights is still seen in the round: a soft key light from above.
            set.count = 1;
            set.position[0] = glm::vec4(glm::normalize(glm::vec3(0.35f, 0.85f, -0.4f)), 0.0f);
            set.color[0] = glm::vec3(0.7f);
        } else {
            set.ambient = glm::vec3(0.3f);
        }
    }

    // A renderer whose MeshFilter names no shape is drawn by its parts (renderers below it):
    // while it is disabled they are hidden too, so a character shows and hides as one.
    void GatherFrom(const SceneObject& object, bool hidden) {
        if (!object.activeInHierarchy()) return;
        gl::LightSet& set = contents.lights;
        if (const Light* light = gl::Enabled<Light>(object); light && set.count < gl::kMaxLights) {
            const int i = set.count++;
            set.color[i] = glm::vec3(light->color) * std::max(light->intensity, 0.0f);
            if (light->type == LightType::Directional)
                set.position[i] = glm::vec4(-object.transform().forward(), 0.0f);
            else
                set.position[i] = glm::vec4(object.transform().position(), 1.0f);
            set.range[i] = std::max(light->range, 0.001f);
        }
        if (!contents.sky) contents.sky = gl::Enabled<SkyGradient>(object);
        if (const auto* target = gl::Enabled<ImageTargetBehaviour>(object); target && target->isFound()) {
            if (!contents.page) contents.page = target;
            contents.pages.push_back(target);
        }
        const ParticleSystem* system = gl::Enabled<ParticleSystem>(object);
        if (system && system->particleCount() > 0) contents.emitters.push_back(&object);
        if (!hidden) {
            const auto* filter = object.GetComponent<MeshFilter>();
            const Renderer* renderer = gl::Enabled<Renderer>(object);
            if (filter && filter->mesh == MeshShape::None) {
                hidden = !renderer && object.GetComponent<Renderer>();
            } else if (renderer && !object.GetComponent<ParticleSystem>()) {
                const MeshShape shape = filter ? filter->mesh : MeshShape::None;
                // A marker (no filter) keeps its size whatever the object's scale.
                const glm::mat4 model = filter
                                            ? object.transform().localToWorldMatrix()
                                            : glm::translate(glm::mat4(1.0f), object.transform().position());
                contents.items.push_back({&object, &renderer->sharedMaterial(), shape, model, 0.0f});
            }
        }
        for (const auto& child : object.children())
            GatherFrom(*child, hidden);
    }

    void DrawScene(World& world, const Camera& camera, const gl::Eye& eye, int viewWidth, int viewHeight) {
        const float aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
        const ImageTargetBehaviour* page = contents.page;
        glClearColor(gl::UnitInterval(camera.backgroundColor.r), gl::UnitInterval(camera.backgroundColor.g),
                     gl::UnitInterval(camera.backgroundColor.b), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // A real camera's picture while it feeds the running tracker (the printed page is in it),
        // else the stand-in table and the page's own picture while a page is found.
        const auto* tracker = world.FindSystem<TrackerSystem>();
        const bool cameraPicture =
            tracker && tracker->imageTrackerRunning() && !tracker->cameraFrame().rgba.empty();
        if (cameraPicture)
            cameraBackdrop.Draw(tracker->cameraFrame(), viewWidth, viewHeight, screen, *stats);
        else if (page)
            backdrop.DrawCameraPicture(screen, *stats);
        else if (contents.sky)
            sky.Draw(*contents.sky, eye, *stats);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        meshes.Begin(eye, contents.lights, *stats);
        if (!cameraPicture)
            for (const ImageTargetBehaviour* found : contents.pages)
                backdrop.DrawPage(*found, tracker, meshes);
        std::vector<const gl::DrawItem*> opaque, translucent;
        for (gl::DrawItem& item : contents.items) {
            item.depth = glm::dot(glm::vec3(item.model[3]) - eye.position, eye.rotation[2]);
            if (item.depth < camera.nearClipPlane * 0.5f && item.shape == MeshShape::None) continue;
            (item.material->color.a < 0.999f ? translucent : opaque).push_back(&item);
        }
        std::stable_sort(translucent.begin(), translucent.end(),
                         [](const gl::DrawItem* a, const gl::DrawItem* b) { return a->depth > b->depth; });
        // Shapes that look alike go in one call each: first the opaque, then the translucent
        // far to near and the particles, from one buffer of instances.
        meshes.ClearGroups();
        meshes.AddOpaque(opaque);
        for (const gl::DrawItem* item : translucent)
            meshes.AddBlended(*item);
        gl::AddParticles(contents.emitters, eye, meshes);
        meshes.UploadGroups();
        meshes.DrawOpaqueGroups();
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        meshes.DrawBlendedGroups();
        glDepthMask(GL_TRUE);
        worldCanvases.Draw(world, eye, meshes, *stats);
        reticle.Draw(world, aspect, *stats);
        glDisable(GL_BLEND);
    }

    void Draw(World* world, int width, int height, GLuint framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        const Camera* camera = world ? Camera::main() : nullptr;
        if (!camera) {
            constexpr glm::vec4 kDefaultBackground{0.08f, 0.08f, 0.1f, 1.0f};
            glClearColor(kDefaultBackground.r, kDefaultBackground.g, kDefaultBackground.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (world) overlay.Draw(*world, width, height, screen, *stats);
            overlay.DrawHud(width, height, screen, *stats);
            return;
        }
        const auto* xr = world->FindSystem<XrSystem>();
        const bool stereo = xr && xr->stereo();
        Gather(*world);
        const ImageTargetBehaviour* page = contents.page;
        glm::vec3 position = camera->sceneObject().transform().position();
        glm::quat rotation = camera->sceneObject().transform().rotation();
        // The tracker puts the camera over the page it sees; until it has, the view is a stand-in
        // pose over the page, as a phone would be held.
        if (page && camera->WorldToViewportPoint(page->sceneObject().transform().position()).z <=
                        camera->nearClipPlane)
            gl::ArBackdrop::StandInPose(page->sceneObject(), position, rotation);
        if (!stereo) {
            const float aspect = static_cast<float>(width) / static_cast<float>(height);
            DrawScene(*world, *camera, gl::MakeEye(*camera, position, rotation, aspect, 0.0f), width, height);
        } else {
            const int eyeWidth = std::max(1, width / 2);
            const float aspect = static_cast<float>(eyeWidth) / static_cast<float>(height);
            eyeTarget.Ensure(eyeWidth, height);
            for (int side = 0; side < 2; ++side) {
                glBindFramebuffer(GL_FRAMEBUFFER, eyeTarget.framebuffer());
                glViewport(0, 0, eyeWidth, height);
                const float shift = (side == 0 ? -0.5f : 0.5f) * kEyeSeparation;
                DrawScene(*world, *camera, gl::MakeEye(*camera, position, rotation, aspect, shift), eyeWidth,
                          height);
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
                glViewport(side * eyeWidth, 0, eyeWidth, height);
                glDisable(GL_DEPTH_TEST);
                screen.DrawThroughLens(eyeTarget.color(), gl::kLensK1, gl::kLensK2, aspect, *stats);
            }
        }
        // A viewer shows the eye views only: screen overlays have no place between the lenses.
        const double overlayStart = GlRendererThreadSeconds();
        if (!stereo) overlay.Draw(*world, width, height, screen, *stats);
        overlay.DrawHud(width, height, screen, *stats);
        stats->overlayCpuSeconds = GlRendererThreadSeconds() - overlayStart;
    }
};

// Makes no GL calls, so a renderer can exist before there is a context; Init does that work.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() = default;

void GlRenderer::SetHud(std::function<void(cairo_t*, int, int)> paint, std::uint64_t digest) {
    impl_->overlay.SetHud(std::move(paint), digest);
}

std::string GlRenderer::Init() {
    return impl_->Init();
}

// Starts the counts from 0 and points Impl at them before anything is drawn, so that they describe
// this one frame, both eyes together.
void GlRenderer::Draw(World* world, int width, int height, unsigned framebuffer) {
    stats_ = FrameStats{};
    impl_->stats = &stats_;
    impl_->Draw(world, width, height, framebuffer);
}

} // namespace engine::render
