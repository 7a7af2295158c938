#pragma once
// A gaze target beside the open VR menu: the gaze entering it closes the menu.

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

#include <functional>

class WSUILookAtCloser : public engine::Behaviour, public engine::PointerEnterHandler {
public:
    std::function<void()> onLookAt;

    void OnPointerEnter(const engine::PointerEventData& event) override;
};
