// The manager's in-scene loading bar, apart from the rest so that the bar's screen type is the
// only thing it needs.

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"

#if __has_include("app/vr/WSUIScreen_LoadingBar.h")
#include "app/vr/WSUIScreen_LoadingBar.h"

void WorldSpace_UIManager::GoTo_LoadingBar(bool instant) {
    if (!wsuiScreen_LoadingBar) return;
    if (wsuiScreen_LoadingBar->TweenDirector) wsuiScreen_LoadingBar->TweenDirector->scaleFactor = 1.0f;
    wsuiScreen_LoadingBar->ShowScreen(instant);
}

void WorldSpace_UIManager::SetLoadingBarFill(float fillPct) {
    if (wsuiScreen_LoadingBar) wsuiScreen_LoadingBar->SetFill(fillPct);
}

void WorldSpace_UIManager::Hide_LoadingBar(bool instant) {
    if (wsuiScreen_LoadingBar) wsuiScreen_LoadingBar->HideScreen(instant);
}

void WorldSpace_UIManager::RegisterLoadingBarFields(engine::TypeBuilder<WorldSpace_UIManager>& type) {
    type.Field("wsuiScreen_LoadingBar", &WorldSpace_UIManager::wsuiScreen_LoadingBar);
    type.Operation("GoTo_LoadingBar", &WorldSpace_UIManager::GoTo_LoadingBar);
    type.Operation("SetLoadingBarFill", &WorldSpace_UIManager::SetLoadingBarFill);
    type.Operation("Hide_LoadingBar", &WorldSpace_UIManager::Hide_LoadingBar);
}
#else
// Until the loading bar's screen is part of the build there is no bar to show.
void WorldSpace_UIManager::GoTo_LoadingBar(bool) {
    engine::Log::Warning("WorldSpace_UIManager: this build has no world-space loading bar");
}
void WorldSpace_UIManager::SetLoadingBarFill(float) {}
void WorldSpace_UIManager::Hide_LoadingBar(bool) {}
void WorldSpace_UIManager::RegisterLoadingBarFields(engine::TypeBuilder<WorldSpace_UIManager>&) {}
#endif
