#pragma once
// The root of a 2D interface: a screen-space overlay drawn over the view, or a rectangle placed
// in the world.
//
// An overlay canvas that is not inside another canvas drives its own Transform: it sits at the
// screen centre, unrotated, scaled by its scale factor (see CanvasScaler.h), and its rect is the
// screen divided by that factor. World space under it is therefore screen pixels, origin at the
// lower left. Overlay canvases draw in ascending `sortingOrder` (ties in scene order); a canvas
// inside another takes part in its parent's drawing.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

enum class CanvasRenderMode : std::int32_t { ScreenSpaceOverlay = 0, WorldSpace = 1 };

class Canvas : public Behaviour {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;

    // No canvas above this one.
    bool isRootCanvas() const;
    // The outermost canvas of this one's tree (this one when it is a root).
    Canvas* rootCanvas() const;
    // A root overlay canvas: it sizes and places itself from the screen.
    bool drivesLayout() const;
    // The root overlay canvas's scale (its CanvasScaler's, when it has an enabled one); 1 otherwise.
    float scaleFactor() const;
    // The screen in canvas units: screen pixels over the scale factor.
    glm::vec2 overlaySize() const;
    // Puts a layout-driving canvas's Transform where the screen wants it.
    void ApplyOverlayPose() const;

    // Enabled canvases are what the pointer event system draws and hits.
    void OnEnable() override;
    void OnDisable() override;
};

// The nearest canvas on object or above it; nullptr when there is none.
Canvas* CanvasOf(const SceneObject& object);

} // namespace engine
