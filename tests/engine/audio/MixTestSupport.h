#pragma once
// Reading a stereo mix: a sound file as floats, and the level of a tone in a stretch of one channel.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace engine::test {

struct Sound {
    int rate = 0, channels = 0;
    std::vector<float> samples; // interleaved
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Any file the sound library reads; empty (rate 0) when it cannot.
inline Sound ReadSound(const std::string& file) {
    Sound sound;
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (!in) return sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(in, sound.samples.data(), info.frames);
    sf_close(in);
    return sound;
}

// The amplitude of the sine of `frequency` in frames [from, to) of one channel of interleaved
// stereo at `rate`: its projection on sine and cosine under a Hann window, so that a stretch of a
// few periods, whole or not, reads a steady tone's amplitude within a fraction of a percent and
// other tones leave close to nothing.
inline double ToneLevel(std::span<const float> stereo, int channel, std::size_t from, std::size_t to,
                        double frequency, int rate) {
    double s = 0.0, c = 0.0, weight = 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to && i * 2 + channel < stereo.size(); ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i - from) + 0.5) / n);
        const double x = stereo[i * 2 + channel] * hann;
        s += x * std::sin(w * static_cast<double>(i));
        c += x * std::cos(w * static_cast<double>(i));
        weight += hann;
    }
    return weight > 0.0 ? 2.0 * std::hypot(s, c) / weight : 0.0;
}

// The largest magnitude in frames [from, to) of one channel.
inline float Peak(std::span<const float> stereo, int channel, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to && i * 2 + channel < stereo.size(); ++i)
        peak = std::max(peak, std::abs(stereo[i * 2 + channel]));
    return peak;
}

} // namespace engine::test
