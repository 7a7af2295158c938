/*
 * Drives the whole scene from Start as one chain of waits, with the ocean's acceleration running
 * beside it as a second sequence. Timeline raises the wave, swaps the dolphin effects, plays the
 * sounds and ends by requesting the next scene. A missing audio, wave, ocean or effect reference
 * skips its own step without shifting the times of the others.
 */
#include "app/activities/surfing/DolphinSurfingSceneController.h"

#include "app/activities/common/ActivityParts.h"
#include "app/activities/surfing/SurfWaveScrollTexture.h"
#include "app/activities/surfing/WaveGenerator.h"
#include "app/core/GameData.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

void DolphinSurfingSceneController::Start() {
    UIManager = activity::FindUIManager();
    activity::Expect(*this, SelkaAudio.get() != nullptr, "SelkaAudio is not set; Selka stays silent");
    activity::Expect(*this, waveGenerator.get() != nullptr, "waveGenerator is not set; no wave rises");
    activity::Expect(*this, OceanSurface.get() != nullptr, "OceanSurface is not set; the ocean stands still");
    StartSequence(Timeline());
}

engine::Sequence DolphinSurfingSceneController::Timeline() {
    // Counted from Start, the wave rises at 1.5 s, the dolphins enter it at 5.5 s, the sounds play
    // at 31.5 s and 49.5 s, the wipe-out shows at 50.5 s, the fade begins at 52.5 s and the load
    // is requested at 53.5 s. Changing one wait moves all the steps after it.
    co_await engine::Wait(1.5f);
    // Started, not awaited, so the time it takes does not hold up the timeline.
    StartSequence(OceanSpeedUp());
    if (waveGenerator) waveGenerator->CreateWave(kWaveSegments);
    co_await engine::Wait(4.0f);
    DolphinsInWaveFX(true);
    co_await engine::Wait(26.0f);
    if (SelkaAudio) SelkaAudio->PlaySound(0);
    co_await engine::Wait(18.0f);
    if (SelkaAudio) SelkaAudio->PlaySound(1); // the wipe-out
    co_await engine::Wait(1.0f);
    if (wipeOutFX) wipeOutFX->SetActive(true);
    co_await engine::Wait(2.0f);
    activity::FadeOutView(UIManager.get(), false);
    co_await engine::Wait(1.0f);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_FireWorks);
    DolphinsInWaveFX(false);
}

engine::Sequence DolphinSurfingSceneController::OceanSpeedUp() {
    // Set before the wait, so the ocean already scrolls at the start speed while the wait runs.
    if (OceanSurface) OceanSurface->ScrollSpeed = StartScrollSpeed;
    co_await engine::Wait(WaitBeforeOceanSpeedup);
    // t is a registered member, so it is reset here; a leftover value would shorten the
    // transition.
    t = 0.0f;
    while (t < 1.0f) {
        // A transition of no length reaches full speed at once rather than dividing by zero.
        t = TransitionSpeedInSeconds > 0.0f ? t + engine::Time::deltaTime() / TransitionSpeedInSeconds : 1.0f;
        // With a transition of 4 s, t is 0.25 after one second, so a component going from 0 to 2
        // has reached 0.5.
        if (OceanSurface)
            OceanSurface->ScrollSpeed =
                glm::vec2(engine::math::Lerp(StartScrollSpeed.x, TargetScrollSpeed.x, t),
                          engine::math::Lerp(StartScrollSpeed.y, TargetScrollSpeed.y, t));
        if (t >= 1.0f) break;
        co_await engine::NextFrame();
    }
    engine::Log::Info("Ocean at full speed!");
}

void DolphinSurfingSceneController::DolphinsInWaveFX(bool isOn) {
    // Objects in both lists are switched on before any system is told to play or stop, and those
    // already active are left as they are.
    for (const auto* list : {&dolphinOutWaveFX, &dolphinInWaveFX})
        for (const auto& fx : *list)
            if (fx && !fx->activeInHierarchy()) fx->SetActive(true);
    // The two lists take opposite commands: true stops the out-of-wave systems and plays the
    // in-wave ones, false does the reverse.
    for (const auto& fx : dolphinOutWaveFX)
        if (engine::ParticleSystem* system = fx ? fx->GetComponent<engine::ParticleSystem>() : nullptr)
            isOn ? system->Stop() : system->Play();
    for (const auto& fx : dolphinInWaveFX)
        if (engine::ParticleSystem* system = fx ? fx->GetComponent<engine::ParticleSystem>() : nullptr)
            isOn ? system->Play() : system->Stop();
}

REGISTER_TYPE(DolphinSurfingSceneController) {
    using D = DolphinSurfingSceneController;
    // Names the same scene that Timeline loads; keep the two in step.
    LoadsSceneWithLoadingBar(type, SceneName::ZV4_FireWorks);
    type.Property("UIManager", [](const D& d) { return d.UIManager; }); // found at start
    type.Field("SelkaAudio", &D::SelkaAudio);
    type.Field("waveGenerator", &D::waveGenerator);
    type.Field("OceanSurface", &D::OceanSurface);
    type.Field("StartScrollSpeed", &D::StartScrollSpeed);
    type.Field("TargetScrollSpeed", &D::TargetScrollSpeed);
    type.Field("WaitBeforeOceanSpeedup", &D::WaitBeforeOceanSpeedup);
    type.Field("TransitionSpeedInSeconds", &D::TransitionSpeedInSeconds);
    type.Field("t", &D::t);
    type.Field("dolphinOutWaveFX", &D::dolphinOutWaveFX);
    type.Field("dolphinInWaveFX", &D::dolphinInWaveFX);
    type.Field("wipeOutFX", &D::wipeOutFX);
    type.Operation("DolphinsInWaveFX", &D::DolphinsInWaveFX);
}
