#include "engine/audio/AudioMixer.h"

#include "engine/audio/ResampleKernel.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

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
    // Scales by the louder side so that neither sums past full scale. With six channels each side
    // adds up to 1 + 0.707 + 0.707 + 1 = 3.414, so every weight is multiplied by about 0.293.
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

// A stretch whose kernel lies wholly inside its mono or stereo clip (no wrap, no silence, no
// folding), with the kernel's taps known to the compiler: the weights are made and applied in
// kLanes independent sums, which the compiler keeps in vector registers.
template <int Channels, int Taps>
inline void SincInside(const float* __restrict data, const ResampleKernel& kernel, double first, double step,
                       std::int64_t count, const StereoGains& from, const StereoGains& to, bool gliding,
                       std::int64_t glide, float* __restrict out) {
    constexpr int kLanes = ResampleKernel::kLanes;
    static_assert(kLanes == 8 && Taps % kLanes == 0);
    constexpr int before = Taps / 2 - 1;
    auto sample = [&](std::int64_t j, float& l, float& r) {
        const double at = first + static_cast<double>(j) * step;
        const auto i = static_cast<std::int64_t>(at); // positions here are never negative
        float t;
        const float* slope;
        const float* row = kernel.Row(static_cast<float>(at - static_cast<double>(i)), t, slope);
        const float* x = data + (i - before) * Channels;
        float left[kLanes] = {}, right[kLanes] = {};
        for (int k = 0; k < Taps; k += kLanes) {
            float w[kLanes];
            for (int m = 0; m < kLanes; ++m)
                w[m] = row[k + m] + t * slope[k + m];
            for (int m = 0; m < kLanes; ++m) {
                if constexpr (Channels == 1) {
                    left[m] += w[m] * x[k + m];
                } else {
                    left[m] += w[m] * x[2 * (k + m)];
                    right[m] += w[m] * x[2 * (k + m) + 1];
                }
            }
        }
        // In pairs, so the sum is three adds deep rather than eight.
        auto sum = [](const float* v) {
            return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
        };
        l = sum(left);
        r = Channels == 1 ? l : sum(right);
    };
    auto add = [&](std::int64_t j, const StereoGains& g, float l, float r) {
        out[j * 2] += g.leftFromLeft * l + g.leftFromRight * r;
        out[j * 2 + 1] += g.rightFromLeft * l + g.rightFromRight * r;
    };
    std::int64_t j = 0;
    if (gliding) {
        const float glideStep = 1.0f / static_cast<float>(glide);
        for (; j < glide; ++j) {
            float l, r;
            sample(j, l, r);
            add(j, Glide(from, to, static_cast<float>(j + 1) * glideStep), l, r);
        }
    }
    for (; j < count; ++j) {
        float l, r;
        sample(j, l, r);
        add(j, to, l, r);
    }
}

using SincInsideLoop = void (*)(const float*, const ResampleKernel&, double, double, std::int64_t,
                                const StereoGains&, const StereoGains&, bool, std::int64_t, float*);

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops in the wider vector registers of processors that have them, chosen at run time.
template <int Channels, int Taps>
__attribute__((target("avx2,fma"))) void
SincInsideWide(const float* data, const ResampleKernel& kernel, double first, double step, std::int64_t count,
               const StereoGains& from, const StereoGains& to, bool gliding, std::int64_t glide, float* out) {
    SincInside<Channels, Taps>(data, kernel, first, step, count, from, to, gliding, glide, out);
}
#endif

// Every kernel's taps: kTaps and on by a group of lanes, up to the widest stretch's.
constexpr int kSincLoops =
    (static_cast<int>(ResampleKernel::kTaps * ResampleKernel::kMaxStretch) - ResampleKernel::kTaps) /
        ResampleKernel::kLanes +
    1;

template <int Channels, std::size_t... N>
std::array<SincInsideLoop, sizeof...(N)> SincInsideTable(std::index_sequence<N...>) {
    constexpr int kFirst = ResampleKernel::kTaps, kGroup = ResampleKernel::kLanes;
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return {SincInsideWide<Channels, kFirst + static_cast<int>(N) * kGroup>...};
#endif
    return {SincInside<Channels, kFirst + static_cast<int>(N) * kGroup>...};
}

// The loop for a kernel of `taps`; null when there is none.
SincInsideLoop SincInsideFor(int channels, int taps) {
    static const auto mono = SincInsideTable<1>(std::make_index_sequence<kSincLoops>());
    static const auto stereo = SincInsideTable<2>(std::make_index_sequence<kSincLoops>());
    const int index = (taps - ResampleKernel::kTaps) / ResampleKernel::kLanes;
    if (taps % ResampleKernel::kLanes != 0 || index < 0 || index >= kSincLoops) return nullptr;
    return (channels == 1 ? mono : stereo)[static_cast<std::size_t>(index)];
}

} // namespace

StereoGains GainsOf(const AudioVoice& voice) {
    // Written as a comparison so that NaN becomes 0, here and for the blend.
    const float volume = voice.volume > 0.0f ? std::min(voice.volume, 1.0f) : 0.0f;
    const float blend = voice.spatialBlend > 0.0f ? std::min(voice.spatialBlend, 1.0f) : 0.0f;
    StereoGains gains;
    gains.leftFromLeft = gains.rightFromRight = (1.0f - blend) * volume;
    if (blend <= 0.0f) return gains;

    const float distance = glm::length(voice.listenerPosition);
    // The floor avoids a division by zero, and the maximum can't fall below the minimum. With a
    // range of 1 to 10, distance 4 gives 0.25 and distance 50 gives 0.1: past the maximum the
    // level holds instead of reaching silence.
    const float minDistance = std::max(voice.minDistance, 1e-3f);
    const float maxDistance = std::max(voice.maxDistance, minDistance);
    const float attenuation = distance <= minDistance ? 1.0f : minDistance / std::min(distance, maxDistance);
    float pan = 0.0f; // -1 left .. 1 right
    if (distance > 1e-6f) pan = std::clamp(voice.listenerPosition.x / distance, -1.0f, 1.0f);
    // Maps pan -1..1 to 0..pi/2, so cosine and sine keep the total power constant. In the centre
    // both are 0.707, which with the level's 0.707 makes each gain 0.5, and a mono clip plays at
    // its own level on both sides.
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

    std::erase_if(atRate_, [](const AtRate& copy) { return copy.alive.expired(); });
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

// Copies the clip, gains and position of a voice that stopped, so that its fade outlives the
// track.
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
        // A tail takes only what is left of its fade. With a fade of 240 frames, 200 of them done,
        // and a count of 800, it mixes 40 frames, from 1/6 of its gains down to zero.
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
    if (voice.pitch == 1.0f && voice.held.get() == clip) {
        AtRate* copy = AtOutputRate(voice.held, first, step, voice.loop);
        if (copy && ReadAtRate(*copy, *clip, first, step, count, from, target, glide, out)) return;
    }
    Accumulate(*clip, first, step, voice.loop, count, from, target, glide, out);
}

std::size_t AudioMixer::copiedSamples() const {
    std::size_t total = 0;
    for (const AtRate& copy : atRate_)
        total += copy.samples.size();
    return total;
}

namespace {
// Within this of a copy's samples (in output samples) the copy is the kernel's sum.
constexpr double kOnCopy = 1e-4;
} // namespace

AudioMixer::AtRate* AudioMixer::AtOutputRate(const AudioClipRef& clip, double first, double step, bool loop) {
    const double at = first / step;
    double offset = at - std::floor(at);
    if (offset > 1.0 - kOnCopy) offset = 0.0;
    int copies = 0;
    for (AtRate& copy : atRate_) {
        if (copy.clip != clip.get() || copy.alive.expired()) continue;
        ++copies;
        if (copy.loop == loop && std::abs(copy.offset - offset) < kOnCopy) return &copy;
    }
    if (copies >= kMaxCopiesPerClip) return nullptr;
    const std::int64_t frames = clip->samples();
    const int channels = clip->channels();
    AtRate copy{clip.get(), clip, loop, offset, channels == 1 ? 1 : 2, 0, {}, {}, nullptr};
    if (step == 1.0 && offset < kOnCopy && channels <= 2) {
        // Whole positions read their frame alone: the clip is its own copy.
        copy.frames = frames;
        copy.data = clip->data().data();
    } else {
        const double length = static_cast<double>(frames) / step;
        if (loop) {
            // A loop's copy wraps sample for sample only when the loop is a whole number of them.
            if (std::abs(length - std::round(length)) > 1e-9) return nullptr;
            copy.frames = std::llround(length);
        } else {
            // On to where the kernel's ringing after the last frame ends.
            const int before = ResampleKernel::ForStep(step).before();
            copy.frames =
                static_cast<std::int64_t>(std::ceil((static_cast<double>(frames) + before) / step)) + 1;
        }
        if (copy.frames < 1 || static_cast<double>(copy.frames) > kMaxCopySeconds * sampleRate_)
            return nullptr;
        // Filled a piece at a time as voices reach it, so no frame pays for the whole clip.
        copy.samples.assign(static_cast<std::size_t>(copy.frames * copy.channels), 0.0f);
        copy.filled.assign(static_cast<std::size_t>((copy.frames + kCopyPiece - 1) / kCopyPiece), false);
        copy.data = copy.samples.data();
    }
    atRate_.push_back(std::move(copy));
    return &atRate_.back();
}

void AudioMixer::FillCopy(AtRate& copy, const AudioClip& clip, double step, std::int64_t k,
                          std::int64_t count) {
    if (copy.filled.empty()) return; // the clip itself
    const StereoGains unit{1.0f, 0.0f, 0.0f, 1.0f};
    const std::int64_t last = std::min(k + count, copy.frames) - 1;
    for (std::int64_t piece = k / kCopyPiece; piece <= last / kCopyPiece; ++piece) {
        if (copy.filled[static_cast<std::size_t>(piece)]) continue;
        const std::int64_t begin = piece * kCopyPiece, n = std::min(kCopyPiece, copy.frames - begin);
        copyPiece_.assign(static_cast<std::size_t>(n) * 2, 0.0f);
        Accumulate(clip, (static_cast<double>(begin) + copy.offset) * step, step, copy.loop, n, unit, unit, n,
                   copyPiece_.data());
        float* to = copy.samples.data() + begin * copy.channels;
        for (std::int64_t j = 0; j < n; ++j)
            for (int c = 0; c < copy.channels; ++c)
                to[j * copy.channels + c] = copyPiece_[static_cast<std::size_t>(j * 2 + c)];
        copy.filled[static_cast<std::size_t>(piece)] = true;
    }
}

bool AudioMixer::ReadAtRate(AtRate& copy, const AudioClip& clip, double first, double step,
                            std::int64_t count, const StereoGains& from, const StereoGains& to,
                            std::int64_t glide, float* out) {
    if (count <= 0) return true;
    auto k = static_cast<std::int64_t>(std::llround(first / step - copy.offset));
    if (copy.loop) {
        k %= copy.frames;
        if (k < 0) k += copy.frames;
    } else if (k < 0) {
        return false; // before the clip: the kernel's lead-in is not in the copy
    }
    for (std::int64_t at = k, left = count; left > 0;) {
        if (at >= copy.frames) {
            if (!copy.loop) break;
            at = 0;
        }
        const std::int64_t n = std::min(left, copy.frames - at);
        FillCopy(copy, clip, step, at, n);
        at += n;
        left -= n;
    }
    glide = std::clamp<std::int64_t>(glide, 1, count);
    const bool gliding = std::memcmp(&from, &to, sizeof from) != 0;
    const float glideStep = 1.0f / static_cast<float>(glide);
    const int channels = copy.channels;
    StereoGains g = to;
    for (std::int64_t j = 0; j < count; ++j, ++k) {
        if (k >= copy.frames) {
            if (!copy.loop) break; // past the ringing: silence
            k = 0;
        }
        const float l = copy.data[k * channels], r = copy.data[k * channels + channels - 1];
        if (gliding) g = j < glide ? Glide(from, to, static_cast<float>(j + 1) * glideStep) : to;
        out[j * 2] += g.leftFromLeft * l + g.leftFromRight * r;
        out[j * 2 + 1] += g.rightFromLeft * l + g.rightFromRight * r;
    }
    return true;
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
    const ResampleKernel& kernel = ResampleKernel::ForStep(step);
    const int taps = kernel.taps(), before = kernel.before();
    const double lastAt = first + static_cast<double>(count - 1) * step;
    const SincInsideLoop inside = channels <= 2 ? SincInsideFor(channels, taps) : nullptr;
    if (inside && std::min(first, lastAt) >= before &&
        std::max(first, lastAt) + 1 < static_cast<double>(frames - taps + before)) {
        inside(data, kernel, first, step, count, from, to, gliding, glide, out);
        return;
    }
    weights_.resize(static_cast<std::size_t>(taps));
    float* weights = weights_.data();
    StereoGains g = to;
    const float glideStep = 1.0f / static_cast<float>(glide);
    for (std::int64_t j = 0; j < count; ++j) {
        const double at = first + static_cast<double>(j) * step;
        const double whole = std::floor(at); // for negative positions too
        const auto i = static_cast<std::int64_t>(whole);
        kernel.Weights(static_cast<float>(at - whole), weights);
        const std::int64_t lo = i - before;
        float l = 0.0f, r = 0.0f;
        if (channels <= 2 && lo >= 0 && lo + taps <= frames) {
            const float* x = data + lo * channels;
            for (int k = 0; k < taps; ++k) {
                l += weights[k] * x[k * channels];
                r += weights[k] * x[k * channels + channels - 1];
            }
        } else {
            for (int k = 0; k < taps; ++k) {
                float fl, fr;
                read(lo + k, fl, fr);
                l += weights[k] * fl;
                r += weights[k] * fr;
            }
        }
        if (gliding) g = j < glide ? Glide(from, to, static_cast<float>(j + 1) * glideStep) : to;
        out[j * 2] += g.leftFromLeft * l + g.leftFromRight * r;
        out[j * 2 + 1] += g.rightFromLeft * l + g.rightFromRight * r;
    }
}

void MixingAudioOutput::Render(std::span<const AudioVoice> voices, float seconds) {
    // The buffer is reused between calls; Mix appends, so it must be emptied first.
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

// Drops the message Close returns, so a caller who wants to know whether the file was written
// calls Close first.
WavFileOutput::~WavFileOutput() {
    Close();
}

void WavFileOutput::Consume(std::span<const float> frame) {
    // After the first failed write or after Close, further frames are dropped and the first error
    // is kept.
    if (!file_ || !error_.empty()) return;
    auto* file = static_cast<SNDFILE*>(file_);
    // libsndfile counts frames here, not values: 1600 stereo values are 800 frames.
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
