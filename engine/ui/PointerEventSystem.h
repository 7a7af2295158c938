#pragma once
// The screen pointer of the 2D interface, and the hit tests the other pointers use.
//
// Every frame, at step 2 once the scene loads of the frame have completed, it brings the rects
// of the enabled canvases up to date and reads the primary pointer (engine/core/Input.h). The
// pointer acts as a finger does: it is over something only while it touches the screen, from
// the frame it goes down to the frame it goes up. It hits the topmost graphic under it among the
// overlay canvases: drawing order is ascending canvas `sortingOrder`, then the tree order inside
// a canvas (later on top). A graphic is hit when it is a raycast target, active and enabled,
// shown (IsShown in CanvasGroup.h) and no canvas group above it lets the pointer through. Events
// go out as PointerEvents.h says: in a frame, enter first, then down; at the release, up, click,
// then exit.
//
// Hits and UiHit pointers are good for the current frame only.

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerEvents.h"

#include <glm/glm.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace engine {

class Graphic;

struct UiHit {
    SceneObject* object = nullptr; // the graphic's object
    Graphic* graphic = nullptr;
    glm::vec3 worldPosition{0.0f}; // where the ray met it (screen pixels on overlay canvases)
    float distance = 0.0f;         // along the ray (world hits)
};

class PointerEventSystem final : public WorldSystem {
public:
    // The current world's system, made on first use.
    static PointerEventSystem& Get();

    // The topmost graphic under a screen pixel (origin at the lower left) on the overlay canvases.
    std::optional<UiHit> RaycastScreen(glm::vec2 pixel);
    // The nearest graphic a world ray meets on the world-space canvases. Only front faces count:
    // the ray must run along the graphic's forward axis, as a viewer facing it looks. A bent
    // canvas (CurvedCanvasSettings.h) is met on its cylinder, from the inside. Between graphics at
    // the same distance the one drawn later wins.
    std::optional<UiHit> RaycastWorld(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity());

    // Visits every active object of the enabled root canvases of one mode in drawing order
    // (bottom first), with what the canvases and groups on it and above it say. Nested canvases
    // draw with their root. The visitor must not change the tree.
    void ForEachDrawn(CanvasRenderMode mode, const std::function<void(SceneObject&, const UiState&)>& visit);

    // The screen pointer: the object it is over, the one it went down on.
    SceneObject* hovered() const { return pointer_.hovered(); }
    SceneObject* pressed() const { return pointer_.pressed(); }
    // The pointer touched a graphic of an overlay canvas at this frame's pointer pass.
    bool pointerOverUi() const { return overUi_; }

    // A whole click sent straight to object at the next pointer pass (enter, down, up, click,
    // exit), without a hit test: for pointers that do not live on the screen.
    void QueueClick(SceneObject& object);

    void OnLoadsComplete() override;

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

private:
    std::vector<Canvas*> RootCanvases(CanvasRenderMode mode) const;
    void ProcessScreenPointer();
    void ProcessQueuedClicks();

    std::vector<Ref<Canvas>> canvases_;
    PointerState pointer_; // the screen pointer
    bool overUi_ = false;
    std::vector<Ref<SceneObject>> queuedClicks_;
};

} // namespace engine
