/*
 * Shows and hides a screen by switching its main root and, when there is one, playing its tween
 * director. Animated and instant calls both end in the matching Complete method, which sets the
 * final pose before raising the screen's callback.
 */
#include "app/ui/UIScreen.h"

#include "engine/scene/Registry.h"

void UIScreen::Update() {
    if (TEST_Show) {
        TEST_Show = false;
        ShowScreen(false);
    }
    if (TEST_Hide) {
        TEST_Hide = false;
        HideScreen(false);
    }
}

std::function<void()> UIScreen::Callback(void (UIScreen::*operation)()) {
    return CallbackTo<UIScreen>(operation);
}

void UIScreen::ShowScreen(bool instant) {
    if (MainRoot) MainRoot->SetActive(true);
    if (instant || !TweenDirector) {
        ShowScreenComplete();
        return;
    }
    TweenDirector->onShowComplete = Callback(&UIScreen::ShowScreenComplete);
    TweenDirector->PlayShowTweens();
}

void UIScreen::ShowScreenComplete() {
    // On the instant route no tween has run, so this call alone brings the objects to the shown
    // pose.
    if (TweenDirector) TweenDirector->SetObjects(1.0f);
    if (auto callback = onShowComplete) callback(); // a copy: it may replace itself
}

void UIScreen::HideScreen(bool instant) {
    if (instant || !TweenDirector) {
        HideScreenComplete();
        return;
    }
    TweenDirector->onHideComplete = Callback(&UIScreen::HideScreenComplete);
    TweenDirector->PlayHideTweens();
}

void UIScreen::HideScreenComplete() {
    if (TweenDirector) TweenDirector->SetObjects(0.0f);
    if (MainRoot) MainRoot->SetActive(false);
    if (auto callback = onHideComplete) callback();
}

REGISTER_TYPE(UIScreen) {
    RegisterScreenFields(type);
}
