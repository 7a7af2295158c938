#pragma once
// Video clips and the player that plays them.
//
// There is no decoder: a clip is a small JSON descriptor under the asset folder that gives what a
// decoded file would report, and the player keeps the playback clock, frame numbers and the sound
// track in step with it. Descriptor (assets/video/NAME.json):
//
//   {"width": 1280, "height": 720, "seconds": 12.5, "frameRate": 30, "audio": "clips/intro.flac"}
//
// width, height: pixels, whole numbers of at least 1; seconds: length, above 0; frameRate:
// frames per second, above 0 (30 when left out); audio: optional path of the sound track (audio
// track 0) under the asset folder; pictures: optional path of the picture track under the asset
// folder, a PNG holding the clip's pictures of width × height one under the other, first at the
// top, spread evenly over the clip's length (the renderer shows the one for the player's time on
// the texture's raw images, engine/render/Pictures.h). Unknown keys are refused.
//
// Timing: Prepare() completes at the start of the next frame (once that frame's scene loads are
// done), as a decoder's first frame would. A playing, prepared player moves its clock by unscaled
// frame time × playbackSpeed at the start of each frame, as the audio clocks move; a routed sound
// track is kept on the video's clock. Reaching the end raises loopPointReached; a looping player
// wraps, another one stops at the end.

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;
class RawImage;

class VideoClip;
using VideoClipRef = std::shared_ptr<const VideoClip>;

struct VideoClipLoadResult {
    VideoClipRef clip;
    std::string error;        // names the file; empty on success
    bool pathProblem = false; // the path left the asset folder or names no file
};

class VideoClip {
public:
    static constexpr float kDefaultFrameRate = 30.0f;

    // Reads assets/relativePath (e.g. "video/intro.json") once; later loads share the clip.
    static VideoClipLoadResult TryLoad(std::string_view relativePath);
    static VideoClipRef Load(std::string_view relativePath, std::string* error = nullptr);
    // A clip made in memory (tests, generated content). Null when a size or the length is invalid.
    static VideoClipRef Make(std::string name, int width, int height, float seconds,
                             float frameRate = kDefaultFrameRate, AudioClipRef audio = nullptr,
                             std::string pictures = "");
    // Parses a descriptor; on failure null with the reason in error.
    static VideoClipRef FromJson(std::string name, const nlohmann::json& descriptor, std::string& error);

    const std::string& name() const { return name_; } // file name without extension
    int width() const { return width_; }
    int height() const { return height_; }
    float length() const { return length_; }
    float frameRate() const { return frameRate_; }
    std::int64_t frameCount() const;
    const AudioClipRef& audio() const { return audio_; }
    // The picture track's asset path; empty: the clip has no pictures.
    const std::string& pictures() const { return pictures_; }
    std::uint16_t audioTrackCount() const { return audio_ ? 1 : 0; }

private:
    VideoClip() = default;
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    float length_ = 0.0f;
    float frameRate_ = kDefaultFrameRate;
    AudioClipRef audio_;
    std::string pictures_;
};

// Scene files name a clip by its descriptor path ("video/intro.json"), or null. A path that
// leaves the asset folder or names no file fails the load, like a bad reference; a descriptor
// that is there but malformed is reported and leaves the field empty.
template <>
struct FieldTraits<VideoClipRef> {
    static std::string Load(VideoClipRef& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const VideoClipRef& field) { return field ? field->name() : "null"; }
};

enum class VideoAspectRatio : std::int32_t {
    NoScaling = 0,
    FitVertically = 1,
    FitHorizontally = 2,
    FitInside = 3,
    FitOutside = 4,
    Stretch = 5
};

enum class VideoAudioOutputMode : std::int32_t { None = 0, AudioSource = 1, Direct = 2 };

class VideoPlayer final : public Behaviour {
public:
    VideoClipRef clip;
    // Name of the texture the frames go to; empty: the player's own, see texture().
    std::string targetTexture;
    // Given the player's texture while it plays.
    Ref<RawImage> targetRawImage;
    bool playOnAwake = true;
    bool isLooping = false;
    float playbackSpeed = 1.0f; // 0 holds the picture; negative values are refused
    // Keep playing while the application is in the background.
    bool runInBackground = false;
    VideoAspectRatio aspectRatio = VideoAspectRatio::FitVertically;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;

    // Raised when playback reaches the end of the clip (each pass when looping).
    std::function<void(VideoPlayer&)> loopPointReached;
    // Raised when a Prepare (or a Play that had to prepare) completes.
    std::function<void(VideoPlayer&)> prepareCompleted;

    // Starts preparing the clip; isPrepared() becomes true at the start of the next frame.
    void Prepare();
    bool isPrepared() const;
    // Plays from the current time (from 0 after Stop or the end); prepares first when needed, the
    // clock starting once prepared. Nothing without a clip, and a warning on an inactive player.
    void Play();
    void Pause();
    // Back to time 0, not playing, not prepared.
    void Stop();
    bool isPlaying() const { return playing_; } // true from Play until Pause, Stop or the end
    bool isPaused() const { return paused_; }

    double time() const { return Bound() ? time_ : 0.0; }
    void SetTime(double seconds); // clamped to [0, length]
    std::int64_t frame() const;   // -1 before the clip is prepared
    void SetFrame(std::int64_t frame);
    std::uint64_t frameCount() const;
    double length() const { return clip ? clip->length() : 0.0; }
    int width() const { return clip ? clip->width() : 0; }
    int height() const { return clip ? clip->height() : 0; }
    // targetTexture, or "video:" + the clip's name; empty without a clip.
    std::string texture() const;

    // Audio tracks: track 0 is the clip's sound. In AudioSource mode an enabled track plays
    // through its target source, which follows the player (clip, play, pause, stop, speed).
    std::uint16_t audioTrackCount() const { return clip ? clip->audioTrackCount() : 0; }
    void EnableAudioTrack(std::uint16_t track, bool enabled);
    bool IsAudioTrackEnabled(std::uint16_t track) const;
    void SetTargetAudioSource(std::uint16_t track, AudioSource* source);
    AudioSource* GetTargetAudioSource(std::uint16_t track) const;

    // Moves the clock by seconds of unscaled time; the video system calls it once per frame.
    void Advance(double seconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class VideoSystem;
    bool Bound() const { return clip == boundClip_; }
    void Rebind();
    void FinishPrepare();
    AudioSource* RoutedSource() const;
    void SyncAudio(bool play);
    void ShowOnTarget();
    void KeepAudioInStep();
    float Speed() const;

    VideoClipRef boundClip_;
    double time_ = 0.0;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    std::uint64_t prepareFrame_ = 0;
    std::vector<bool> trackEnabled_ = {true};
    std::vector<Ref<AudioSource>> trackTargets_ = {Ref<AudioSource>()};
};

// Steps the enabled players at the start of each frame.
class VideoSystem final : public WorldSystem {
public:
    void OnFrameBegin() override;    // clocks
    void OnLoadsComplete() override; // prepares, and the sound tracks kept in step
    std::size_t playerCount() const { return players_.size(); }

private:
    friend class VideoPlayer;
    void Add(VideoPlayer& player);
    void Remove(VideoPlayer& player);
    std::vector<Ref<VideoPlayer>> players_;
};

} // namespace engine
