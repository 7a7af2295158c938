#include "engine/ui/PointerEvents.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <vector>

namespace engine {
namespace {

bool Listens(const Component& c) {
    if (c.destroyRequested()) return false;
    auto* behaviour = dynamic_cast<const Behaviour*>(&c);
    return !behaviour || behaviour->isActiveAndEnabled();
}

template <class Handler>
bool HasHandler(const SceneObject& object) {
    for (auto& c : object.components())
        if (dynamic_cast<const Handler*>(c.get()) && Listens(*c)) return true;
    return false;
}

template <class Handler, class Call>
bool SendTo(SceneObject& object, Call call) {
    // Copy: a handler may add or remove components, or destroy the object.
    std::vector<Ref<Component>> components;
    for (auto& c : object.components())
        components.emplace_back(c.get());
    bool taken = false;
    for (auto& ref : components) {
        Component* c = ref.get();
        if (!c || !Listens(*c)) continue;
        if (auto* handler = dynamic_cast<Handler*>(c)) {
            call(*handler);
            taken = true;
        }
    }
    return taken;
}

bool Handles(const SceneObject& object, PointerEventKind kind) {
    switch (kind) {
    case PointerEventKind::Enter:
        return HasHandler<PointerEnterHandler>(object);
    case PointerEventKind::Exit:
        return HasHandler<PointerExitHandler>(object);
    case PointerEventKind::Down:
        return HasHandler<PointerDownHandler>(object);
    case PointerEventKind::Up:
        return HasHandler<PointerUpHandler>(object);
    case PointerEventKind::Click:
        return HasHandler<PointerClickHandler>(object);
    }
    return false;
}

bool SendOne(SceneObject& object, PointerEventKind kind, const PointerEventData& event) {
    switch (kind) {
    case PointerEventKind::Enter:
        return SendTo<PointerEnterHandler>(object, [&](auto& h) { h.OnPointerEnter(event); });
    case PointerEventKind::Exit:
        return SendTo<PointerExitHandler>(object, [&](auto& h) { h.OnPointerExit(event); });
    case PointerEventKind::Down:
        return SendTo<PointerDownHandler>(object, [&](auto& h) { h.OnPointerDown(event); });
    case PointerEventKind::Up:
        return SendTo<PointerUpHandler>(object, [&](auto& h) { h.OnPointerUp(event); });
    case PointerEventKind::Click:
        return SendTo<PointerClickHandler>(object, [&](auto& h) { h.OnPointerClick(event); });
    }
    return false;
}

} // namespace

SceneObject* SendPointerEvent(SceneObject& object, PointerEventKind kind, PointerEventData event) {
    for (SceneObject* at = &object; at; at = at->parent()) {
        Ref<SceneObject> keep(at);
        event.target = keep;
        if (SendOne(*at, kind, event)) return keep.get();
        if (!keep) return nullptr;
    }
    return nullptr;
}

bool SendPointerEventTo(SceneObject& object, PointerEventKind kind, PointerEventData event) {
    event.target = Ref<SceneObject>(&object);
    return SendOne(object, kind, event);
}

SceneObject* FindPointerHandler(SceneObject& object, PointerEventKind kind) {
    for (SceneObject* at = &object; at; at = at->parent())
        if (Handles(*at, kind)) return at;
    return nullptr;
}

} // namespace engine
