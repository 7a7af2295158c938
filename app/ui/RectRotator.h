#pragma once
// Turns a portrait layout inside a landscape canvas and fits the canvas scaling to the layout's
// aspect ratio, every frame.

#include "engine/core/Component.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

class RectRotator : public engine::Behaviour {
public:
    engine::Ref<engine::CanvasScaler> parentCanvasScaler;
    engine::Ref<engine::RectTransform> templateRect;
    engine::Ref<engine::RectTransform> rotatedRect;
    bool rotateRight = false;
    bool rotateLeft = false;
    bool rotate180 = false;
    bool TEST_MODE = false;
    float startingScreenMatchValue = 0.0f;

    void Start() override;
    void Update() override;
};
