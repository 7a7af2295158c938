/*
 * Prepares the VR entry screen and reports which way the user leaves it. Populate sets the texts
 * and the diagram, then either shows the button holder at once or starts RevealButton, which
 * waits, shows it and grows its layout height. The three exits dismiss the screen before raising
 * their actions; 360 mode also has an action raised at the tap itself.
 */
#include "app/ui/UIScreen_VRPrep.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutElement.h"

#include <algorithm>

void UIScreen_VRPrep::Populate(const std::string& title, const std::string& info,
                               const std::string& ThreeSixtyModeButtonText, bool isVRCompatible,
                               float showButtonDelay) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_360ModeButton_Text, ThreeSixtyModeButtonText);
    if (DiagramShowRoot) DiagramShowRoot->SetActive(isVRCompatible);
    isButtonShown = false;
    // Cancels a reveal left from an earlier Populate, which could otherwise show the holder before
    // the new delay is over.
    if (buttonSequence) StopSequence(buttonSequence);
    buttonSequence.reset();
    // The negated test sends zero, negative and NaN delays down the immediate path, where no
    // sequence runs.
    if (!(showButtonDelay > 0.0f)) {
        isButtonShown = true;
        if (ButtonHolderRoot) ButtonHolderRoot->SetActive(true);
        return;
    }
    if (ButtonHolderRoot) ButtonHolderRoot->SetActive(false);
    buttonSequence = StartSequence(RevealButton(showButtonDelay));
}

engine::Sequence UIScreen_VRPrep::RevealButton(float showButtonDelay) {
    co_await engine::WaitRealtime(showButtonDelay);
    if (ButtonHolderRoot) ButtonHolderRoot->SetActive(true);
    // Set as soon as the holder is active, so the flag turns true before the height has finished
    // growing.
    isButtonShown = true;
    if (TweenShowButton) TweenShowButton->PlayShowTweens();
    // The holder opens its room over a quarter of a second.
    const float start = engine::Time::time();
    for (;;) {
        const float t = engine::Time::time() - start;
        // Height follows elapsed time, not frame count: 0.1 s gives 40, and 0.25 s or later gives
        // 100. The clamp makes the last value exactly 100, so a long frame neither overshoots nor
        // misses the exit test below.
        const float height = 100.0f * std::clamp(4.0f * t, 0.0f, 1.0f);
        if (ButtonHolderLayoutElement) ButtonHolderLayoutElement->minHeight = height;
        // Tested after the height is written and before the next wait, so the full height is
        // applied before the sequence ends.
        if (height >= 100.0f) break;
        co_await engine::NextFrame();
    }
}

void UIScreen_VRPrep::OnClick360Mode() {
    // Raised straight away, before the dismiss begins; onAction360Mode is the one that waits for
    // it.
    if (onTap360Mode) onTap360Mode();
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_VRPrep::OnClick360ModeCallback));
}

void UIScreen_VRPrep::OnClick360ModeCallback() {
    if (onAction360Mode) onAction360Mode();
}

void UIScreen_VRPrep::OnClickSwitchViewer() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_VRPrep::OnClickSwitchViewerCallback));
}

void UIScreen_VRPrep::OnClickSwitchViewerCallback() {
    if (onActionSwitchViewer) onActionSwitchViewer();
}

void UIScreen_VRPrep::OnEnterVR() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_VRPrep::OnEnterVRCallback));
}

void UIScreen_VRPrep::OnEnterVRCallback() {
    if (onActionEnterVR) onActionEnterVR();
}

// Only the handlers that start a dismiss are registered as operations; their follow-up callbacks
// and the actions are wired in code.
REGISTER_TYPE(UIScreen_VRPrep) {
    using S = UIScreen_VRPrep;
    RegisterScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_360ModeButton_Text", &S::val_360ModeButton_Text);
    type.Field("val_SwitchViewerButton_Text", &S::val_SwitchViewerButton_Text);
    type.Field("SwitchViewerButton", &S::SwitchViewerButton);
    type.Field("DiagramShowRoot", &S::DiagramShowRoot);
    type.Field("ButtonHolderRoot", &S::ButtonHolderRoot);
    type.Field("ButtonHolderLayoutElement", &S::ButtonHolderLayoutElement);
    type.Field("TweenShowButton", &S::TweenShowButton);
    type.Field("isButtonShown", &S::isButtonShown);
    type.Operation("OnClick360Mode", &S::OnClick360Mode);
    type.Operation("OnClickSwitchViewer", &S::OnClickSwitchViewer);
    type.Operation("OnEnterVR", &S::OnEnterVR);
}
