#include "engine/xr/GazePointer.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/XrSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// A canvas this little behind a collider still wins: it is drawn over what lies in its plane.
constexpr float kSamePlane = 1e-4f;
// A focus the gaze left this many casts ago or fewer is still the one it was on.
constexpr int kReturnCasts = 2;
// The gaze rests once it has stayed this still for this long; a head never holds stiller.
constexpr float kRestDegrees = 1.0f;
constexpr float kRestMetres = 0.05f;
constexpr float kRestSeconds = 0.3f;
// The gaze has settled on what it meets once it has turned less than this over this long: a
// look that stops takes a tenth of a second to be taken, a sweep (a child dragging the view
// round at 150 degrees a second) never settles on what it passes.
constexpr float kSettleDegrees = 1.5f;
constexpr float kSettleSeconds = 0.05f;

// What the gaze is on when it meets `hit`: parts of one button are one focus.
SceneObject* FocusOf(SceneObject& hit) {
    SceneObject* handler = FindPointerHandler(hit, PointerEventKind::Enter);
    return handler ? handler : &hit;
}

} // namespace

GazePointer* GazePointer::current() {
    auto* xr = World::Current().FindSystem<XrSystem>();
    return xr ? xr->activePointer() : nullptr;
}

// On a miss hit is left as the caller passed it, so only the return value tells whether it was
// filled.
bool GazePointer::Raycast(const Ray& ray, float maxDistance, GazeHit& hit) {
    bool found = false;
    RaycastHit physical;
    if (Physics::Raycast(ray.origin, ray.direction, maxDistance, physical) && physical.sceneObject) {
        hit = {physical.sceneObject, physical.point, physical.distance};
        found = true;
    }
    // Both casts share the ray and the limit, so their distances compare directly. With a collider
    // at 2.0, a canvas at 2.00005 replaces it and one at 2.01 does not.
    if (auto ui = PointerEventSystem::Get().RaycastWorld(ray.origin, ray.direction, maxDistance))
        if (!found || ui->distance <= hit.distance + kSamePlane) {
            hit = {Ref<SceneObject>(ui->object), ui->worldPosition, ui->distance};
            found = true;
        }
    return found;
}

Vector3 GazePointer::AimPoint(const SceneObject& object) {
    auto colliderCentre = [](const Collider& c) { return c.transform().TransformPoint(c.center); };
    // The object's own collider comes first, then its rectangle, then a collider among its
    // children; the bare position is the last resort.
    if (auto* collider = object.GetComponent<Collider>()) return colliderCentre(*collider);
    if (auto* rect = object.GetComponent<RectTransform>()) {
        Vector3 sum(0.0f);
        for (const Vector3& corner : rect->GetWorldCorners())
            sum += corner;
        const Vector3 centre = sum * 0.25f;
        // On a bent canvas, where the centre is drawn.
        if (const Canvas* root = rect->rootCanvas())
            if (const auto curve = CurveOf(*root)) {
                // The layer is worked out from the flat centre, and a layer that does not bend
                // falls through to that centre.
                const auto layer = static_cast<float>(curve->LayerOf(centre));
                const glm::vec2 at = curve->CanvasPoint(centre);
                if (curve->Bends(layer)) return curve->ToWorld(at.x, at.y, layer);
            }
        return centre;
    }
    if (auto* collider = object.GetComponentInChildren<Collider>()) return colliderCentre(*collider);
    return object.transform().position();
}

PointerEventData GazePointer::EventData() const {
    PointerEventData data;
    data.source = PointerSource::Gaze;
    data.pointerId = kPointerId;
    data.position = {Screen::width() * 0.5f, Screen::height() * 0.5f};
    data.worldPosition = hit_.point;
    data.pressed = Ref<SceneObject>(pointer_.pressed());
    return data;
}

void GazePointer::Cast() {
    GazeHit now;
    Camera* camera = Camera::main();
    if (!camera) {
        hit_ = {};
        Forget();
        pointer_.Hover(nullptr, EventData());
        return;
    }
    const Ray ray{camera->transform().position(), camera->transform().forward()};
    TrackRest(ray);
    const bool steady = TrackSettle(ray.direction);
    if (!Raycast(ray, camera->farClipPlane, now)) now = {};
    hit_ = now;
    Follow(now.object.get(), camera->farClipPlane, steady);
    lastRay_ = ray;
    hasLastRay_ = true;
    pointer_.Hover(target(), EventData());
    if (!clickOnTap || !isActiveAndEnabled()) return;
    if (Input::GetMouseButtonDown(0)) pointer_.Press(hit_.object.get(), EventData());
    if (Input::GetMouseButtonUp(0)) pointer_.Release(hit_.object.get(), EventData());
}

void GazePointer::Follow(SceneObject* hit, float maxDistance, bool steady) {
    SceneObject* focus = hit ? FocusOf(*hit) : nullptr;
    if (focus != focus_.get()) {
        if (focus_ && focus_ != withheld_ && !settling_) {
            left_ = focus_;
            castsSinceLeft_ = 0;
        }
        withheld_ = {};
        settling_ = false;
        const bool justLeft = focus && focus == left_.get() && castsSinceLeft_ <= kReturnCasts;
        const bool resting = hasLastRay_ && Time::unscaledTime() - restSince_ >= kRestSeconds;
        if (focus && resting && !justLeft) {
            // Last frame's ray meets it now: it came to the gaze, the gaze did not go to it.
            GazeHit before;
            if (Raycast(lastRay_, maxDistance, before) && before.object && FocusOf(*before.object) == focus)
                withheld_ = Ref<SceneObject>(focus);
        }
        settling_ = focus && !withheld_ && !justLeft && !steady;
        focus_ = Ref<SceneObject>(focus);
    } else if (settling_ && steady) {
        settling_ = false;
    }
    if (castsSinceLeft_ <= kReturnCasts) ++castsSinceLeft_;
}

void GazePointer::TrackRest(const Ray& ray) {
    const float cosine = glm::dot(ray.direction, restRay_.direction);
    const bool still = hasLastRay_ && cosine >= std::cos(glm::radians(kRestDegrees)) &&
                       glm::distance(ray.origin, restRay_.origin) <= kRestMetres;
    if (still) return;
    restRay_ = ray;
    restSince_ = Time::unscaledTime();
}

bool GazePointer::TrackSettle(const Vector3& direction) {
    const float now = Time::unscaledTime();
    recent_.push_back({now, direction});
    // One direction from before the window stays, so the window is always covered.
    while (recent_.size() > 1 && recent_[1].time <= now - kSettleSeconds)
        recent_.pop_front();
    const float cosine = std::cos(glm::radians(kSettleDegrees));
    return std::ranges::all_of(recent_,
                               [&](const Heading& h) { return glm::dot(h.direction, direction) >= cosine; });
}

void GazePointer::Forget() {
    focus_ = {};
    withheld_ = {};
    settling_ = false;
    recent_.clear();
    left_ = {};
    hasLastRay_ = false;
}

// Works regardless of clickOnTap, and casts no new ray.
void GazePointer::Click() {
    pointer_.Press(hit_.object.get(), EventData());
    pointer_.Release(hit_.object.get(), EventData());
}

void GazePointer::OnEnable() {
    World::Current().System<XrSystem>().Add(*this);
}

void GazePointer::OnDisable() {
    hit_ = {};
    Forget();
    pointer_.Clear();
    if (auto* xr = World::Current().FindSystem<XrSystem>()) xr->Remove(*this);
}

void GazePointer::OnDestroy() {
    // A pointer that was disabled before being destroyed can get here already removed, so Remove
    // has to accept one it no longer holds.
    if (auto* xr = World::Current().FindSystem<XrSystem>()) xr->Remove(*this);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::GazePointer, "GazePointer") {
    using engine::GazePointer;
    type.Field("clickOnTap", &GazePointer::clickOnTap);
    type.Property("enabled", [](const GazePointer& p) { return p.enabled(); });
    type.Property("target",
                  [](const GazePointer& p) { return engine::Ref<engine::SceneObject>(p.target()); });
    type.Property("withholding", [](const GazePointer& p) { return p.withholding(); });
    type.Property("settling", [](const GazePointer& p) { return p.settling(); });
    type.Property("hit", [](const GazePointer& p) { return p.lastHit().object; });
    type.Operation("Click", &GazePointer::Click);
}
