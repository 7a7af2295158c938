#include "engine/xr/GazePointer.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/XrSystem.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// A canvas this little behind a collider still wins: it is drawn over what lies in its plane.
constexpr float kSamePlane = 1e-4f;

std::vector<Ref<SceneObject>> ChainOf(SceneObject* object) {
    std::vector<Ref<SceneObject>> chain;
    for (; object; object = object->parent())
        chain.emplace_back(object);
    return chain;
}

bool Contains(const std::vector<Ref<SceneObject>>& chain, const Ref<SceneObject>& object) {
    return std::find(chain.begin(), chain.end(), object) != chain.end();
}

} // namespace

GazePointer* GazePointer::current() {
    auto* xr = World::Current().FindSystem<XrSystem>();
    return xr ? xr->activePointer() : nullptr;
}

bool GazePointer::Raycast(const Ray& ray, float maxDistance, GazeHit& hit) {
    bool found = false;
    RaycastHit physical;
    if (Physics::Raycast(ray.origin, ray.direction, maxDistance, physical) && physical.sceneObject) {
        hit = {physical.sceneObject, physical.point, physical.distance};
        found = true;
    }
    if (auto ui = PointerEventSystem::Get().RaycastWorld(ray.origin, ray.direction, maxDistance))
        if (!found || ui->distance <= hit.distance + kSamePlane) {
            hit = {Ref<SceneObject>(ui->object), ui->worldPosition, ui->distance};
            found = true;
        }
    return found;
}

Vector3 GazePointer::AimPoint(const SceneObject& object) {
    auto colliderCentre = [](const Collider& c) { return c.transform().TransformPoint(c.center); };
    if (auto* collider = object.GetComponent<Collider>()) return colliderCentre(*collider);
    if (auto* rect = object.GetComponent<RectTransform>()) {
        Vector3 sum(0.0f);
        for (const Vector3& corner : rect->GetWorldCorners())
            sum += corner;
        return sum * 0.25f;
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
    data.pressed = pressed_;
    return data;
}

void GazePointer::Cast() {
    GazeHit now;
    Camera* camera = Camera::main();
    if (!camera ||
        !Raycast({camera->transform().position(), camera->transform().forward()}, camera->farClipPlane, now))
        now = {};
    hit_ = now;
    Hover(now.object.get());
    if (!clickOnTap || !isActiveAndEnabled()) return;
    if (Input::GetMouseButtonDown(0)) Press();
    if (Input::GetMouseButtonUp(0)) Release();
}

void GazePointer::Hover(SceneObject* hit) {
    const SceneObject* hovered = hoverChain_.empty() ? nullptr : hoverChain_.front().get();
    if (hovered == hit && (hit || hoverChain_.empty())) return;
    const std::vector<Ref<SceneObject>> before = std::exchange(hoverChain_, ChainOf(hit));
    const std::vector<Ref<SceneObject>> after = hoverChain_;
    for (const Ref<SceneObject>& left : before)
        if (left && !Contains(after, left)) SendPointerEventTo(*left, PointerEventKind::Exit, EventData());
    for (const Ref<SceneObject>& entered : after)
        if (entered && !Contains(before, entered))
            SendPointerEventTo(*entered, PointerEventKind::Enter, EventData());
}

void GazePointer::Press() {
    pressing_ = true;
    pressed_.reset();
    clickTarget_.reset();
    SceneObject* hit = hit_.object.get();
    if (!hit) return;
    Ref<SceneObject> clickTarget(FindPointerHandler(*hit, PointerEventKind::Click));
    SceneObject* taker = SendPointerEvent(*hit, PointerEventKind::Down, EventData());
    pressed_ = Ref<SceneObject>(taker ? taker : clickTarget.get());
    clickTarget_ = clickTarget;
}

void GazePointer::Release() {
    if (!std::exchange(pressing_, false)) return;
    const Ref<SceneObject> pressed = std::exchange(pressed_, {});
    const Ref<SceneObject> clickTarget = std::exchange(clickTarget_, {});
    PointerEventData data = EventData();
    data.pressed = pressed;
    if (pressed) SendPointerEventTo(*pressed, PointerEventKind::Up, data);
    SceneObject* hit = hit_.object.get();
    if (!hit || !clickTarget) return;
    if (FindPointerHandler(*hit, PointerEventKind::Click) == clickTarget.get())
        SendPointerEventTo(*clickTarget, PointerEventKind::Click, data);
}

void GazePointer::Click() {
    Press();
    Release();
}

void GazePointer::OnEnable() {
    World::Current().System<XrSystem>().Add(*this);
}

void GazePointer::OnDisable() {
    hit_ = {};
    hoverChain_.clear();
    pressed_.reset();
    clickTarget_.reset();
    pressing_ = false;
    if (auto* xr = World::Current().FindSystem<XrSystem>()) xr->Remove(*this);
}

void GazePointer::OnDestroy() {
    if (auto* xr = World::Current().FindSystem<XrSystem>()) xr->Remove(*this);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::GazePointer, "GazePointer") {
    using engine::GazePointer;
    type.Field("clickOnTap", &GazePointer::clickOnTap);
    type.Property("enabled", [](const GazePointer& p) { return p.enabled(); });
    type.Property("target",
                  [](const GazePointer& p) { return engine::Ref<engine::SceneObject>(p.target()); });
    type.Operation("Click", &GazePointer::Click);
}
