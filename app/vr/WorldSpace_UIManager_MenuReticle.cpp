// The open menu's own reticle: a dot where the gaze meets the menu, so the child sees on the menu
// where they look. Left where it was placed in the rig, it would be a second dot that stays put
// while the gaze moves.

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

void WorldSpace_UIManager::PlaceMenuReticle() {
    if (!menuReticle || !menuReticle->activeInHierarchy() || !WorldSpaceCanvas) return;
    auto* dot = menuReticle->GetComponent<engine::Image>();
    const engine::GazePointer* gaze = engine::GazePointer::current();
    const engine::SceneObject* hit = gaze ? gaze->target() : nullptr;
    const bool onMenu = hit && hit->IsChildOf(&WorldSpaceCanvas->sceneObject());
    if (dot) dot->SetEnabled(onMenu);
    if (!onMenu) return;
    // Just in front of what it marks, towards the eye, so the menu never covers it.
    const glm::vec3 point = gaze->lastHit().point;
    const glm::vec3 eye = MainCamera ? MainCamera->transform().position() : point;
    menuReticle->transform().SetPosition(point + (eye - point) * 0.02f);
}
