/*
 * Finds the canvases around an object and works out how a root overlay canvas fits the screen. The
 * lookups walk up the parent chain, and drivesLayout builds on them to decide whether a canvas
 * follows the screen at all. Scale, size and pose all derive from the current screen size on each
 * call, so nothing here goes stale after a resize. Enabling and disabling add and remove the
 * canvas in the pointer event system.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/PointerEventSystem.h"

namespace engine {

Canvas* CanvasOf(const SceneObject& object) {
    for (const SceneObject* at = &object; at; at = at->parent())
        if (auto* canvas = at->GetComponent<Canvas>()) return canvas;
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    const SceneObject* parent = sceneObject().parent();
    return !parent || !CanvasOf(*parent);
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // No early exit: each canvas met higher up replaces the last one, so the outermost wins.
    for (const SceneObject* at = sceneObject().parent(); at; at = at->parent())
        if (auto* canvas = at->GetComponent<Canvas>()) root = canvas;
    return root;
}

bool Canvas::drivesLayout() const {
    return renderMode == CanvasRenderMode::ScreenSpaceOverlay && isRootCanvas();
}

float Canvas::scaleFactor() const {
    if (!drivesLayout()) return 1.0f;
    auto* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1.0f;
    return scaler->ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

glm::vec2 Canvas::overlaySize() const {
    // With a 1920 by 1080 screen and a factor of 2 this gives 960 by 540 units, which the pose's
    // scale stretches back over the full screen.
    return glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) /
           scaleFactor();
}

void Canvas::ApplyOverlayPose() const {
    if (!drivesLayout()) return;
    Transform& t = transform();
    const glm::vec3 centre(Screen::width() * 0.5f, Screen::height() * 0.5f, 0.0f);
    if (t.position() != centre) t.SetPosition(centre);
    if (t.rotation() != math::Identity()) t.SetRotation(math::Identity());
    const float s = scaleFactor();
    t.SetLocalScale({s, s, s});
}

void Canvas::OnEnable() {
    World::Current().System<PointerEventSystem>().AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (auto* system = World::Current().FindSystem<PointerEventSystem>()) system->RemoveCanvas(*this);
}

REGISTER_TYPE(CanvasRenderMode) {
    type.Enum({{"ScreenSpaceOverlay", 0}, {"WorldSpace", 1}});
}

REGISTER_TYPE(Canvas) {
    type.Field("renderMode", &Canvas::renderMode);
    type.Field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace engine
