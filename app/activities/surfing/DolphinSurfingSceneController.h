#pragma once
// Dolphin surfing runs on its own timeline, without gaze: the ocean speeds up, a long wave rises
// and carries the dolphins, Selka speaks twice, the wave wipes everyone out, the view fades to
// black and the fireworks finale loads.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <vector>

class PlayAudioSoundGroupOnAnimCall;
class SurfWaveScrollTexture;
class WaveGenerator;
class WorldSpace_UIManager;

class DolphinSurfingSceneController : public engine::Behaviour {
public:
    static constexpr int kWaveSegments = 20;

    engine::Ref<WorldSpace_UIManager> UIManager;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> SelkaAudio;
    engine::Ref<WaveGenerator> waveGenerator;
    engine::Ref<SurfWaveScrollTexture> OceanSurface;
    glm::vec2 StartScrollSpeed{0.0f, 0.0f};
    glm::vec2 TargetScrollSpeed{0.0f, 0.0f};
    float WaitBeforeOceanSpeedup = 0.0f;
    float TransitionSpeedInSeconds = 4.0f;
    float t = 0.0f;
    std::vector<engine::Ref<engine::SceneObject>> dolphinOutWaveFX;
    std::vector<engine::Ref<engine::SceneObject>> dolphinInWaveFX;
    engine::Ref<engine::SceneObject> wipeOutFX;

    void Start() override;

    void DolphinsInWaveFX(bool isOn);

private:
    engine::Sequence Timeline();
    engine::Sequence OceanSpeedUp();
};
