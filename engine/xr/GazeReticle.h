#pragma once
// A reticle the scene draws for the gaze: put one on the object that holds the reticle's
// pictures (a world-space canvas or its parent). While one is enabled on an active object the
// renderer draws no reticle of its own, and it draws the world-space canvases under it after the
// rest of the scene, over it, so the gaze is never lost behind what it looks at (GlRenderer.h).
//
// Each frame (LateUpdate, after the head and the cameras have moved) it follows the gaze when
// `followGaze` is set: its object takes the main camera's position and rotation, so what is laid
// out in front of it stays at the centre of the view. While the casting gaze pointer rests on a
// target, `dwell` runs from 0 to 1 over kDwellSeconds of unscaled time and `dwellFill` shows it
// as its fill; `activeSelection` is shown when the gaze comes onto a target. When the gaze leaves
// its target both are hidden and the fill goes back to 0. The parts are switched only as the gaze
// changes targets, so a script may show or hide them in between.

#include "engine/core/Component.h"

namespace engine {

class Image;
class World;

class GazeReticle final : public Behaviour {
public:
    static constexpr float kDwellSeconds = 1.0f;

    bool followGaze = true;
    Ref<Image> dwellFill;
    Ref<SceneObject> activeSelection;

    // How far the dwell on the current target has run, 0..1 (0 without a target).
    float dwell() const { return dwell_; }
    SceneObject* target() const { return target_.get(); }

    void LateUpdate() override;
    void OnDisable() override; // the parts go back to rest

    // An enabled reticle on an active object of the world's loaded scenes: the view has one.
    static bool AnyShown(const World& world);
    // The enabled reticle on object or above it, if any.
    static const GazeReticle* Above(const SceneObject& object);

private:
    void ShowTarget(bool on);

    Ref<SceneObject> target_;
    double since_ = 0.0;
    float dwell_ = 0.0f;
};

} // namespace engine
