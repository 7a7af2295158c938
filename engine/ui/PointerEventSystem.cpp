/*
 * Keeps the list of canvases, walks what they draw, and finds the graphic under a screen pixel or
 * on a world ray. Both ray tests go through ForEachDrawn, so what is hit follows the drawing order
 * and the state folded down from the canvases and groups above. Once a frame's loads are complete,
 * the rects are synced first, then queued clicks are sent, then the screen pointer is hit-tested
 * and passed to PointerState as hover, press and release. Objects are held by Ref wherever a
 * handler may run in between, because handlers may destroy them.
 */
#include "engine/ui/PointerEventSystem.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// Overlay rays start this far in front of the screen plane, so that elements moved towards the
// viewer (negative Z) are still met.
constexpr float kOverlayRayStart = 1.0e5f;
// World hits closer together than this count as the same distance (coplanar elements).
constexpr float kSameDistance = 1.0e-3f;

// Parents come before their children, so children are on top. The state is passed by value: what
// one child folds in does not reach its siblings. An inactive object or a canvas that is off ends
// the walk for its whole subtree.
void Visit(SceneObject& object, UiState state,
           const std::function<void(SceneObject&, const UiState&)>& visit) {
    if (!object.activeInHierarchy()) return;
    state = FoldUiState(state, object);
    if (state.canvasOff) return;
    visit(object, state);
    for (auto& child : object.children())
        Visit(*child, state, visit);
}

// A group faded to 0 lets the pointer through, while the alpha of a graphic's own colour plays no
// part here.
bool Blocks(const UiState& state) {
    return state.blocksRaycasts && state.alpha > 0.0f;
}

// One object may carry several graphics; each one that qualifies is passed on, in component order.
// An object without a RectTransform has none to offer.
template <class Fn>
void ForEachTarget(SceneObject& object, Fn&& fn) {
    auto* rect = object.GetComponent<RectTransform>();
    if (!rect) return;
    for (auto& c : object.components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (graphic && !graphic->destroyRequested() && graphic->enabled() && graphic->raycastTarget)
            fn(*graphic, *rect);
    }
}

} // namespace

PointerEventSystem& PointerEventSystem::Get() {
    return World::Current().System<PointerEventSystem>();
}

void PointerEventSystem::AddCanvas(Canvas& canvas) {
    Ref<Canvas> ref(&canvas);
    // Adding a canvas twice has no effect; a second entry would have it drawn and hit-tested
    // twice.
    if (std::find(canvases_.begin(), canvases_.end(), ref) == canvases_.end()) canvases_.push_back(ref);
}

void PointerEventSystem::RemoveCanvas(Canvas& canvas) {
    // Also drops entries whose canvas is already gone.
    std::erase_if(canvases_, [&](const Ref<Canvas>& ref) { return !ref || ref.get() == &canvas; });
}

std::vector<Canvas*> PointerEventSystem::RootCanvases(CanvasRenderMode mode) const {
    std::vector<Canvas*> roots;
    for (const Ref<Canvas>& ref : canvases_) {
        Canvas* canvas = ref.get();
        if (canvas && !canvas->destroyRequested() && canvas->isActiveAndEnabled() &&
            canvas->renderMode == mode && canvas->isRootCanvas())
            roots.push_back(canvas);
    }
    // Stable, so canvases with equal sortingOrder keep the order in which they were added.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

void PointerEventSystem::ForEachDrawn(CanvasRenderMode mode,
                                      const std::function<void(SceneObject&, const UiState&)>& visit) {
    for (Canvas* canvas : RootCanvases(mode)) {
        SceneObject& root = canvas->sceneObject();
        // Starts from the state of the parent, because Visit folds in the root's own; starting
        // from the root's state would count its groups twice.
        Visit(root, root.parent() ? UiStateOf(*root.parent()) : UiState{}, visit);
    }
}

std::optional<UiHit> PointerEventSystem::RaycastScreen(glm::vec2 pixel) {
    std::optional<UiHit> top;
    const glm::vec3 origin(pixel, -kOverlayRayStart);
    const glm::vec3 direction(0.0f, 0.0f, 1.0f);
    ForEachDrawn(CanvasRenderMode::ScreenSpaceOverlay, [&](SceneObject& object, const UiState& state) {
        if (!Blocks(state)) return;
        ForEachTarget(object, [&](Graphic& graphic, RectTransform& rect) {
            // Later in drawing order is on top.
            if (auto hit = rect.IntersectRay(origin, direction))
                top = UiHit{&object, &graphic, hit->point, 0.0f};
        });
    });
    return top;
}

std::optional<UiHit> PointerEventSystem::RaycastWorld(const glm::vec3& origin, const glm::vec3& direction,
                                                      float maxDistance) {
    std::optional<UiHit> nearest;
    // A bent canvas is hit where it is drawn, on its cylinder (CurvedCanvasSettings.h).
    std::vector<std::pair<const Canvas*, std::optional<CanvasCurve>>> curves;
    auto curveOf = [&](const Canvas* root) -> const std::optional<CanvasCurve>& {
        for (const auto& [canvas, curve] : curves)
            if (canvas == root) return curve;
        // The reference returned is good only until the next entry is added, so the caller uses it
        // at once.
        return curves.emplace_back(root, CurveOf(*root)).second;
    };
    ForEachDrawn(CanvasRenderMode::WorldSpace, [&](SceneObject& object, const UiState& state) {
        if (!Blocks(state)) return;
        ForEachTarget(object, [&](Graphic& graphic, RectTransform& rect) {
            std::optional<RectTransform::RayHit> hit;
            // Stays true when there is no root canvas or no curve, so that the plane is tested.
            // IntersectCurved reports through it whether the element's layer bends.
            bool flat = true;
            if (const Canvas* root = rect.rootCanvas())
                if (const auto& curve = curveOf(root))
                    if (auto curved = IntersectCurved(*curve, rect, origin, direction, flat))
                        hit = RectTransform::RayHit{curved->point, curved->distance};
            if (flat) {
                // Rejects graphics seen from behind or edge-on; the negated form also rejects a
                // NaN product.
                if (!(glm::dot(direction, rect.WorldNormal()) > 0.0f)) return;
                hit = rect.IntersectRay(origin, direction);
            }
            if (!hit || hit->distance > maxDistance) return;
            // Graphics come in drawing order, so within the tolerance the later one wins: after a
            // hit at 2.0, one at 2.0005 replaces it and one at 2.002 does not.
            if (!nearest || hit->distance <= nearest->distance + kSameDistance)
                nearest = UiHit{&object, &graphic, hit->point, hit->distance};
        });
    });
    return nearest;
}

void PointerEventSystem::QueueClick(SceneObject& object) {
    queuedClicks_.emplace_back(&object);
}

void PointerEventSystem::OnLoadsComplete() {
    // Both kinds of canvas are synced before any event goes out, as the hit tests and the queued
    // clicks' plane points read the rects.
    for (CanvasRenderMode mode : {CanvasRenderMode::ScreenSpaceOverlay, CanvasRenderMode::WorldSpace})
        for (Canvas* canvas : RootCanvases(mode))
            SyncRectTree(canvas->sceneObject());
    ProcessQueuedClicks();
    ProcessScreenPointer();
}

void PointerEventSystem::ProcessQueuedClicks() {
    // Taken out of the member first, so a click queued by a handler waits for the next pass and
    // does not disturb this loop.
    auto clicks = std::move(queuedClicks_);
    queuedClicks_.clear();
    for (const Ref<SceneObject>& target : clicks) {
        PointerEventData data;
        data.pointerId = -1;
        if (target) {
            if (auto* rect = target->GetComponent<RectTransform>())
                data.worldPosition = rect->WorldPlanePoint();
            // Set here by hand, as these clicks do not pass through PointerState, which otherwise
            // fills it in on release.
            data.pressed = target;
        }
        // The target is checked again before every event, since an earlier one may have destroyed
        // it.
        for (PointerEventKind kind : {PointerEventKind::Enter, PointerEventKind::Down, PointerEventKind::Up,
                                      PointerEventKind::Click, PointerEventKind::Exit})
            if (target) SendPointerEventTo(*target, kind, data);
    }
}

void PointerEventSystem::ProcessScreenPointer() {
    const InputDevice& input = World::Current().input();
    // The frame of the release counts as touching, or the release would have no object under it
    // and could not click.
    const bool touching = input.pointerHeld() || input.pointerDown() || input.pointerUp();
    PointerEventData data;
    data.position = input.pointerPosition();
    SceneObject* hit = nullptr;
    if (touching)
        if (auto found = RaycastScreen(data.position)) {
            hit = found->object;
            data.worldPosition = found->worldPosition;
        }
    overUi_ = hit != nullptr;
    // The hover handlers may destroy the object; the press and release below then get null.
    Ref<SceneObject> hitRef(hit);

    // Comes before the press, so that enter is sent ahead of down.
    pointer_.Hover(hit, data);
    // Down and up in one frame: a tap when the pointer ends up released, else a release and a
    // new press.
    const bool releaseFirst = input.pointerDown() && input.pointerUp() && input.pointerHeld();
    if (releaseFirst) pointer_.Release(hitRef.get(), data);
    if (input.pointerDown()) pointer_.Press(hitRef.get(), data);
    if (input.pointerUp() && !releaseFirst) pointer_.Release(hitRef.get(), data);
    // Comes last, so that exit follows up and click once the pointer has left the screen.
    if (!input.pointerHeld()) pointer_.Hover(nullptr, data);
}

} // namespace engine
