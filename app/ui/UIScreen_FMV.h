#pragma once
// Plays a list of video clips one after another on a raw image, the sound through an audio
// source, the picture fitted to the screen's width.

#include "app/ui/UIScreen.h"

#include "engine/ui/VideoPlayer.h"

#include <functional>
#include <vector>

namespace engine {
class AudioSource;
class RawImage;
} // namespace engine

class UIScreen_FMV : public UIScreen {
public:
    engine::Ref<engine::RawImage> videoScreen;
    std::vector<engine::VideoClipRef> videosToPlay;
    bool playVideosInSequenceOnStart = true;
    bool preserveAspectRatio = true;
    engine::Ref<engine::VideoPlayer> videoPlayer;
    int videoSource = 0; // carried; not used
    engine::Ref<engine::AudioSource> audioSource;
    int videosPlayed = 0;
    std::function<void()> onVideoSequenceComplete;

    void Start() override;

    // Clip overrideVideoIndex, or the next unplayed clip when it is -1.
    void PlayNextVideo(int overrideVideoIndex);
    void UpdateVideoScreenSize(engine::VideoClipRef videoClip, bool isReset);

private:
    engine::Sequence PlayClip(int index);
    engine::Sequence FitScreenSize(engine::VideoClipRef videoClip, bool isReset);
    engine::SequenceHandle playSequence;
    engine::SequenceHandle sizeSequence;
};
