/*
 * A screen with a title, a text and two answers: the owner fills the labels through Populate and
 * assigns the two actions, and a click dismisses the screen before its action is raised.
 */
#pragma once
// Asks the user for a permission before the system dialog does.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>

namespace engine {
class TextLabel;
} // namespace engine

class UIScreen_Permissions : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_Accept_Text;
    engine::Ref<engine::TextLabel> val_Delcine_Text;
    // Either action may stay empty; its button then only dismisses.
    std::function<void()> onActionAccept;
    std::function<void()> onActionDecline;

    void Populate(const std::string& title, const std::string& info, const std::string& AcceptButtonText,
                  const std::string& DeclineButtonText);
    void OnClickAccept();
    void OnClickAcceptCallback();
    void OnClickDecline();
    void OnClickDeclineCallback();
};
