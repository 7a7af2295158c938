#pragma once
// Pointer events, shared by the screen pointer (touches, the mouse) and the gaze pointer. A
// component takes an event by deriving from its handler; the pointer that hit an object sends
// the event to every handler on it that is active and enabled, and walks up to the nearest
// ancestor with a handler when the hit object has none.
//
// What a pointer sends, as the screen pointer does it (engine/ui/PointerEventSystem.h):
// - enter / exit: when the object under the pointer changes, exit to the old object and each
//   ancestor up to the one both share (not included), then enter likewise to the new ones;
//   directly, without walking up;
// - down: walks up from the hit object; the object that took it is the pressed one (when none
//   did, the nearest click handler is);
// - up: to the pressed object, wherever the pointer is now;
// - click: to the nearest click handler of the object under the pointer at the up, when it is
//   also the nearest click handler of the object the pointer went down on.

#include "engine/core/Object.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class SceneObject;

enum class PointerSource { Screen, Gaze };

struct PointerEventData {
    PointerSource source = PointerSource::Screen;
    int pointerId = 0;
    glm::vec2 position{0.0f};      // screen pixels (the screen centre for gaze)
    glm::vec3 worldPosition{0.0f}; // where the ray met the target (gaze and world canvases)
    Ref<SceneObject> target;       // the object the event is for
    Ref<SceneObject> pressed;      // the object the pointer went down on, if still held
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& event) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& event) = 0;
};
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};
// A click is a down and an up on the same object.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

enum class PointerEventKind { Enter, Exit, Down, Up, Click };

// Sends one event to the handlers of `object`, or of its nearest ancestor that has one;
// returns the object that took it (nullptr when none did).
SceneObject* SendPointerEvent(SceneObject& object, PointerEventKind kind, PointerEventData event);
// Sends one event to the handlers of `object` alone; false when it has none.
bool SendPointerEventTo(SceneObject& object, PointerEventKind kind, PointerEventData event);
// `object` or its nearest ancestor with a handler of kind; nullptr when there is none.
SceneObject* FindPointerHandler(SceneObject& object, PointerEventKind kind);

// One pointer's hover chain and press, sending enter, exit, down, up and click by the rules
// above; the screen pointer and the gaze pointer each keep one.
class PointerState {
public:
    SceneObject* hovered() const { return hoverChain_.empty() ? nullptr : hoverChain_.front().get(); }
    SceneObject* pressed() const { return pressed_.get(); }

    // The pointer is now over hit (nullptr: over nothing).
    void Hover(SceneObject* hit, const PointerEventData& data);
    void Press(SceneObject* hit, PointerEventData data);
    void Release(SceneObject* hit, PointerEventData data);
    // Forgets the hover and the press without sending anything.
    void Clear();

private:
    std::vector<Ref<SceneObject>> hoverChain_; // the object under the pointer, then its ancestors
    Ref<SceneObject> pressed_;                 // took the down (or is the click handler)
    Ref<SceneObject> clickTarget_;             // the click handler of the object the pointer went down on
};

} // namespace engine
