/*
 * Shows a canvas while the main menu is closed and takes it away when the menu opens, by polling
 * the menu's state each frame. A click plays the hide tweens first and acts in their completion
 * callback, which goes ahead only if isReady still holds. If the menu has taken the canvas out in
 * the meantime, the click is dropped.
 */
#include "app/vr/SceneCanvasController.h"

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/scene/Registry.h"

void SceneCanvasController::Update() {
    if (!isSceneCanvasEnabled || !WSUI_Manager) return;
    switch (WSUI_Manager->mainMenuState) {
    case MainMenuStates::Closed:
        // isOpening keeps the show tweens from being started again on every frame until they
        // complete.
        if (!isOpening && !isReady) BringIn();
        break;
    case MainMenuStates::Open:
        if (isReady && !isOpening) TakeOut();
        break;
    // While the menu is moving the canvas stays as it is and waits for a settled state.
    case MainMenuStates::Openning:
    case MainMenuStates::Closing:
        break;
    }
}

void SceneCanvasController::BringIn() {
    isOpening = true;
    // Without a director no completion would ever arrive, so the canvas is ready at once.
    if (!TweenDirector) {
        isReady = true;
        isOpening = false;
        return;
    }
    // The callback tests its reference first, because the tweens may complete after this
    // controller has gone.
    engine::Ref<SceneCanvasController> self(this);
    TweenDirector->onShowComplete = [self] {
        if (!self) return;
        self->isReady = true;
        self->isOpening = false;
    };
    TweenDirector->PlayShowTweens();
}

void SceneCanvasController::TakeOut() {
    isReady = false;
    if (TweenDirector) TweenDirector->PlayHideTweens();
}

void SceneCanvasController::HideThen(void (SceneCanvasController::*then)()) {
    engine::Ref<SceneCanvasController> self(this);
    auto callback = [self, then] {
        if (self) (self.get()->*then)();
    };
    if (!TweenDirector) {
        callback();
        return;
    }
    TweenDirector->onHideComplete = callback;
    TweenDirector->PlayHideTweens();
}

void SceneCanvasController::OnClickExitButton() {
    HideThen(&SceneCanvasController::ExitCallback);
}

void SceneCanvasController::OnClickSceneSelectButton() {
    HideThen(&SceneCanvasController::SceneSelectCallback);
}

void SceneCanvasController::OnClickChooseSeatButton() {
    HideThen(&SceneCanvasController::ChooseSeatCallback);
}

void SceneCanvasController::ExitCallback() {
    if (!isReady) return;
    // TakeOut plays the hide tweens again with this same callback still attached. It lowers
    // isReady first, so that second completion stops at the test above.
    TakeOut();
    if (WSUI_Manager) WSUI_Manager->ForceGoTo_SubMenu("exitConfirm");
}

void SceneCanvasController::SceneSelectCallback() {
    if (!isReady) return;
    TakeOut();
    if (WSUI_Manager) WSUI_Manager->ForceGoTo_SubMenu("sceneSelect");
}

void SceneCanvasController::ChooseSeatCallback() {
    if (!isReady) return;
    TakeOut();
    isSceneCanvasEnabled = false; // never comes back in this scene
    if (WSUI_Manager) WSUI_Manager->OnAction_SceneSelect(5);
}

REGISTER_TYPE(SceneCanvasController) {
    using S = SceneCanvasController;
    type.Field("TweenDirector", &S::TweenDirector);
    type.Field("WSUI_Manager", &S::WSUI_Manager);
    type.Field("isSceneCanvasEnabled", &S::isSceneCanvasEnabled);
    type.Property("isReady", [](const S& s) { return s.IsReady(); });
    type.Property("isOpening", [](const S& s) { return s.IsOpening(); });
    type.Operation("OnClickExitButton", &S::OnClickExitButton);
    type.Operation("OnClickSceneSelectButton", &S::OnClickSceneSelectButton);
    type.Operation("OnClickChooseSeatButton", &S::OnClickChooseSeatButton);
}
