#pragma once
// A playing position over a clip. Headless: the audio system moves each playing source's clock
// by unscaled frame time times pitch; an output device, when one is attached, is handed the
// playing voices each frame.

#include "engine/audio/AudioClip.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/math/Types.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// A volume that stays in [0, 1] however it is set.
class AudioVolume {
public:
    AudioVolume(float value = 1.0f) : value_(Clamp(value)) {}
    AudioVolume& operator=(float value) {
        value_ = Clamp(value);
        return *this;
    }
    operator float() const { return value_; }

private:
    static float Clamp(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; } // NaN reads as 0
    float value_;
};

template <>
struct FieldTraits<AudioVolume> {
    static std::string Load(AudioVolume& field, const nlohmann::json& value, LoadContext&) {
        if (!value.is_number()) return "expected a number, got " + JsonKind(value);
        field = value.get<float>();
        return {};
    }
    static std::string Text(const AudioVolume& field) { return math::ToText(static_cast<float>(field)); }
};

class AudioSource final : public Behaviour {
public:
    AudioClipRef clip;
    AudioVolume volume = 1.0f;
    float pitch = 1.0f; // playback speed; negative plays backwards
    bool loop = false;
    int priority = 128; // 0 most important, 256 least; kept for the output device
    bool playOnAwake = true;
    bool mute = false; // the clock runs, nothing is heard
    // 0 plays the clip as it is, on both sides (2D); 1 places it at the object's position as the
    // listener hears it (3D: panned by its side, quieter with distance); between, a blend. Read
    // clamped to [0, 1].
    float spatialBlend = 0.0f;
    // The 3D part's rolloff: full volume within minDistance, then minDistance / distance, which
    // holds from maxDistance on.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    // From the start when already playing; a paused source resumes; a stopped one starts at
    // time() (0 unless set). Nothing happens without a clip, and only a warning while the
    // source is disabled or its object inactive.
    void Play();
    // Back to time 0, not playing.
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const; // false while paused
    bool isPaused() const;

    // Seconds into the clip; setting clamps to [0, clip length].
    float time() const;
    void SetTime(float seconds);
    // The same position in frames of the clip.
    int timeSamples() const;
    void SetTimeSamples(int frames);
    // The exact playhead, in fractional frames of the clip.
    double playhead() const { return Bound() ? position_ : 0.0; }

    // Magnitudes of what the source plays now: the last out.size() * 2 output samples of the
    // channel, ending at the playback position and taken at the source's pitch (wrapping past
    // the clip's ends when looping, silence there otherwise), times volume; see FrequencyAnalysis.h for
    // the scaling. out.size() is a power of two from 64 to 8192 (1024 usual). All zeros when
    // not playing or muted. False, with one log line, for a bad size or channel.
    bool GetSpectrumData(std::span<float> out, int channel = 0, FftWindow window = FftWindow::BlackmanHarris);

    // Moves the playhead by seconds of clip time: a non-looping source stops past either end,
    // a looping one wraps; a step that is not finite is ignored. The audio system calls it once
    // per frame.
    void Advance(double seconds);

    void OnEnable() override;  // plays when playOnAwake and a clip is set
    void OnDisable() override; // stops
    void OnDestroy() override;

private:
    friend class AudioSystem;
    bool Bound() const { return clip == boundClip_; }
    void Rebind(); // the clip was swapped: the old playback is over

    AudioClipRef boundClip_;
    double position_ = 0.0; // frames into boundClip_
    bool playing_ = false;
    bool paused_ = false;
    // For the mix only: which run of playback this is (new at every start from the top), and
    // whether a pause ended since the last frame, so the mixer fades the sound in again.
    std::uint64_t playback_ = 0;
    bool resumed_ = false;
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
};

class AudioListener;

// One playing source as an output device sees it, after its clock advanced over the frame.
struct AudioVoice {
    const AudioSource* source = nullptr;
    const AudioClip* clip = nullptr;
    double time = 0.0;   // seconds into the clip
    float volume = 0.0f; // 0 when muted
    float pitch = 1.0f;
    bool loop = false;
    int priority = 128;
    // Fractional frames into the clip. A source that ran off its clip's end (or start) during the
    // frame is still handed over once, with its playhead past that end, so its last piece is heard.
    double playhead = 0.0;
    float spatialBlend = 0.0f;                      // in [0, 1]
    float minDistance = 1.0f, maxDistance = 500.0f; // 0 < minDistance <= maxDistance
    // Where the source is in the listener's frame: +x right, +y up, +z ahead.
    Vector3 listenerPosition{0.0f};
    // Which run of the source's playback this is: a new one at every start from the top, so the
    // mixer tells a restart from a sound that goes on. 0 for voices made outside a source.
    std::uint64_t playback = 0;
    // The source was paused and plays on from this frame: the mixer fades it in.
    bool resumed = false;
    // Keeps the clip for the mixer's fade-out after the source is gone. Voices without it get no
    // fade when they stop.
    AudioClipRef held{};
};

// Where the listener stands and looks, in world space.
struct ListenerPose {
    Vector3 position{0.0f};
    Quaternion rotation = math::Identity();
};

// What the mix runs at when no device says otherwise (headless).
inline constexpr int kDefaultOutputSampleRate = 48000;

// Where sound would go. None is attached headless.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual int sampleRate() const { return kDefaultOutputSampleRate; }
    // Once per frame, after the clocks advanced by seconds of unscaled time.
    virtual void Render(std::span<const AudioVoice> voices, float seconds) = 0;
};

class AudioSystem final : public WorldSystem {
public:
    void OnFrameBegin() override;

    void SetOutput(std::unique_ptr<AudioOutput> output) { output_ = std::move(output); }
    AudioOutput* output() const { return output_.get(); }
    int outputSampleRate() const { return output_ ? output_->sampleRate() : kDefaultOutputSampleRate; }
    // Enabled sources, in the order they were enabled.
    std::size_t sourceCount() const { return sources_.size(); }
    // Where sound is heard from: the first enabled AudioListener, else the main camera, else the
    // world's origin looking ahead.
    ListenerPose listener() const;
    // The first enabled AudioListener's volume, else 1.
    float listenerVolume() const;

private:
    friend class AudioSource;
    friend class AudioListener;
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);
    AudioVoice VoiceOf(const AudioSource& source, double playhead, std::optional<ListenerPose>& listener,
                       float master) const;

    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
    std::vector<AudioVoice> voices_;
    std::unique_ptr<AudioOutput> output_;
};

} // namespace engine
