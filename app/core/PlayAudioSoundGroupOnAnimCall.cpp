/*
 * Plays numbered clips on a single audio channel and fades its volume over time. The play calls
 * all funnel into the three-argument PlayCharAudioEevent, which picks the clip, applies the
 * entry's replay and interrupt rules, and only then touches the channel. Pitch is set on the
 * channel before that call, while loop and volume are reset by it, so a looping sound needs
 * Looping(true) after it starts. Delays and fades run as sequences on this component, and a
 * completed fade may destroy the whole object.
 */
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

// A channel assigned beforehand is kept; otherwise the audio source on the same object is used.
// Without either, play requests do nothing.
void PlayAudioSoundGroupOnAnimCall::Start() {
    if (!AudioChannel) AudioChannel = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
}

// This short form means full volume and no fade; it is also the overload registered as an
// operation.
void PlayAudioSoundGroupOnAnimCall::PlayCharAudioEevent(int SoundId) {
    PlayCharAudioEevent(SoundId, 1.0f, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::PlayCharAudioEevent(int SoundId, float playbackVolume,
                                                        float FadeInAudioVolumeTime) {
    engine::AudioSource* channel = AudioChannel.get();
    // The sign is tested before the cast, because a negative id would turn into a huge unsigned
    // index.
    if (SoundId < 0 || !channel) return;
    const auto index = static_cast<std::size_t>(SoundId);
    engine::AudioClipRef clip;
    // SoundArray wins whenever it has entries: NewSoundList, with its replay rules, is consulted
    // only if SoundArray is empty. An index past the end of the chosen list is ignored and does
    // not fall through to the other one.
    if (!SoundArray.empty()) {
        if (index >= SoundArray.size()) return;
        clip = SoundArray[index];
    } else if (!NewSoundList.empty()) {
        if (index >= NewSoundList.size()) return;
        // Taken by reference so that setting Played below changes the stored entry and not a copy.
        AudioItemDataClass& entry = NewSoundList[index];
        // Without AllowReplay an entry is accepted once; Played stays set on the entry afterwards.
        if (entry.Played && !entry.AllowReplay) return;
        // This compares the clip assigned to the channel, not whether it is still sounding. A
        // different entry on the channel does not block this one, since the flag guards an entry
        // only against itself.
        if (!entry.AllowInterrupt && channel->clip && channel->clip == entry.AudioToPlay) return;
        clip = entry.AudioToPlay;
        entry.Played = true;
    }
    // Reached with no clip when both lists are empty or the entry has none; the channel is left as
    // it was, so a sound in progress carries on.
    if (!clip) return;

    // From here the request is accepted. The channel holds one clip, so the previous sound is cut
    // off before the new one is assigned.
    channel->Stop();
    channel->clip = clip;
    // Undoes an earlier Looping(true), which would otherwise make this clip repeat too.
    channel->loop = false;
    channel->volume = playbackVolume;
    channel->Play();
    channel->priority = 0;
    if (FadeInAudioVolumeTime > 0.0f) StartSequence(Fade(playbackVolume, FadeInAudioVolumeTime));
}

void PlayAudioSoundGroupOnAnimCall::PlaySound(int soundID) {
    // Pitch persists on the channel between sounds, so a shift left by PlaySoundWPitchShift has to
    // be undone here.
    if (AudioChannel) AudioChannel->pitch = 1.0f;
    PlayCharAudioEevent(soundID, 1.0f, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::PlaySoundWPitchShift(int soundID) {
    // The new pitch, from half to one and a half times normal, stays on the channel for later
    // sounds until something sets it again; PlaySound does.
    if (AudioChannel) AudioChannel->pitch = engine::Random::Range(0.5f, 1.5f);
    PlayCharAudioEevent(soundID, 1.0f, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::PlayRandomBoskBarkWhine() {
    const int r = engine::Random::Range(0, 10); // 0..9
    // Weighted choice: 0 and 1 give entry 6, 2 and 3 give entry 5, and 4 to 9 give entry 4, so the
    // odds are 20, 20 and 60 percent. The list needs at least seven entries for all three to be
    // playable.
    const int entry = r <= 1 ? 6 : r <= 3 ? 5 : 4;
    PlayCharAudioEevent(entry, 1.0f, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::PlayRandomBrambleClomp() {
    // The upper bound is exclusive, so this picks one of entries 2 to 5 with equal odds.
    PlayCharAudioEevent(engine::Random::Range(2, 6), 1.0f, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::WaitThenPlaySound(float delayToStart, int soundIndexNumber,
                                                      float soundVolume) {
    StartSequence(PlayAfter(delayToStart, soundIndexNumber, soundVolume));
}

engine::Sequence PlayAudioSoundGroupOnAnimCall::PlayAfter(float delay, int soundIndexNumber,
                                                          float soundVolume) {
    // The entry's rules are checked after the delay, against the state the channel and the entry
    // have by then.
    co_await engine::Wait(delay);
    PlayCharAudioEevent(soundIndexNumber, soundVolume, 0.0f);
}

void PlayAudioSoundGroupOnAnimCall::Looping(bool isLooping) {
    if (AudioChannel) AudioChannel->loop = isLooping;
}

void PlayAudioSoundGroupOnAnimCall::SetVolume(float playbackVolume) {
    if (AudioChannel) AudioChannel->volume = playbackVolume;
}

void PlayAudioSoundGroupOnAnimCall::FadeAudioSource(float TargetPlayBackVolume, float FadeInAudioVolumeTime) {
    StartSequence(Fade(TargetPlayBackVolume, FadeInAudioVolumeTime));
}

void PlayAudioSoundGroupOnAnimCall::FadeAudioSourceDestroyOnCompletion(float TargetPlayBackVolume,
                                                                       float FadeInAudioVolumeTime) {
    // Set before the fade starts, because a fade that has nothing to change finishes in its first
    // step and reads the flag there. The flag is not cleared again, so it applies to whichever
    // fade completes first.
    DestroyThisOnFadeCompletion = true;
    StartSequence(Fade(TargetPlayBackVolume, FadeInAudioVolumeTime));
    sceneObject().SetName("AmbientSounds_2BeDestroyed");
}

// Both ways a fade can complete come through here; a fade that stops because its channel is gone
// does not, and leaves the object in place.
void PlayAudioSoundGroupOnAnimCall::FinishFade() {
    if (DestroyThisOnFadeCompletion) engine::SceneObject::Destroy(&sceneObject());
}

engine::Sequence PlayAudioSoundGroupOnAnimCall::Fade(float target, float time) {
    engine::AudioSource* channel = AudioChannel.get();
    if (!channel) co_return;
    const float start = channel->volume;
    // With no distance to cover, the fade completes at once and does not wait out its time.
    if (start == target) {
        channel->volume = target;
        FinishFade();
        co_return;
    }
    float elapsed = 0.0f;
    co_await engine::NextFrame();
    while (true) {
        // Fetched again after every wait, since the audio source may have been destroyed between
        // frames.
        channel = AudioChannel.get();
        if (!channel) co_return;
        elapsed += engine::Time::deltaTime();
        // A zero duration would divide by zero: it counts as already complete.
        float t = time > 0.0f ? std::min(elapsed / time, 1.0f) : 1.0f;
        channel->volume = start + (target - start) * t;
        // Also true on the first pass for a zero time. The target is then assigned exactly, so no
        // rounding from the interpolation remains.
        if (elapsed >= time) {
            channel->volume = target;
            FinishFade();
            co_return;
        }
        co_await engine::NextFrame();
    }
}

// The clip's own length, not adjusted for the channel's pitch; 0 when there is no channel or clip.
float PlayAudioSoundGroupOnAnimCall::GetLength() const {
    return AudioChannel && AudioChannel->clip ? AudioChannel->clip->length() : 0.0f;
}

float PlayAudioSoundGroupOnAnimCall::GetPitch() const {
    return AudioChannel ? AudioChannel->pitch : 1.0f;
}

void PlayAudioSoundGroupOnAnimCall::WaitThenSetIgnoreReticleRay(float WaiTtime) {
    StartSequence(WaitOnly(WaiTtime));
}

engine::Sequence PlayAudioSoundGroupOnAnimCall::WaitOnly(float seconds) {
    co_await engine::Wait(seconds);
}

REGISTER_TYPE(AudioItemDataClass) {
    type.Field("AudioToPlay", &AudioItemDataClass::AudioToPlay);
    type.Field("AllowReplay", &AudioItemDataClass::AllowReplay);
    type.Field("AllowInterrupt", &AudioItemDataClass::AllowInterrupt);
    type.Field("Played", &AudioItemDataClass::Played);
}

REGISTER_TYPE(NarrationData) {
    type.Field("Male", &NarrationData::Male);
    type.Field("Female", &NarrationData::Female);
}

REGISTER_TYPE(PlayAudioSoundGroupOnAnimCall) {
    using G = PlayAudioSoundGroupOnAnimCall;
    type.Field("SoundArray", &G::SoundArray);
    type.Field("AudioChannel", &G::AudioChannel);
    type.Field("NewSoundList", &G::NewSoundList);
    type.Field("DestroyThisOnFadeCompletion", &G::DestroyThisOnFadeCompletion);
    // The cast selects the one-argument overload; the bare name would be ambiguous.
    type.Operation("PlayCharAudioEevent", static_cast<void (G::*)(int)>(&G::PlayCharAudioEevent));
    type.Operation("PlaySound", &G::PlaySound);
    type.Operation("PlaySoundWPitchShift", &G::PlaySoundWPitchShift);
    type.Operation("PlayRandomBoskBarkWhine", &G::PlayRandomBoskBarkWhine);
    type.Operation("PlayRandomBrambleClomp", &G::PlayRandomBrambleClomp);
    type.Operation("Looping", &G::Looping);
    type.Operation("SetVolume", &G::SetVolume);
    type.Operation("PlayAmbientMusicOnAudioSource", &G::PlayAmbientMusicOnAudioSource);
    type.Operation("WaitThenSetIgnoreReticleRay", &G::WaitThenSetIgnoreReticleRay);
    type.Operation("WaitThenPlaySound", &G::WaitThenPlaySound);
    type.Operation("FadeAudioSource", &G::FadeAudioSource);
    type.Operation("FadeAudioSourceDestroyOnCompletion", &G::FadeAudioSourceDestroyOnCompletion);
}
