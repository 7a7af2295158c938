#pragma once
// The software mix: the voices of each frame into interleaved stereo float PCM at the output's
// rate, as a speaker plays them.
//
// - Each voice reads the stretch of its clip that its clock covered during the frame: output
//   sample j (counted from the first frame ever mixed) sits at clip frame
//   playhead - (end of the frame - j / rate) * pitch * clip rate, so one frame's last sample and
//   the next frame's first are exactly one step apart however frame times vary. Clip frames are
//   read through a band-limited kernel (ResampleKernel: a windowed sinc), so a clip at another
//   rate or pitch leaves no images or aliases of its tones; outside the clip they are silence, or
//   wrap when looping. A clip played at no pitch change is read through the kernel once, at its
//   first play, into a copy at the output's rate (AtRate) for where the voice falls between two
//   output samples, and the voices that fall there read that copy sample by sample; a clip already
//   at the output's rate, read on whole frames, is its own copy.
// - Clip channels: mono goes to both sides, stereo as it is; more are folded down (0 left, 1
//   right, 2 and 3 (centre, low frequencies) to both at -3 dB, the rest alternately left and
//   right), scaled so that no side sums more than full scale.
// - Placement (see AudioVoice): the 2D part, (1 - spatialBlend) x volume, plays the clip as it
//   is. The 3D part, spatialBlend x volume, folds the clip to mono, attenuates it by distance
//   (1 within minDistance, then minDistance / distance, held from maxDistance on) and pans it by
//   the sine of its angle off straight ahead, with constant power: left = sqrt(2) cos(a),
//   right = sqrt(2) sin(a), a = (pan + 1) pi / 4, so a source ahead is as loud as a 2D one and a
//   source at the right is heard in the right ear only.
// - A voice's gains glide from last frame's to this frame's over the frame, so a volume change,
//   a mute or a moving source does not click.
// - A sound cut off (stopped, paused, disabled, destroyed, its clip swapped, or restarted from
//   the top) fades out over kFadeSeconds from where the last frame left it, across frames when
//   they are shorter; a paused sound that plays on fades in over as long. This is the mix's
//   own: the source's state and clock are not touched. A restarted or newly started sound
//   plays at once at its full level, beside what may remain of its old fade.
// - The sum passes the bus limiter (BusLimiter): untouched while it stays under the ceiling,
//   turned down at once when a frame would pass it and brought back up slowly, so the mix never
//   goes past -1 dBFS and a loud stretch is held down as a whole rather than bent on each peak.

#include "engine/audio/AudioSource.h"
#include "engine/platform/AtomicFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Left and right out of the clip's (folded) left and right.
struct StereoGains {
    float leftFromLeft = 0.0f, leftFromRight = 0.0f;
    float rightFromLeft = 0.0f, rightFromRight = 0.0f;
    bool silent() const {
        return leftFromLeft == 0.0f && leftFromRight == 0.0f && rightFromLeft == 0.0f &&
               rightFromRight == 0.0f;
    }
};

// The gains of a voice as the mixer applies them this frame.
StereoGains GainsOf(const AudioVoice& voice);

// The limiter on the sum. A frame whose louder side would pass kCeiling sets the gain to just
// reach it (no look-ahead, so nothing is delayed); after that the gain recovers towards 1 with a
// time constant of kReleaseSeconds, never above what the current frame allows. NaN is silence.
class BusLimiter {
public:
    static constexpr float kCeiling = 0.8913f; // -1 dBFS
    static constexpr double kReleaseSeconds = 0.3;
    explicit BusLimiter(int sampleRate);
    void Process(float* stereo, std::int64_t frames);
    float gain() const { return gain_; }

private:
    float gain_ = 1.0f;
    float recovery_; // of the distance back to 1, per frame
};

class AudioMixer {
public:
    static constexpr int kChannels = 2;
    static constexpr double kFadeSeconds = 0.005;

    explicit AudioMixer(int sampleRate = kDefaultOutputSampleRate);
    int sampleRate() const { return sampleRate_; }

    // Appends the frame's `seconds` of sound to out as left, right pairs. Each voice's playhead is
    // where its clock stands after the frame. Frames that are not a whole number of samples long
    // carry the rest into the next.
    void Mix(std::span<const AudioVoice> voices, double seconds, std::vector<float>& out);

    std::int64_t framesMixed() const { return mixed_; }     // output frames (L, R pairs) so far
    std::int64_t fadeFrames() const { return fadeFrames_; } // kFadeSeconds in output frames
    std::size_t fadesUnderWay() const { return tails_.size(); }
    // Clips longer than this at the output's rate are not copied: the kernel reads them as it goes,
    // rather than a long song holding megabytes more.
    static constexpr double kMaxCopySeconds = 30.0;
    // Copies per clip, one for each offset from the output's samples its voices start at (frames
    // of a length that is not a whole number of samples give a few); more read the clip itself.
    static constexpr int kMaxCopiesPerClip = 4;
    // Floats held in copies at the output's rate, for the memory they take.
    std::size_t copiedSamples() const;

private:
    // A sound heard last frame.
    struct Track {
        const AudioSource* source;
        const AudioClip* clip;
        AudioClipRef held;
        std::uint64_t playback;
        StereoGains gains; // where the glide ended
        double next;       // clip position of the output sample after the last one mixed
        double step;       // clip frames per output sample
        bool loop;
        bool seen;
    };
    // What remains of a sound that was cut off: it goes on from where it was, fading to silence.
    struct Tail {
        AudioClipRef clip;
        StereoGains gains; // at the start of the fade
        double next, step;
        bool loop;
        std::int64_t done; // output frames of the fade mixed so far
    };
    // A clip read through the kernel at its plain rate ratio, one output sample per value; `data`
    // is the clip's own when it is already at the output's rate.
    struct AtRate {
        const AudioClip* clip;
        std::weak_ptr<const AudioClip> alive;
        bool loop;
        double offset;       // of its samples from the output's whole samples, 0 <= offset < 1
        int channels;        // 1 or 2
        std::int64_t frames; // output samples; a looping copy wraps after them
        std::vector<float> samples;
        std::vector<bool> filled; // per piece of kCopyPiece samples; empty for the clip itself
        const float* data;
    };
    // Output samples a copy is made in at a time.
    static constexpr std::int64_t kCopyPiece = 1024;
    // The copy for a voice whose first sample is at clip position first; null when there is none.
    AtRate* AtOutputRate(const AudioClipRef& clip, double first, double step, bool loop);
    // Makes the pieces of the copy that samples k .. k + count - 1 lie in, where not made yet.
    void FillCopy(AtRate& copy, const AudioClip& clip, double step, std::int64_t k, std::int64_t count);
    // Adds the voice from its copy; false (nothing added) before a copy that does not loop.
    bool ReadAtRate(AtRate& copy, const AudioClip& clip, double first, double step, std::int64_t count,
                    const StereoGains& from, const StereoGains& to, std::int64_t glide, float* out);
    void MixVoice(const AudioVoice& voice, double firstFrame, float* out, std::int64_t count);
    void StartTail(const Track& track);
    void MixTails(float* out, std::int64_t count);
    // count output samples of clip from clip position first, gains gliding from `from` to `to`
    // over the first `glide` samples and holding `to` after them.
    void Accumulate(const AudioClip& clip, double first, double step, bool loop, std::int64_t count,
                    const StereoGains& from, const StereoGains& to, std::int64_t glide, float* out);

    int sampleRate_;
    std::int64_t fadeFrames_;
    double elapsed_ = 0.0; // seconds mixed, as the frames gave them
    std::int64_t mixed_ = 0;
    std::vector<Track> tracks_; // last frame's sounds, for the glide and the fades
    std::vector<Tail> tails_;
    std::vector<AtRate> atRate_;
    std::vector<float> copyPiece_; // one piece of a copy, as stereo
    std::vector<float> fold_;      // per clip channel: weight left, weight right
    std::vector<float> weights_;   // the resampling kernel's, for one output sample
    BusLimiter limiter_;
};

// An output that only mixes; what it does with each frame's PCM is up to the device.
class MixingAudioOutput : public AudioOutput {
public:
    explicit MixingAudioOutput(int sampleRate = kDefaultOutputSampleRate) : mixer_(sampleRate) {}
    int sampleRate() const final { return mixer_.sampleRate(); }
    void Render(std::span<const AudioVoice> voices, float seconds) final;
    const AudioMixer& mixer() const { return mixer_; }

protected:
    // The frame's interleaved stereo samples.
    virtual void Consume(std::span<const float> frame) = 0;

private:
    AudioMixer mixer_;
    std::vector<float> frame_;
};

// Streams the mix into a stereo 16-bit WAV file as it is made (`storybook play --wav`), under a
// temporary name until Close; a device or a pipe (/dev/stdout) is written straight through.
class WavFileOutput final : public MixingAudioOutput {
public:
    // Null, with why in error, when the file cannot be made.
    static std::unique_ptr<WavFileOutput> Create(const std::string& path, std::string& error,
                                                 int sampleRate = kDefaultOutputSampleRate);
    ~WavFileOutput() override;
    // Finishes the file; "" when all of it was written, else the first failure. Later frames are
    // dropped.
    std::string Close();

protected:
    void Consume(std::span<const float> frame) override;

private:
    explicit WavFileOutput(int sampleRate) : MixingAudioOutput(sampleRate) {}
    AtomicFile out_;       // the file appears whole, at Close
    void* file_ = nullptr; // SNDFILE, over out_
    std::string error_;
};

} // namespace engine
