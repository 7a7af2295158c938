/*
 * Declares the input state of a frame and a static front for reading it. InputDevice owns the
 * event queue and the state derived from it; Input holds nothing itself and forwards to the device
 * of the current world.
 */
#pragma once
// Pointer, touch and key state of the current frame, fed by the device model.

#include <glm/glm.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// Events are queued by the player or the window and applied at the start of the next frame.
class InputDevice {
public:
    void QueuePointer(bool down, glm::vec2 pixelPosition);
    void QueuePointerMove(glm::vec2 pixelPosition);
    void QueueKey(std::string name, bool down);
    void BeginFrame();

    bool pointerHeld() const { return pointerHeld_; }
    bool pointerDown() const { return pointerDown_; }
    bool pointerUp() const { return pointerUp_; }
    glm::vec2 pointerPosition() const { return pointerPosition_; }
    bool KeyHeld(std::string_view name) const;
    bool KeyDown(std::string_view name) const;
    bool KeyUp(std::string_view name) const;
    // True only in the frame of a press, not while something is held; the pointer counts as a key.
    bool anyKeyDown() const { return !keysDown_.empty() || pointerDown_; }

private:
    // Pointer and move events use position, key events use key. A move is queued with down set to
    // false, which is not read.
    struct Event {
        enum class Kind { Pointer, Move, Key } kind;
        bool down;
        glm::vec2 position;
        std::string key;
    };
    std::vector<Event> queue_;
    bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
    glm::vec2 pointerPosition_{0.0f};
    // std::less<> allows lookup by string_view without building a std::string. A key pressed and
    // released in one frame is in both keysDown_ and keysUp_.
    std::set<std::string, std::less<>> keysHeld_, keysDown_, keysUp_;
};

class Input {
public:
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static glm::vec2 mousePosition();
    static int touchCount();
    // The index is ignored, as there is only one touch. Check touchCount first: without a touch
    // this still returns the last pointer position.
    static Touch GetTouch(int index);
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    static bool anyKeyDown();
    static InputDevice& device();
};

} // namespace engine
