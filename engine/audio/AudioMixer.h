#pragma once
// Mixes the playing voices of a frame into stereo samples, as a speaker would play them: each
// voice at its volume and pitch, looping or not, placed by where its source is relative to the
// head (the main camera): panned by its side with equal power, and quieter with distance (full
// within 1 unit, half at 11). Sources at the head, or without a main camera, are heard centred.

#include "engine/audio/AudioSource.h"

#include <span>
#include <vector>

namespace engine {

class AudioMixer {
public:
    explicit AudioMixer(int sampleRate = kDefaultOutputSampleRate) : sampleRate_(sampleRate) {}
    int sampleRate() const { return sampleRate_; }

    // The frame's seconds of sound, appended to out as left, right pairs. Each voice's time is
    // where its clock stands after the frame; the frame covers the seconds before it. A carry of
    // fractions of a sample keeps the count right over many frames.
    void Mix(std::span<const AudioVoice> voices, float seconds, std::vector<float>& out);

private:
    int sampleRate_;
    double carry_ = 0.0;
};

// An output that keeps the whole mix (`storybook play --wav`).
class RecordingAudioOutput final : public AudioOutput {
public:
    void Render(std::span<const AudioVoice> voices, float seconds) override {
        mixer_.Mix(voices, seconds, samples_);
    }
    const std::vector<float>& samples() const { return samples_; } // interleaved stereo
    // A 16-bit stereo WAV file; "" when written, else why not.
    std::string WriteWav(const std::string& file) const;

private:
    AudioMixer mixer_;
    std::vector<float> samples_;
};

} // namespace engine
