// The manager's in-scene loading bar, apart from the rest so that the bar's screen type is the
// only thing it needs.

#include "app/vr/WSUIScreen_LoadingBar.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/scene/Registry.h"

void WorldSpace_UIManager::GoTo_LoadingBar(bool instant) {
    if (!wsuiScreen_LoadingBar) return;
    // Set before the show begins, so a factor left from earlier does not carry into it.
    if (wsuiScreen_LoadingBar->TweenDirector) wsuiScreen_LoadingBar->TweenDirector->scaleFactor = 1.0f;
    wsuiScreen_LoadingBar->ShowScreen(instant);
}

void WorldSpace_UIManager::SetLoadingBarFill(float fillPct) {
    // The value is passed on unchanged; limiting it is left to SetFill.
    if (wsuiScreen_LoadingBar) wsuiScreen_LoadingBar->SetFill(fillPct);
}

void WorldSpace_UIManager::Hide_LoadingBar(bool instant) {
    if (wsuiScreen_LoadingBar) wsuiScreen_LoadingBar->HideScreen(instant);
}

// Called from the manager's own registration, so these names join the same type. New loading bar
// members belong here, because the manager's header only forward-declares the bar's screen type.
void WorldSpace_UIManager::RegisterLoadingBarFields(engine::TypeBuilder<WorldSpace_UIManager>& type) {
    type.Field("wsuiScreen_LoadingBar", &WorldSpace_UIManager::wsuiScreen_LoadingBar);
    type.Operation("GoTo_LoadingBar", &WorldSpace_UIManager::GoTo_LoadingBar);
    type.Operation("SetLoadingBarFill", &WorldSpace_UIManager::SetLoadingBarFill);
    type.Operation("Hide_LoadingBar", &WorldSpace_UIManager::Hide_LoadingBar);
}
