/*
 * Plays a list of video clips one after another on a raw image, with sound sent through an audio
 * source. PlayNextVideo checks the index and starts PlayClip, which waits for the clip to end and
 * calls PlayNextVideo again until videosPlayed reaches the list's size. Then the main root goes
 * off and onVideoSequenceComplete is raised. A second sequence sizes the picture once the layout
 * has a width.
 */
#include "app/ui/UIScreen_FMV.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

#include <utility>

void UIScreen_FMV::Start() {
    UIScreen::Start();
    if (playVideosInSequenceOnStart) PlayNextVideo(0);
}

void UIScreen_FMV::PlayNextVideo(int overrideVideoIndex) {
    // Passing -1 means the next clip, with videosPlayed as its index: after one finished clip that
    // is index 1. Other values are used as the index itself.
    const int index = overrideVideoIndex == -1 ? videosPlayed : overrideVideoIndex;
    // Past the list there is nothing to play: say so rather than read beyond it.
    if (index < 0 || index >= static_cast<int>(videosToPlay.size())) {
        engine::Log::Warning("UIScreen_FMV '" + sceneObject().path() + "': no video " +
                             std::to_string(index) + " to play (" + std::to_string(videosToPlay.size()) +
                             " in the list)");
        return;
    }
    if (MainRoot) MainRoot->SetActive(true);
    if (playSequence) StopSequence(playSequence);
    playSequence = StartSequence(PlayClip(index));
}

engine::Sequence UIScreen_FMV::PlayClip(int index) {
    engine::SceneObject& self = sceneObject();
    // A player or audio source that was not assigned is looked up on this object, and added if
    // there is none.
    if (!videoPlayer) {
        auto* found = self.GetComponent<engine::VideoPlayer>();
        videoPlayer =
            engine::Ref<engine::VideoPlayer>(found ? found : self.AddComponent<engine::VideoPlayer>());
    }
    if (!audioSource) {
        auto* found = self.GetComponent<engine::AudioSource>();
        audioSource =
            engine::Ref<engine::AudioSource>(found ? found : self.AddComponent<engine::AudioSource>());
    }
    engine::VideoPlayer* player = videoPlayer.get();
    engine::AudioSource* sound = audioSource.get();
    if (!player || !sound) co_return;
    player->runInBackground = true;
    player->playOnAwake = false;
    sound->playOnAwake = false;
    sound->Pause();
    player->audioOutputMode = engine::VideoAudioOutputMode::AudioSource;
    player->EnableAudioTrack(0, true);
    player->SetTargetAudioSource(0, sound);

    const engine::VideoClipRef clip = videosToPlay[static_cast<std::size_t>(index)];
    if (preserveAspectRatio) {
        player->aspectRatio = engine::VideoAspectRatio::NoScaling;
        UpdateVideoScreenSize(clip, false);
    } else {
        UpdateVideoScreenSize(clip, true);
    }

    player->clip = clip;
    player->Prepare();
    // A clip still not prepared after a second is played anyway.
    if (!player->isPrepared()) co_await engine::Wait(1.0f);

    // Either component may have been destroyed during the wait, so the raw pointers are fetched
    // again before use.
    player = videoPlayer.get();
    sound = audioSource.get();
    if (!player || !sound) co_return;
    if (videoScreen) videoScreen->texture = player->texture();
    player->Play();
    sound->Play();
    if (videoScreen) videoScreen->color = engine::Color(1.0f);

    // The player is polled once a frame. The loop also ends if the player is destroyed, and the
    // clip then counts as played.
    while (videoPlayer && videoPlayer->isPlaying())
        co_await engine::NextFrame();

    if (videoScreen) videoScreen->color = engine::Color(0.0f);
    ++videosPlayed;
    if (videosPlayed < static_cast<int>(videosToPlay.size())) {
        // PlayNextVideo puts a new sequence in playSequence, so this one must return at once and
        // not fall through to the ending below.
        PlayNextVideo(-1);
        co_return;
    }
    if (MainRoot) MainRoot->SetActive(false);
    if (onVideoSequenceComplete) onVideoSequenceComplete();
}

void UIScreen_FMV::UpdateVideoScreenSize(engine::VideoClipRef videoClip, bool isReset) {
    // An earlier fit may still be waiting for the layout; stopping it keeps it from writing an
    // outdated size later.
    if (sizeSequence) StopSequence(sizeSequence);
    sizeSequence = StartSequence(FitScreenSize(std::move(videoClip), isReset));
}

// The clip is taken by value, so the coroutine keeps its own reference to it across the waits.
engine::Sequence UIScreen_FMV::FitScreenSize(engine::VideoClipRef videoClip, bool isReset) {
    auto* screenRect = GetComponent<engine::RectTransform>();
    if (!screenRect || !videoScreen) co_return;
    // Until the layout has been worked out the rectangle has no width.
    while (screenRect->rect().width < 1.0f) {
        co_await engine::NextFrame();
        screenRect = GetComponent<engine::RectTransform>();
        if (!screenRect || !videoScreen) co_return;
    }
    engine::RectTransform* pictureRect = videoScreen->rectTransform();
    if (!pictureRect) co_return;
    if (isReset) {
        pictureRect->sizeDelta = screenRect->sizeDelta;
        co_return;
    }
    if (!videoClip) co_return;
    // Full width, height by the clip's aspect ratio.
    const float width = screenRect->rect().width;
    // A 1920 by 1080 clip on a rectangle 1000 wide gets a height of 1000 * 1080 / 1920 = 562.5.
    pictureRect->sizeDelta = glm::vec2(width, width * static_cast<float>(videoClip->height()) /
                                                  static_cast<float>(videoClip->width()));
}

REGISTER_TYPE(UIScreen_FMV) {
    using S = UIScreen_FMV;
    RegisterScreenFields(type);
    type.Field("videoScreen", &S::videoScreen);
    type.Field("videosToPlay", &S::videosToPlay);
    type.Field("playVideosInSequenceOnStart", &S::playVideosInSequenceOnStart);
    type.Field("preserveAspectRatio", &S::preserveAspectRatio);
    type.Field("videoPlayer", &S::videoPlayer);
    type.Field("videoSource", &S::videoSource);
    type.Field("audioSource", &S::audioSource);
    type.Field("videosPlayed", &S::videosPlayed);
    type.Operation("PlayNextVideo", &S::PlayNextVideo);
}
