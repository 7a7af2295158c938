#include "engine/audio/AudioMixer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine {
namespace {

// Folding weights of a clip with more than two channels: (left, right) per channel.
void FoldWeights(int channels, std::vector<float>& weights) {
    weights.assign(static_cast<std::size_t>(channels) * 2, 0.0f);
    const float half = std::numbers::sqrt2_v<float> * 0.5f;
    float left = 0.0f, right = 0.0f;
    for (int c = 0; c < channels; ++c) {
        float l = 0.0f, r = 0.0f;
        if (c == 0)
            l = 1.0f;
        else if (c == 1)
            r = 1.0f;
        else if (c < 4)
            l = r = half;
        else
            (c % 2 == 0 ? l : r) = 1.0f;
        weights[static_cast<std::size_t>(c) * 2] = l;
        weights[static_cast<std::size_t>(c) * 2 + 1] = r;
        left += l;
        right += r;
    }
    const float scale = 1.0f / std::max({left, right, 1.0f});
    for (float& w : weights)
        w *= scale;
}

StereoGains Glide(const StereoGains& from, const StereoGains& to, float t) {
    return {from.leftFromLeft + (to.leftFromLeft - from.leftFromLeft) * t,
            from.leftFromRight + (to.leftFromRight - from.leftFromRight) * t,
            from.rightFromLeft + (to.rightFromLeft - from.rightFromLeft) * t,
            from.rightFromRight + (to.rightFromRight - from.rightFromRight) * t};
}

// A stretch that lies wholly inside its mono or stereo clip: no wrap, no silence, no folding.
template <int Channels>
void AccumulateInside(const float* data, double first, double step, std::int64_t count,
                      const StereoGains& from, const StereoGains& to, bool gliding, std::int64_t glide,
                      float* out) {
    StereoGains g = to;
    const float glideStep = 1.0f / static_cast<float>(glide);
    for (std::int64_t j = 0; j < count; ++j) {
        const double at = first + static_cast<double>(j) * step;
        const auto i = static_cast<std::int64_t>(at);
        const float f = static_cast<float>(at - static_cast<double>(i));
        const float* a = data + i * Channels;
        if (gliding) g = j < glide ? Glide(from, to, static_cast<float>(j + 1) * glideStep) : to;
        if constexpr (Channels == 1) {
            const float x = a[0] + (a[1] - a[0]) * f;
            out[j * 2] += (g.leftFromLeft + g.leftFromRight) * x;
            out[j * 2 + 1] += (g.rightFromLeft + g.rightFromRight) * x;
        } else {
            const float l = a[0] + (a[2] - a[0]) * f, r = a[1] + (a[3] - a[1]) * f;
            out[j * 2] += g.leftFromLeft * l + g.leftFromRight * r;
            out[j * 2 + 1] += g.rightFromLeft * l + g.rightFromRight * r;
        }
    }
}

} // namespace

StereoGains GainsOf(const AudioVoice& voice) {
    const float volume = voice.volume > 0.0f ? std::min(voice.volume, 1.0f) : 0.0f;
    const float blend = voice.spatialBlend > 0.0f ? std::min(voice.spatialBlend, 1.0f) : 0.0f;
    StereoGains gains;
    gains.leftFromLeft = gains.rightFromRight = (1.0f - blend) * volume;
    if (blend <= 0.0f) return gains;

    const float distance = glm::length(voice.listenerPosition);
    const float minDistance = std::max(voice.minDistance, 1e-3f);
    const float maxDistance = std::max(voice.maxDistance, minDistance);
    const float attenuation = distance <= minDistance ? 1.0f : minDistance / std::min(distance, maxDistance);
    float pan = 0.0f; // -1 left .. 1 right
    if (distance > 1e-6f) pan = std::clamp(voice.listenerPosition.x / distance, -1.0f, 1.0f);
    const float angle = (pan + 1.0f) * 0.25f * std::numbers::pi_v<float>;
    // Half of each: the 3D part hears the clip folded to mono, (left + right) / 2.
    const float level = blend * volume * attenuation * 0.5f * std::numbers::sqrt2_v<float>;
    const float left = level * std::cos(angle), right = level * std::sin(angle);
    gains.leftFromLeft += left;
    gains.leftFromRight += left;
    gains.rightFromLeft += right;
    gains.rightFromRight += right;
    return gains;
}

BusLimiter::BusLimiter(int sampleRate)
    : recovery_(static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds * std::max(sampleRate, 1))))) {}

void BusLimiter::Process(float* stereo, std::int64_t frames) {
    for (std::int64_t j = 0; j < frames; ++j) {
        float& left = stereo[j * 2];
        float& right = stereo[j * 2 + 1];
        if (std::isnan(left)) left = 0.0f;
        if (std::isnan(right)) right = 0.0f;
        const float size = std::max(std::abs(left), std::abs(right));
        const float allowed = size > kCeiling ? kCeiling / size : 1.0f;
        gain_ = std::min(allowed, gain_ + (1.0f - gain_) * recovery_);
        left *= gain_;
        right *= gain_;
    }
}

AudioMixer::AudioMixer(int sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : kDefaultOutputSampleRate),
      fadeFrames_(std::max<std::int64_t>(1, std::llround(kFadeSeconds * sampleRate_))),
      limiter_(sampleRate_) {}

void AudioMixer::Mix(std::span<const AudioVoice> voices, double seconds, std::vector<float>& out) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    elapsed_ += seconds;
    const double end = elapsed_ * sampleRate_; // in output frames, fractional
    const auto last = static_cast<std::int64_t>(std::llround(end));
    const std::int64_t count = last - mixed_;
    if (count <= 0) return;
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(count) * kChannels, 0.0f);
    const double firstOffset = end - static_cast<double>(mixed_); // output frames back from the end
    mixed_ = last;

    for (Track& track : tracks_)
        track.seen = false;
    for (const AudioVoice& voice : voices)
        MixVoice(voice, firstOffset, out.data() + base, count);
    // What was heard last frame and is not now was cut off.
    for (const Track& track : tracks_)
        if (!track.seen) StartTail(track);
    std::erase_if(tracks_, [](const Track& t) { return !t.seen; });
    MixTails(out.data() + base, count);

    limiter_.Process(out.data() + base, count);
}

void AudioMixer::StartTail(const Track& track) {
    if (!track.held || track.gains.silent()) return;
    const auto frames = static_cast<double>(track.held->samples());
    // A clip that ran off its end has nothing left to fade.
    if (!track.loop && (track.next >= frames || track.next <= -1.0)) return;
    tails_.push_back({track.held, track.gains, track.next, track.step, track.loop, 0});
}

void AudioMixer::MixTails(float* out, std::int64_t count) {
    const auto fade = static_cast<float>(fadeFrames_);
    for (Tail& tail : tails_) {
        const std::int64_t n = std::min(count, fadeFrames_ - tail.done);
        auto scaled = [&](std::int64_t done) {
            const float k = 1.0f - static_cast<float>(done) / fade;
            return StereoGains{tail.gains.leftFromLeft * k, tail.gains.leftFromRight * k,
                               tail.gains.rightFromLeft * k, tail.gains.rightFromRight * k};
        };
        // The glide reaches its end value on its last sample, so a fade that ends within the
        // frame ends on silence.
        Accumulate(*tail.clip, tail.next, tail.step, tail.loop, n, scaled(tail.done), scaled(tail.done + n),
                   n, out);
        tail.next += static_cast<double>(n) * tail.step;
        tail.done += n;
    }
    std::erase_if(tails_, [&](const Tail& t) { return t.done >= fadeFrames_; });
}

void AudioMixer::MixVoice(const AudioVoice& voice, double firstOffset, float* out, std::int64_t count) {
    const AudioClip* clip = voice.clip;
    if (!clip || clip->frequency() < 1 || clip->samples() < 1 || clip->channels() < 1) return;
    const double step = static_cast<double>(voice.pitch) * clip->frequency() / sampleRate_;
    // Positions must stay far inside what a frame index holds; a million clip frames a sample is
    // no sound anyone set on purpose.
    if (!(std::abs(step) < 1e6) || !(std::abs(voice.playhead) < 1e15)) return;
    const double first = voice.playhead - firstOffset * step;

    StereoGains target = GainsOf(voice);
    StereoGains from = target;
    std::int64_t glide = count;
    if (voice.source) {
        auto track = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) {
            return t.source == voice.source && t.clip == clip && !t.seen;
        });
        const bool goesOn = track != tracks_.end() && track->playback == voice.playback;
        if (goesOn) {
            from = track->gains;
        } else {
            // Started afresh (or again from the top): what played before fades out beside it.
            if (track != tracks_.end()) {
                StartTail(*track);
                tracks_.erase(track);
            }
            if (voice.resumed) {
                // Back from a pause: up from silence over the fade, or as far as this frame goes.
                from = StereoGains{};
                if (count < fadeFrames_) {
                    const float k = static_cast<float>(count) / static_cast<float>(fadeFrames_);
                    target = {target.leftFromLeft * k, target.leftFromRight * k, target.rightFromLeft * k,
                              target.rightFromRight * k};
                } else {
                    glide = fadeFrames_;
                }
            }
            tracks_.push_back({voice.source, clip, nullptr, voice.playback, {}, 0.0, 0.0, false, false});
            track = std::prev(tracks_.end());
        }
        track->held = voice.held;
        track->gains = target;
        track->next = first + static_cast<double>(count) * step;
        track->step = step;
        track->loop = voice.loop;
        track->seen = true;
    }
    if (from.silent() && target.silent()) return;
    Accumulate(*clip, first, step, voice.loop, count, from, target, glide, out);
}

void AudioMixer::Accumulate(const AudioClip& clip, double first, double step, bool loop, std::int64_t count,
                            const StereoGains& from, const StereoGains& to, std::int64_t glide, float* out) {
    if (count <= 0) return;
    const std::int64_t frames = clip.samples();
    const int channels = clip.channels();
    const float* data = clip.data().data();
    // A clip frame's index in the data, or -1 for the silence around a clip that does not loop.
    auto index = [&](std::int64_t k) -> std::int64_t {
        if (k >= 0 && k < frames) return k;
        if (!loop) return -1;
        k %= frames;
        return k < 0 ? k + frames : k;
    };
    if (channels > 2) FoldWeights(channels, fold_);
    auto read = [&](std::int64_t k, float& left, float& right) {
        const std::int64_t at = index(k);
        if (at < 0) {
            left = right = 0.0f;
            return;
        }
        const float* frame = data + at * channels;
        if (channels == 1) {
            left = right = frame[0];
        } else if (channels == 2) {
            left = frame[0];
            right = frame[1];
        } else {
            left = right = 0.0f;
            for (int c = 0; c < channels; ++c) {
                left += frame[c] * fold_[static_cast<std::size_t>(c) * 2];
                right += frame[c] * fold_[static_cast<std::size_t>(c) * 2 + 1];
            }
        }
    };

    glide = std::clamp<std::int64_t>(glide, 1, count);
    const bool gliding = std::memcmp(&from, &to, sizeof from) != 0;
    const double lastAt = first + static_cast<double>(count - 1) * step;
    if (channels <= 2 && std::min(first, lastAt) >= 0.0 &&
        std::max(first, lastAt) < static_cast<double>(frames - 1)) {
        if (channels == 1)
            AccumulateInside<1>(data, first, step, count, from, to, gliding, glide, out);
        else
            AccumulateInside<2>(data, first, step, count, from, to, gliding, glide, out);
        return;
    }
    StereoGains g = to;
    const float glideStep = 1.0f / static_cast<float>(glide);
    for (std::int64_t j = 0; j < count; ++j) {
        const double at = first + static_cast<double>(j) * step;
        auto i = static_cast<std::int64_t>(at);
        if (static_cast<double>(i) > at) --i; // floor for negative positions too
        const float f = static_cast<float>(at - static_cast<double>(i));
        float l0, r0, l1, r1;
        read(i, l0, r0);
        read(i + 1, l1, r1);
        const float l = l0 + (l1 - l0) * f, r = r0 + (r1 - r0) * f;
        if (gliding) g = j < glide ? Glide(from, to, static_cast<float>(j + 1) * glideStep) : to;
        out[j * 2] += g.leftFromLeft * l + g.leftFromRight * r;
        out[j * 2 + 1] += g.rightFromLeft * l + g.rightFromRight * r;
    }
}

void MixingAudioOutput::Render(std::span<const AudioVoice> voices, float seconds) {
    frame_.clear();
    mixer_.Mix(voices, seconds, frame_);
    if (!frame_.empty()) Consume(frame_);
}

std::unique_ptr<WavFileOutput> WavFileOutput::Create(const std::string& path, std::string& error,
                                                     int sampleRate) {
    std::unique_ptr<WavFileOutput> output(new WavFileOutput(sampleRate));
    if (!output->out_.Open(path, error, AtomicFile::Target::FileOrStream)) return nullptr;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = AudioMixer::kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open_fd(output->out_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // The limiter keeps the mix under full scale; clipping rather than wrapping is the guard.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    output->file_ = file;
    return output;
}

WavFileOutput::~WavFileOutput() {
    Close();
}

void WavFileOutput::Consume(std::span<const float> frame) {
    if (!file_ || !error_.empty()) return;
    auto* file = static_cast<SNDFILE*>(file_);
    const auto frames = static_cast<sf_count_t>(frame.size() / AudioMixer::kChannels);
    if (sf_writef_float(file, frame.data(), frames) != frames) error_ = sf_strerror(file);
}

std::string WavFileOutput::Close() {
    if (file_) {
        auto* file = static_cast<SNDFILE*>(file_);
        // The header's sizes are written on close: a failure there loses the file too.
        sf_write_sync(file);
        if (sf_close(file) != 0 && error_.empty()) error_ = "the file could not be finished";
        file_ = nullptr;
        std::string why;
        if (!error_.empty())
            out_.Discard();
        else if (!out_.Commit(why))
            error_ = why;
    }
    return error_;
}

} // namespace engine
