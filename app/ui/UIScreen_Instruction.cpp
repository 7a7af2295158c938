/*
 * Fills and animates the instruction banner, whose button may be absent, shown at once or revealed
 * after a delay. Populate picks one of these cases and, for the delay, starts ShowButtonSequence,
 * which switches the button's holder on and makes room for it. isButtonShown records whether the
 * button is up, and HideScreen uses it to decide whether the button has to tween out with the
 * banner. A completed hide drops the action and a pending reveal, so the owner sets onActionButton
 * again before the next showing.
 */
#include "app/ui/UIScreen_Instruction.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>

namespace {

constexpr float kButtonRoomHeight = 100.0f;
constexpr float kButtonRoomSpeed = 4.0f; // the room opens in a quarter of a second

// Two overloads that skip a part not set in the scene: this one switches an object itself, the
// other the object that carries an image.
void SetInstructionPartActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

void SetInstructionPartActive(const engine::Ref<engine::Image>& image, bool on) {
    if (image) image->sceneObject().SetActive(on);
}

} // namespace

void UIScreen_Instruction::Populate(const std::string& info, const std::string& buttonText, bool showIcon,
                                    bool showCharacter, float showButtonDelay) {
    SetLabelText(val_Info, info);
    SetLabelText(val_Button_Text, buttonText);
    SetInstructionPartActive(IconPortalPoint, showIcon);
    SetInstructionPartActive(IconCharacter, showCharacter);
    SetInstructionPartActive(CharacterSpacerRoot, showCharacter);
    // Lowered before the button case is chosen; with a delay it stays down until the reveal
    // actually happens.
    isButtonShown = false;

    // SetLabelText has left the old button text in its label, so the holder has to be switched off
    // to hide the button.
    if (buttonText.empty()) {
        StopButtonSequence();
        SetInstructionPartActive(ButtonHolderRoot, false);
        return;
    }
    if (showButtonDelay > 0.0f) {
        SetInstructionPartActive(ButtonHolderRoot, false);
        // Ends a reveal still pending from an earlier call, which would show the button on the old
        // delay.
        StopButtonSequence();
        buttonSequence = StartSequence(ShowButtonSequence(showButtonDelay));
        return;
    }
    // A reveal still pending from an earlier Populate is left to run.
    isButtonShown = true;
    SetInstructionPartActive(ButtonHolderRoot, true);
}

engine::Sequence UIScreen_Instruction::ShowButtonSequence(float showButtonDelay) {
    // The delay counts real time, while the opening below counts frame time.
    co_await engine::WaitRealtime(showButtonDelay);
    SetInstructionPartActive(ButtonHolderRoot, true);
    isButtonShown = true;
    if (TweenShowButton) TweenShowButton->PlayShowTweens();
    // The banner grows by the button's room while the button pops in.
    float t = 0.0f;
    for (;;) {
        t += engine::Time::deltaTime();
        // The open share is four times the elapsed seconds, held to 0..1. At 0.1 s it is 0.4 and
        // the holder is at least 40 high; from 0.25 s on it is 1 and the height is 100.
        const float open = std::clamp(kButtonRoomSpeed * t, 0.0f, 1.0f);
        if (ButtonHolderLayoutElement)
            ButtonHolderLayoutElement->minHeight = engine::math::Lerp(0.0f, kButtonRoomHeight, open);
        // Tested after the height is written, so the full room is set before the sequence ends.
        if (open >= 1.0f) co_return;
        co_await engine::NextFrame();
    }
}

void UIScreen_Instruction::OnClickButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Instruction::OnClickButtonCallback));
}

void UIScreen_Instruction::OnClickButtonCallback() {
    // A copy: the action may hide this screen, which clears the field while it runs.
    if (auto action = onActionButton) action();
}

void UIScreen_Instruction::ShowScreen(bool instant) {
    if (isButtonShown && !instant && TweenShowButton) TweenShowButton->PlayHideTweens();
    UIScreen::ShowScreen(instant);
}

void UIScreen_Instruction::HideScreen(bool instant) {
    // An instant hide or a button that is not up has nothing to animate.
    if (isButtonShown && !instant && TweenShowButton) TweenShowButton->PlayHideTweens();
    UIScreen::HideScreen(instant);
}

void UIScreen_Instruction::HideScreenComplete() {
    UIScreen::HideScreenComplete();
    onActionButton = nullptr;
    // A reveal left running would switch the holder on in a banner that is already hidden.
    StopButtonSequence();
}

void UIScreen_Instruction::StopButtonSequence() {
    if (buttonSequence) StopSequence(buttonSequence);
    // The emptied handle tests false, so a second call finds nothing to stop.
    buttonSequence.reset();
}

REGISTER_TYPE(UIScreen_Instruction) {
    using S = UIScreen_Instruction;
    RegisterScreenFields(type);
    type.Field("val_Info", &S::val_Info);
    type.Field("IconPortalPoint", &S::IconPortalPoint);
    type.Field("IconCharacter", &S::IconCharacter);
    type.Field("val_Button_Text", &S::val_Button_Text);
    type.Field("IconRoot", &S::IconRoot);
    type.Field("CharacterRoot", &S::CharacterRoot);
    type.Field("CharacterSpacerRoot", &S::CharacterSpacerRoot);
    type.Field("ButtonHolderRoot", &S::ButtonHolderRoot);
    type.Field("ButtonHolderLayoutElement", &S::ButtonHolderLayoutElement);
    type.Field("TweenShowButton", &S::TweenShowButton);
    type.Field("isButtonShown", &S::isButtonShown);
    type.Operation("OnClickButton", &S::OnClickButton);
    type.Operation("OnClickButtonCallback", &S::OnClickButtonCallback);
}
