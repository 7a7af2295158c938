#pragma once
// A 0..1 value shown as a fill and a handle along the element's width. Code and bindings set
// it; `onValueChanged` listeners hear every change.

#include "engine/core/Component.h"

#include <functional>
#include <vector>

namespace engine {

class Image;
class RectTransform;

class Slider : public Behaviour {
public:
    Ref<Image> fillImage;          // its fillAmount shows the value
    Ref<RectTransform> handleRect; // placed at the value along this element's width
    bool interactable = true;
    float value = 0.0f; // 0..1; a scene file sets it without telling the listeners

    // Clamps to 0..1; listeners hear only a change.
    void SetValue(float value);
    void AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

    void Start() override { Apply(); }

private:
    void Apply();

    std::vector<std::function<void(float)>> listeners_;
};

} // namespace engine
