#pragma once
// The choice between the VR viewer and 360 mode.

#include "app/ui/UIScreen.h"

#include <functional>

namespace engine {
class TextLabel;
}

class UIScreen_VRModeSelect : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_VRButtonText;
    engine::Ref<engine::TextLabel> val_360ButtonText;
    std::function<void()> onActionVRButton;
    std::function<void()> onAction360Button;

    // The texts come from the scene asset.
    void Populate() {}
    void OnClickVRButton();
    void OnClickVRButtonCallback();
    void OnClick360Button();
    void OnClick360ButtonCallback();
};
