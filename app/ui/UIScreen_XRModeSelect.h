/*
 * Declares a screen whose four labels are set in one Populate call and whose two choices are each
 * split into a click method and the callback that follows it.
 */
#pragma once
// A second mode-choice screen whose texts are set from code.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>

namespace engine {
class TextLabel;
}

class UIScreen_XRModeSelect : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_VRButton_Text;
    engine::Ref<engine::TextLabel> val_360Button_Text;
    // Both are optional, as the Callback methods test them first.
    std::function<void()> onClickVR;
    std::function<void()> onClick360;

    void Populate(const std::string& title, const std::string& info, const std::string& VRButtonText,
                  const std::string& ThreeSixtyButtonText);
    void OnClickVR();
    void OnClickVRCallback();
    void OnClick360();
    void OnClick360Callback();
};
