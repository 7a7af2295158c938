/*
 * Exposes the overlay's five scene-object references to the type registry by name; the class
 * itself only holds them and does not act on a choice.
 */
#include "app/core/RequestVRHeadsetDataClass.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE(RequestVRHeadsetDataClass) {
    type.Field("AR_RequestVRHeadsetOverlay", &RequestVRHeadsetDataClass::AR_RequestVRHeadsetOverlay);
    type.Field("buttonsCanvasGroup", &RequestVRHeadsetDataClass::buttonsCanvasGroup);
    type.Field("Button_Yes", &RequestVRHeadsetDataClass::Button_Yes);
    type.Field("Button_No", &RequestVRHeadsetDataClass::Button_No);
    type.Field("Button_360", &RequestVRHeadsetDataClass::Button_360);
}
