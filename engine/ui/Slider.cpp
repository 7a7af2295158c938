/*
 * Holds a clamped value and shows it on the fill and the handle. SetValue stores, then redraws
 * through Apply, then tells the listeners, so they see the new state.
 */
#include "engine/ui/Slider.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::SetValue(float value) {
    // NaN and infinities count as 0.
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (clamped == this->value) return;
    this->value = clamped;
    Apply();
    const auto listeners = listeners_; // a listener may add another
    for (const auto& listener : listeners)
        listener(clamped);
}

void Slider::Apply() {
    value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (fillImage) fillImage->fillAmount = value;
    auto* own = GetComponent<RectTransform>();
    if (!handleRect || !own || handleRect->sceneObject().parent() != &sceneObject()) return;
    const UiRect area = own->rect();
    // Anchoring at this element's pivot makes the anchored position count from its origin: a width
    // of 200, a pivot of 0.5 and a value of 0.25 give x = -100 + 50 = -50.
    handleRect->anchorMin = handleRect->anchorMax = own->pivot;
    handleRect->SetAnchoredPosition({area.x + area.width * value, handleRect->anchoredPosition().y});
}

REGISTER_TYPE(Slider) {
    type.Field("fillImage", &Slider::fillImage);
    type.Field("handleRect", &Slider::handleRect);
    type.Field("interactable", &Slider::interactable);
    type.Field("value", &Slider::value);
    type.Operation("SetValue", &Slider::SetValue);
}

} // namespace engine
