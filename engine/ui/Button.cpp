/*
 * Gates pointer clicks by the button's state and passes each accepted one to the bindings, then to
 * the listeners. A pointer click has to pass IsClickable, while a direct Invoke skips that test. A
 * listener whose owner is gone is skipped at call time and stays in the list until
 * RemoveAllListeners.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

void Button::AddListener(std::function<void()> listener) {
    if (listener) listeners_.push_back({false, {}, std::move(listener)});
}

void Button::AddListener(Object* owner, std::function<void()> listener) {
    if (owner && listener) listeners_.push_back({true, Ref<Object>(owner), std::move(listener)});
}

void Button::RemoveAllListeners() {
    listeners_.clear();
}

bool Button::IsClickable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    const UiState state = UiStateOf(sceneObject());
    return state.underCanvas && state.alpha > 0.0f && state.interactable;
}

void Button::Invoke() {
    Ref<Button> self(this);
    InvokeAll(onClick);
    // A binding may have destroyed the button, and listeners_ must not be read after that.
    if (!self) return;
    // A copy: a listener may add or remove listeners, or destroy the button.
    std::vector<Listener> calls = listeners_;
    for (const Listener& listener : calls)
        if (!listener.owned || listener.owner) listener.call();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsClickable()) Invoke();
}

REGISTER_TYPE(Button) {
    type.Field("interactable", &Button::interactable);
    type.Field("onClick", &Button::onClick);
}

} // namespace engine
