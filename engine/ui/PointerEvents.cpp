/*
 * Delivers pointer events to the handler components of scene objects and keeps the hover and press
 * state of one pointer. SendOne maps an event kind to its handler interface and SendTo calls the
 * matching components. Down events climb from the hit object to the first ancestor that takes
 * them, while enter, exit, up and click go to one chosen object. PointerState replaces its fields
 * before it sends what depends on them, because a handler may call back into it or destroy
 * objects.
 */
#include "engine/ui/PointerEvents.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Components that are not Behaviours have no enabled state, so they listen until their destruction
// is requested.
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

// Calls every listening handler on the object, not just the first, and tells whether there was
// one.
template <class Handler, class Call>
bool SendTo(SceneObject& object, Call call) {
    // Copy: a handler may add or remove components, or destroy the object.
    std::vector<Ref<Component>> components;
    for (auto& c : object.components())
        components.emplace_back(c.get());
    bool taken = false;
    for (auto& ref : components) {
        Component* c = ref.get();
        // Checked just before each call, as an earlier handler may have removed or disabled this
        // component.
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

// Climbs until an object takes the event, and returns that object, or null if its own handler
// destroyed it.
SceneObject* SendPointerEvent(SceneObject& object, PointerEventKind kind, PointerEventData event) {
    for (SceneObject* at = &object; at; at = at->parent()) {
        Ref<SceneObject> keep(at);
        event.target = keep;
        if (SendOne(*at, kind, event)) return keep.get();
        // Once the object is gone its parent can no longer be read, so the climb ends.
        if (!keep) return nullptr;
    }
    return nullptr;
}

bool SendPointerEventTo(SceneObject& object, PointerEventKind kind, PointerEventData event) {
    event.target = Ref<SceneObject>(&object);
    return SendOne(object, kind, event);
}

// Runs no handler; the search begins with the object itself.
SceneObject* FindPointerHandler(SceneObject& object, PointerEventKind kind) {
    for (SceneObject* at = &object; at; at = at->parent())
        if (Handles(*at, kind)) return at;
    return nullptr;
}

namespace {
// From the object up to its root; empty for null.
std::vector<Ref<SceneObject>> ChainOf(SceneObject* object) {
    std::vector<Ref<SceneObject>> chain;
    for (SceneObject* at = object; at; at = at->parent())
        chain.emplace_back(at);
    return chain;
}

bool Contains(const std::vector<Ref<SceneObject>>& chain, const Ref<SceneObject>& object) {
    return std::find(chain.begin(), chain.end(), object) != chain.end();
}
} // namespace

void PointerState::Hover(SceneObject* hit, const PointerEventData& data) {
    // With nothing hit, the chain must be empty as well: the hovered object may have been
    // destroyed while its ancestors are still waiting for their exit.
    if (hovered() == hit && (hit || hoverChain_.empty())) return;
    const std::vector<Ref<SceneObject>> before = std::exchange(hoverChain_, ChainOf(hit));
    const std::vector<Ref<SceneObject>> after = hoverChain_; // a copy: handlers may hover anew
    // Only the difference between the chains gets events: moving between two children of one panel
    // sends exit to the first and enter to the second, and nothing to the panel. Exits all go out
    // before enters.
    for (const Ref<SceneObject>& left : before)
        if (left && !Contains(after, left)) SendPointerEventTo(*left, PointerEventKind::Exit, data);
    for (const Ref<SceneObject>& entered : after)
        if (entered && !Contains(before, entered))
            SendPointerEventTo(*entered, PointerEventKind::Enter, data);
}

void PointerState::Press(SceneObject* hit, PointerEventData data) {
    pressed_.reset();
    clickTarget_.reset();
    if (!hit) return;
    // Looked up before the down is sent, since a down handler may change the tree.
    Ref<SceneObject> clickTarget(FindPointerHandler(*hit, PointerEventKind::Click));
    SceneObject* taker = SendPointerEvent(*hit, PointerEventKind::Down, data);
    // The object that took the down will get the up; if none did, the click handler stands in.
    pressed_ = Ref<SceneObject>(taker ? taker : clickTarget.get());
    clickTarget_ = clickTarget;
}

void PointerState::Release(SceneObject* hit, PointerEventData data) {
    // Emptied before any event goes out, so a press started inside a handler is not wiped
    // afterwards.
    const Ref<SceneObject> pressed = std::exchange(pressed_, {});
    const Ref<SceneObject> clickTarget = std::exchange(clickTarget_, {});
    const Ref<SceneObject> hitRef(hit); // the up may destroy it
    data.pressed = pressed;
    // Sent wherever the pointer is released, even off the object.
    if (pressed) SendPointerEventTo(*pressed, PointerEventKind::Up, data);
    if (!hitRef || !clickTarget) return;
    // Compares click handlers and not the objects hit, so pressing a button's label and releasing
    // on its icon still clicks the button.
    if (FindPointerHandler(*hitRef, PointerEventKind::Click) == clickTarget.get())
        SendPointerEventTo(*clickTarget, PointerEventKind::Click, data);
}

// Forgets the state without sending exit or up.
void PointerState::Clear() {
    hoverChain_.clear();
    pressed_.reset();
    clickTarget_.reset();
}

} // namespace engine
