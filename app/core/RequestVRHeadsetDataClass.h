#pragma once
// The references of the put-the-phone-in-the-headset overlay, held by the gaze component.

#include "engine/core/SceneObject.h"

class RequestVRHeadsetDataClass {
public:
    engine::Ref<engine::SceneObject> AR_RequestVRHeadsetOverlay;
    // Made non-interactable once a choice is made.
    engine::Ref<engine::SceneObject> buttonsCanvasGroup;
    engine::Ref<engine::SceneObject> Button_Yes;
    engine::Ref<engine::SceneObject> Button_No;
    engine::Ref<engine::SceneObject> Button_360;
};
