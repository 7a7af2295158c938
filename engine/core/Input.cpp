/*
 * Queues pointer and key events and turns them into per-frame state, which the static functions
 * read from the current world's device. Queuing changes nothing a reader can see; BeginFrame
 * applies the whole queue in arrival order. It has to run once per frame, because it also ends the
 * down and up flags of the frame before, while held state carries over.
 */
#include "engine/core/Input.h"

#include "engine/core/World.h"

namespace engine {

void InputDevice::QueuePointer(bool down, glm::vec2 pixelPosition) {
    queue_.push_back({Event::Kind::Pointer, down, pixelPosition, {}});
}
void InputDevice::QueuePointerMove(glm::vec2 pixelPosition) {
    queue_.push_back({Event::Kind::Move, false, pixelPosition, {}});
}
void InputDevice::QueueKey(std::string name, bool down) {
    queue_.push_back({Event::Kind::Key, down, {}, std::move(name)});
}

void InputDevice::BeginFrame() {
    pointerDown_ = pointerUp_ = false;
    keysDown_.clear();
    keysUp_.clear();
    for (auto& e : queue_) {
        switch (e.kind) {
        case Event::Kind::Pointer:
            pointerPosition_ = e.position;
            // Comparing with the held state ignores a repeated down. A press and release queued
            // together set both flags and leave pointerHeld_ false, so a quick tap is not lost.
            if (e.down && !pointerHeld_) pointerDown_ = true;
            if (!e.down && pointerHeld_) pointerUp_ = true;
            pointerHeld_ = e.down;
            break;
        case Event::Kind::Move:
            pointerPosition_ = e.position;
            break;
        case Event::Kind::Key:
            if (e.down) {
                // insert reports whether the key was new, so repeated downs of a held key do not
                // count as fresh presses.
                if (keysHeld_.insert(e.key).second) keysDown_.insert(e.key);
            } else if (keysHeld_.erase(e.key) > 0) {
                keysUp_.insert(e.key);
            }
            break;
        }
    }
    queue_.clear();
}

bool InputDevice::KeyHeld(std::string_view name) const {
    return keysHeld_.contains(name);
}
bool InputDevice::KeyDown(std::string_view name) const {
    return keysDown_.contains(name);
}
bool InputDevice::KeyUp(std::string_view name) const {
    return keysUp_.contains(name);
}

InputDevice& Input::device() {
    return World::Current().input();
}
bool Input::GetMouseButton(int button) {
    return button == 0 && device().pointerHeld();
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && device().pointerDown();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && device().pointerUp();
}
glm::vec2 Input::mousePosition() {
    return device().pointerPosition();
}

// The primary pointer doubles as the first touch, as on the phone.
int Input::touchCount() {
    // The frame of the release still counts as a touch, so that a caller can see its Ended phase.
    return device().pointerHeld() || device().pointerUp() ? 1 : 0;
}
Touch Input::GetTouch(int) {
    Touch t;
    t.position = device().pointerPosition();
    // Began wins when a press and its release fall in the same frame.
    t.phase = device().pointerDown() ? TouchPhase::Began
              : device().pointerUp() ? TouchPhase::Ended
                                     : TouchPhase::Stationary;
    return t;
}
bool Input::GetKey(std::string_view name) {
    return device().KeyHeld(name);
}
bool Input::GetKeyDown(std::string_view name) {
    return device().KeyDown(name);
}
bool Input::GetKeyUp(std::string_view name) {
    return device().KeyUp(name);
}
bool Input::anyKeyDown() {
    return device().anyKeyDown();
}

} // namespace engine
