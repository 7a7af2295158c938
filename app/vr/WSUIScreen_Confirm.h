#pragma once
// The VR menu's yes-or-no screen (the exit confirmation): a title, a body and two buttons whose
// actions the caller sets after Populate.

#include "app/vr/WSUIScreen.h"

#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>

class WSUIScreen_Confirm : public WSUIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_ConfirmButton_Text;
    engine::Ref<engine::TextLabel> val_DeclineButton_Text;
    std::function<void()> onActionConfirm;
    std::function<void()> onActionDecline;

    // Empty texts leave their labels alone.
    void Populate(const std::string& title, const std::string& info, const std::string& confirmButtonText,
                  const std::string& declineButtonText);
    void OnClickConfirmButton();
    void OnClickDeclineButton();
    void HideScreenComplete() override;
};
