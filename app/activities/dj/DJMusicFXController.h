#pragma once
// The DJ battle: the song of the record looked at plays; each beat peak of the live analysis
// advances a chase of lights, the music's power (the analysis threshold) swells chosen objects
// and lights, and a dance level from 0 to 5, rising one step per wait, drives the dancers.

#include "engine/audio/FluxAnalyzer.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class Light;
} // namespace engine

class DJRecordBobber;
class SongController;

class DJSong {
public:
    engine::AudioClipRef SongAudio;
    float TimeBetweenBeats = 0.25f;
    float BeatStartOffset = 0.0f;
    int NumBeatsInMeasure = 4;
    int CurrentBeat = 0;
    float TimeToNextBeat = 0.0f;
};

// The dance levels the music asks for (set in the scene).
class DanceLevelData {
public:
    float Lvl1_Cutoff = 0.0f;
    float Lvl2_Cutoff = 0.0f;
    float Lvl3_Cutoff = 0.0f;
    float Lvl4_Cutoff = 0.0f;
    float Lvl5_Cutoff = 0.0f;
    int DanceLevel = 0;
    int TargetDanceLevel = 0;
    float WaitTimeBeforeRaisingLevel = 3.0f;
    std::vector<engine::Ref<engine::Animator>> UpdateParameterOnAnimator;
};

class ScaleObject {
public:
    engine::Ref<engine::SceneObject> ScaleGO;
    float ScaleMultiplierX = 1.0f;
    float ScaleMultiplierY = 1.0f;
    float ScaleMultiplierZ = 1.0f;
    float AffectPercentage = 0.0f; // lerp factor per frame
};

class ScaleLightIntensity {
public:
    engine::Ref<engine::Light> LightComponent;
    float Multiplier = 1.0f;
    float Smoothing = 0.0f; // lerp factor per frame
};

class DJMusicFXController : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> MusicPlayer;
    std::vector<DJSong> SongList;
    DJSong Song;
    engine::Ref<SongController> SongControllerRef;
    std::vector<engine::Ref<engine::SceneObject>> SequenceObjectsOnPeak;
    int SequenceStep = 0;
    engine::SpectralFluxInfo curInfoData;
    bool hasCurInfoData = false; // no record before the first frame's analysis
    DanceLevelData danceLevelData;
    float HardPeakThreshholdFloor = 0.1f;
    float SpectralFluxFloor = 0.0f;
    float MinTimeLightOn = 0.0f;
    float MaxTimeLightOn = 0.0f;
    float TimeLastLightChange = 0.0f;
    std::vector<ScaleObject> ScaleOnMusicGOs;
    std::vector<ScaleLightIntensity> ScaleLights;
    std::vector<engine::Ref<DJRecordBobber>> RecordBobberScript;
    engine::Ref<engine::Animator> VornAnim;
    engine::Ref<engine::Animator> GloopAnim;
    engine::Ref<engine::Animator> SelkaAnim;
    float TimeSinceLastAnimLevelChange = 0.0f;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    void TriggerSongOnGaze(int songNum);
    void ChangeSong(int songNum);
    void ChooseDancers();
    // The level a threshold asks for: the highest cut-off strictly below it.
    int TargetLevelFor(float threshold) const;

private:
    void AdvanceLightChase();
    void UpdateDanceLevel();
    void ScaleWithMusic(float power);
};
