#pragma once
// Tells the child what comes after choosing 360 mode, while the activity loads: hold the phone
// up and look around. A phone drawn on the screen turns from side to side, the character on its
// screen sliding the other way, as the view will when the child turns.

#include "app/ui/UIScreen.h"

#include <string>

namespace engine {
class RectTransform;
class TextLabel;
} // namespace engine

class UIScreen_360Prep : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::RectTransform> Phone;        // turned from side to side
    engine::Ref<engine::RectTransform> PhoneContent; // slides against the turn
    float swaySeconds = 2.4f;                        // one turn there and back, real time
    float swayDegrees = 14.0f;
    float contentSlide = 24.0f; // canvas units at the turn's end

    void Populate(const std::string& title, const std::string& info);
    void Update() override;
};
