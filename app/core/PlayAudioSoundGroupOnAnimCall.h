#pragma once
// A sound group: one audio channel and a numbered list of clips. Scripts and animation events
// ask it to play entry N; the group decides whether the entry may play now.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

#include <vector>

class AudioItemDataClass {
public:
    engine::AudioClipRef AudioToPlay;
    bool AllowReplay = false;
    bool AllowInterrupt = false;
    bool Played = false;
};

// The male-voice and female-voice takes of one narration line.
class NarrationData {
public:
    engine::AudioClipRef Male;
    engine::AudioClipRef Female;
};

class PlayAudioSoundGroupOnAnimCall : public engine::Behaviour {
public:
    std::vector<engine::AudioClipRef> SoundArray;
    engine::Ref<engine::AudioSource> AudioChannel;
    std::vector<AudioItemDataClass> NewSoundList;
    bool DestroyThisOnFadeCompletion = false;

    void Start() override;

    void PlayCharAudioEevent(int SoundId);
    void PlayCharAudioEevent(int SoundId, float playbackVolume, float FadeInAudioVolumeTime);
    void PlaySound(int soundID);
    void PlaySoundWPitchShift(int soundID);
    void PlayRandomBoskBarkWhine();
    void PlayRandomBrambleClomp();
    void WaitThenPlaySound(float delayToStart, int soundIndexNumber, float soundVolume);
    void Looping(bool isLooping);
    void SetVolume(float playbackVolume);
    void FadeAudioSource(float TargetPlayBackVolume, float FadeInAudioVolumeTime);
    void FadeAudioSourceDestroyOnCompletion(float TargetPlayBackVolume, float FadeInAudioVolumeTime);
    float GetLength() const;
    float GetPitch() const;
    engine::AudioSource* GetAudioChannel() const { return AudioChannel.get(); }
    void PlayAmbientMusicOnAudioSource() {}
    void WaitThenSetIgnoreReticleRay(float WaiTtime);

private:
    engine::Sequence Fade(float target, float time);
    engine::Sequence PlayAfter(float delay, int soundIndexNumber, float soundVolume);
    engine::Sequence WaitOnly(float seconds);
    void FinishFade();
};
