/*
 * Waits a moment, starts the first intro video and changes scene when the video screen reports
 * that its sequence is complete. Start connects the completion handler and StartVideo begins
 * playback, both through the video screen held by uiManager. With no such screen, a warning is
 * logged and neither step happens.
 */
#include "app/core/SplashScreenController.h"

#include "app/ui/UIScreen_FMV.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"

void SplashScreenController::Start() {
    UIScreen_FMV* fmv = uiManager ? uiManager->uiScreen_FMV.get() : nullptr;
    if (!fmv) {
        engine::Log::Warning("SplashScreenController '" + sceneObject().path() +
                             "': no UI manager video screen");
        return;
    }
    // Connected before playback is scheduled, so completion cannot come first. The handler
    // captures nothing and so does not depend on this component still existing.
    fmv->onVideoSequenceComplete = [] { engine::SceneManager::Get().LoadScene(kNextScene); };
    StartSequence(StartVideo());
}

engine::Sequence SplashScreenController::StartVideo() {
    co_await engine::Wait(DelayVideoStartDuration);
    // Looked up again, because the manager or its screen may have gone during the delay.
    if (UIScreen_FMV* fmv = uiManager ? uiManager->uiScreen_FMV.get() : nullptr) fmv->PlayNextVideo(0);
}

REGISTER_TYPE(SplashScreenController) {
    type.LoadsScene(SplashScreenController::kNextScene);
    type.Field("uiManager", &SplashScreenController::uiManager);
    type.Field("DelayVideoStartDuration", &SplashScreenController::DelayVideoStartDuration);
}
