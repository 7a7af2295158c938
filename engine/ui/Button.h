#pragma once
// A button: clicked by the pointer (a tap, or the gaze pointer's click) when it is clickable, it
// calls its scene-file bindings in order, then the listeners added from code.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/ui/PointerEvents.h"

#include <functional>
#include <vector>

namespace engine {

class Button : public Behaviour, public PointerClickHandler {
public:
    bool interactable = true;
    std::vector<Binding> onClick;

    void AddListener(std::function<void()> listener);
    // Skipped once owner is gone, so the listener never outlives what it touches.
    void AddListener(Object* owner, std::function<void()> listener);
    void RemoveAllListeners();

    // Active and enabled, interactable, shown (see IsShown in CanvasGroup.h) and not locked by a
    // canvas group.
    bool IsClickable() const;
    // Raises the click whatever the button's state: bindings, then listeners. For code that
    // clicks on the user's behalf (a gaze dwell).
    void Invoke();

    // Invokes when clickable; a hidden or locked button does nothing.
    void OnPointerClick(const PointerEventData& event) override;

private:
    struct Listener {
        bool owned = false;
        Ref<Object> owner;
        std::function<void()> call;
    };
    std::vector<Listener> listeners_;
};

} // namespace engine
