/*
 * Times how long the gaze has rested on one object and shows it through the fill image and the
 * selection object. LateUpdate compares the current pointer's target with the one kept from the
 * frame before, restarts the clock when they differ, and calls ShowTarget as it goes between none
 * and some. The two static queries share the Shown test: one searches down from the scene roots,
 * the other climbs from an object through its parents.
 */
#include "engine/xr/GazeReticle.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <algorithm>

namespace engine {
namespace {

bool Shown(const GazeReticle& reticle) {
    return reticle.enabled() && !reticle.destroyRequested() && reticle.sceneObject().activeInHierarchy();
}

bool AnyIn(const SceneObject& object) {
    // Nothing under an inactive object is active either, so the whole branch is skipped.
    if (!object.activeInHierarchy()) return false;
    for (const auto& component : object.components())
        if (const auto* reticle = dynamic_cast<const GazeReticle*>(component.get());
            reticle && Shown(*reticle))
            return true;
    for (const auto& child : object.children())
        if (AnyIn(*child)) return true;
    return false;
}

} // namespace

void GazeReticle::LateUpdate() {
    if (followGaze)
        if (const Camera* camera = Camera::main()) {
            const Transform& eye = camera->transform();
            Transform& self = transform();
            // Written only on a difference, so a still head leaves the transform untouched.
            if (self.position() != eye.position()) self.SetPosition(eye.position());
            if (self.rotation() != eye.rotation()) self.SetRotation(eye.rotation());
        }
    const GazePointer* pointer = GazePointer::current();
    SceneObject* target = pointer ? pointer->target() : nullptr;
    const double now = Time::state().unscaledTime;
    if (target != target_.get()) {
        const bool had = target_.get() != nullptr;
        target_ = Ref<SceneObject>(target);
        since_ = now;
        // Going straight from one target to another restarts the dwell but does not switch the
        // parts.
        if (had != (target != nullptr)) ShowTarget(target != nullptr);
    }
    // A target met at 10.0 s gives 0 that frame, 0.25 at 10.25 s, and stays at 1 from 11.0 s on.
    dwell_ = target ? static_cast<float>(std::clamp((now - since_) / kDwellSeconds, 0.0, 1.0)) : 0.0f;
    if (target)
        if (Image* fill = dwellFill.get()) fill->fillAmount = dwell_;
}

void GazeReticle::OnDisable() {
    if (target_) ShowTarget(false);
    // With the target forgotten, one still gazed at after re-enabling counts as new and dwells
    // from 0.
    target_ = {};
    dwell_ = 0.0f;
}

void GazeReticle::ShowTarget(bool on) {
    if (Image* fill = dwellFill.get()) {
        fill->fillAmount = 0.0f;
        fill->sceneObject().SetActive(on);
    }
    if (SceneObject* selection = activeSelection.get()) selection->SetActive(on);
}

bool GazeReticle::AnyShown(const World& world) {
    bool found = false;
    world.ForEachScene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            if (!found && AnyIn(*root)) found = true;
    });
    return found;
}

const GazeReticle* GazeReticle::Above(const SceneObject& object) {
    for (const SceneObject* at = &object; at; at = at->parent())
        for (const auto& component : at->components())
            if (const auto* reticle = dynamic_cast<const GazeReticle*>(component.get());
                reticle && Shown(*reticle))
                return reticle;
    return nullptr;
}

REGISTER_TYPE(GazeReticle) {
    type.Field("followGaze", &GazeReticle::followGaze);
    type.Field("dwellFill", &GazeReticle::dwellFill);
    type.Field("activeSelection", &GazeReticle::activeSelection);
    type.Property("dwell", [](const GazeReticle& r) { return r.dwell(); });
    type.Property("target", [](const GazeReticle& r) { return Ref<SceneObject>(r.target()); });
}

} // namespace engine
