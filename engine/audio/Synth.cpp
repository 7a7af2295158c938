#include "engine/audio/Synth.h"

#include "engine/core/Random.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace engine::synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The negated test turns a NaN length into 0 frames as well. Half a second at 44100 Hz gives
// 22050.
int FrameCount(float seconds, int sampleRate) {
    if (!(seconds > 0.0f) || sampleRate < 1) return 0;
    return static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate));
}

// Channel counts below 1 are treated as 1. In stereo, mono sample i lands at 2i and 2i + 1.
PcmBuffer Spread(const std::vector<float>& mono, Format format) {
    PcmBuffer out;
    out.sampleRate = format.sampleRate;
    out.channels = std::max(format.channels, 1);
    out.samples.resize(mono.size() * out.channels);
    for (std::size_t i = 0; i < mono.size(); ++i)
        for (int c = 0; c < out.channels; ++c)
            out.samples[i * out.channels + c] = mono[i];
    return out;
}

// Two-pole band-pass around a centre frequency.
class Resonator {
public:
    // The poles sit at radius r and at the angle of the centre frequency. A wider band gives a
    // smaller r and faster ringing down; 90 Hz at 44100 Hz gives r of about 0.9936. The bandwidth
    // must be positive to keep r below 1, or the output would not die away.
    Resonator(double frequency, double bandwidth, int sampleRate) {
        double r = std::exp(-std::numbers::pi * bandwidth / sampleRate);
        a1_ = 2.0 * r * std::cos(kTwoPi * frequency / sampleRate);
        a2_ = -r * r;
        // A narrow band builds up more on resonance, so its input is turned down more.
        gain_ = 1.0 - r;
    }
    double Process(double x) {
        double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
        // y2_ has to take the old y1_ before that is overwritten.
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_ = 0.0, a2_ = 0.0, gain_ = 1.0, y1_ = 0.0, y2_ = 0.0;
};

// One-pole low-pass; cascaded twice it takes the hiss off noise.
class LowPass {
public:
    LowPass(double cutoff, int sampleRate) : k_(1.0 - std::exp(-kTwoPi * cutoff / sampleRate)) {}
    double Process(double x) { return y_ += k_ * (x - y_); }

private:
    double k_, y_ = 0.0;
};

} // namespace

PcmBuffer Tone(float frequency, float seconds, float amplitude, Format format) {
    std::vector<float> mono(static_cast<std::size_t>(FrameCount(seconds, format.sampleRate)));
    // The phase is computed from the sample index rather than summed, so no rounding error builds
    // up over a long tone.
    const double step = kTwoPi * frequency / format.sampleRate;
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
    return Spread(mono, format);
}

PcmBuffer DrumLoop(float seconds, float bpm, Format format, std::uint32_t seed) {
    const int rate = format.sampleRate;
    std::vector<float> mono(static_cast<std::size_t>(FrameCount(seconds, rate)));
    // Without a usable tempo the result is silence of the requested length.
    if (mono.empty() || !(bpm > 0.0f)) return Spread(mono, format);
    RandomGenerator random(seed);
    const double beat = 60.0 / bpm;
    // A kick stops after one beat at the latest, so it cannot run into the next: at 200 bpm a beat
    // lasts 0.3 s and cuts the usual 0.35 s.
    const int kickFrames = std::min(static_cast<int>(0.35 * rate), static_cast<int>(beat * rate));
    const int hatFrames = static_cast<int>(0.06 * rate);

    for (int b = 0;; ++b) {
        // Each start is worked out from the beat number, so rounding does not accumulate: 120 bpm
        // at 44100 Hz gives 0, 22050, 44100. Reaching the end of the buffer here is what ends the
        // outer loop.
        const auto kickStart = static_cast<std::size_t>(std::lround(b * beat * rate));
        if (kickStart >= mono.size()) break;
        // Kick: the pitch falls from 150 Hz to 45 Hz as the body decays.
        double phase = 0.0;
        for (int i = 0; i < kickFrames && kickStart + i < mono.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double frequency = 45.0 + 105.0 * std::exp(-t / 0.04);
            // The frequency changes with every sample, so the phase is summed step by step;
            // multiplying the current frequency by t would bend the sweep.
            phase += kTwoPi * frequency / rate;
            double attack = std::min(1.0, t / 0.002);
            mono[kickStart + i] += static_cast<float>(0.9 * attack * std::exp(-t / 0.09) * std::sin(phase));
        }
        // Hat on the off-beat: white noise, first difference for the high end.
        const auto hatStart = static_cast<std::size_t>(std::lround((b + 0.5) * beat * rate));
        // Each hat starts its difference from zero, independent of the one before. The last hat
        // may begin past the end of the buffer, and then the loop writes nothing and draws no
        // noise.
        float last = 0.0f;
        for (int i = 0; i < hatFrames && hatStart + i < mono.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            float noise = random.Range(-1.0f, 1.0f);
            // Halving keeps the difference within the range of the noise: from -1 to 1 is a jump
            // of 2 and gives 1.
            float high = 0.5f * (noise - last);
            last = noise;
            mono[hatStart + i] += static_cast<float>(0.25 * std::exp(-t / 0.012) * high);
        }
    }
    // A kick at up to 0.9 and a hat at up to 0.25 can overlap at fast tempos and pass full scale.
    for (float& s : mono)
        s = std::clamp(s, -1.0f, 1.0f);
    return Spread(mono, format);
}

PcmBuffer Song(float seconds, float bpm, SongLayers layers, Format format, std::uint32_t seed) {
    const int rate = format.sampleRate;
    // Asked for in mono, so that mix[i] is the frame at time i / rate; the channels are added at
    // the end.
    std::vector<float> mix = DrumLoop(seconds, bpm, {rate, 1}, seed).samples;
    if (mix.empty() || !(bpm > 0.0f)) return Spread(mix, format);
    // A different seed from the drums', so the noise layer does not repeat the hats' random
    // sequence.
    RandomGenerator random(seed ^ 0x5eedu);
    // Semitones over the root, one chord a bar; the seed picks one of three progressions.
    static const int kProgressions[3][4] = {{0, 5, 7, 5}, {0, 8, 3, 10}, {0, 7, 9, 5}};
    const int* progression = kProgressions[seed % 3];
    // Only the second progression uses the minor third, 15 semitones up instead of 16.
    const bool minor = seed % 3 == 1;
    const double beat = 60.0 / bpm;
    const double bar = 4.0 * beat;
    // Twelve semitones double the frequency: with a root of 110 Hz, 7 gives about 164.8 Hz and 12
    // gives 220 Hz.
    const auto semitone = [&](double semis) { return layers.root * std::pow(2.0, semis / 12.0); };
    // The phases live outside the loop so that the waves run on unbroken when the chord changes
    // their frequency.
    double bassPhase = 0.0;
    double padPhase[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // At 120 bpm a bar lasts 2 s, so t = 5 s is in bar 2 and plays the third chord; after four
        // bars the progression starts over.
        const int barIndex = static_cast<int>(t / bar);
        const int chord = progression[barIndex % 4];
        double value = 0.8 * mix[i];
        if (layers.bass > 0.0f) {
            // A plucked note on each beat: three harmonics, decaying.
            const double sinceBeat = t - std::floor(t / beat) * beat;
            bassPhase += kTwoPi * semitone(chord) / rate;
            const double tone =
                std::sin(bassPhase) + 0.5 * std::sin(2.0 * bassPhase) + 0.25 * std::sin(3.0 * bassPhase);
            value +=
                layers.bass * 0.6 * tone * std::exp(-sinceBeat / 0.25) * std::min(1.0, sinceBeat / 0.005);
        }
        if (layers.pad > 0.0f) {
            // The chord swells in and out over its bar.
            const double inBar = (t - barIndex * bar) / bar;
            // Zero at both ends of the bar, so the pad is silent just when its three notes jump to
            // the next chord.
            const double swell = std::sin(std::numbers::pi * inBar);
            const int third = minor ? 15 : 16;
            const double notes[3] = {semitone(chord + 12), semitone(chord + third), semitone(chord + 19)};
            double chordValue = 0.0;
            for (int n = 0; n < 3; ++n) {
                padPhase[n] += kTwoPi * notes[n] / rate;
                chordValue += std::sin(padPhase[n]);
            }
            value += layers.pad * swell * swell * chordValue / 3.0;
        }
        // The only draw in this loop, so switching bass or pad on or off leaves the noise sequence
        // as it was.
        if (layers.noise > 0.0f) value += layers.noise * (2.0 * random.Value() - 1.0);
        mix[i] = static_cast<float>(value);
    }
    float peak = 0.0f;
    for (float v : mix)
        peak = std::max(peak, std::abs(v));
    // The whole mix is scaled by one factor instead of clipped, which keeps the balance of the
    // layers: a peak of 1.9 halves every sample. Quieter songs are left alone.
    if (peak > 0.95f)
        for (float& v : mix)
            v *= 0.95f / peak;
    return Spread(mix, format);
}

PcmBuffer Ambience(float seconds, AmbienceLayers layers, Format format, std::uint32_t seed) {
    const int rate = format.sampleRate;
    const std::size_t frames = static_cast<std::size_t>(FrameCount(seconds, rate));
    std::vector<float> mono(frames);
    if (frames == 0) return Spread(mono, format);
    // The noise runs on past the end by the blend, so its tail can be laid over its head.
    const std::size_t blend = std::min(frames / 4, static_cast<std::size_t>(0.5 * rate));
    const double length = static_cast<double>(frames) / rate;
    const double nyquist = 0.45 * rate;
    RandomGenerator random(seed);
    LowPass body1(std::min<double>(layers.cutoff, nyquist), rate),
        body2(std::min<double>(layers.cutoff, nyquist), rate);
    LowPass hissLow(std::min(4000.0, nyquist), rate);
    std::vector<double> noise(frames + blend);
    // A few samples to settle the filters, so the clip does not start on their rise.
    for (int i = 0; i < rate / 10; ++i) {
        const double white = 2.0 * random.Value() - 1.0;
        body2.Process(body1.Process(white));
        hissLow.Process(white);
    }
    for (std::size_t i = 0; i < noise.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Swells repeat a whole number of times over the clip; 0 keeps the bed level.
        const double phase =
            layers.swells > 0 ? std::sin(std::numbers::pi * layers.swells * t / length) : 0.0;
        const double swell = layers.swells > 0 ? phase * phase : 0.5;
        const double white = 2.0 * random.Value() - 1.0;
        // Two one-pole stages lose about 10 dB of broadband level: the factor brings it back.
        const double body = 3.0 * body2.Process(body1.Process(white));
        const double hiss = white - hissLow.Process(white); // what lies above 4 kHz
        noise[i] = (0.45 + 0.55 * swell) * body + 0.5 * swell * swell * swell * hiss;
    }
    for (std::size_t i = 0; i < blend; ++i) {
        // Equal power: the blended noise keeps its level through the join.
        const double k = (static_cast<double>(i) + 0.5) / static_cast<double>(blend);
        noise[i] = noise[i] * std::sqrt(k) + noise[frames + i] * std::sqrt(1.0 - k);
    }
    // The chord's notes rounded to whole periods of the clip, so it wraps onto itself.
    const double notes[3] = {layers.root, layers.root * 1.5, layers.root * 2.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double chord = 0.0;
        for (int n = 0; n < 3; ++n) {
            const double cycles = std::max(1.0, std::round(notes[n] * length));
            if (cycles / length < nyquist) chord += std::sin(kTwoPi * cycles * t / length) / (n + 1.0);
        }
        mono[i] = static_cast<float>(layers.noise * noise[i] + layers.pad * chord / 1.8333);
    }
    for (float& s : mono)
        s = std::clamp(s, -0.95f, 0.95f);
    return Spread(mono, format);
}

PcmBuffer Burst(float seconds, float from, float to, float attack, float amplitude, Format format,
                std::uint32_t seed) {
    const int rate = format.sampleRate;
    std::vector<double> raw(static_cast<std::size_t>(FrameCount(seconds, rate)));
    RandomGenerator random(seed);
    const double nyquist = 0.45 * rate;
    const double rise = std::max(1e-3, static_cast<double>(attack));
    const double fall = std::max(1e-3, (seconds - attack) / 4.0);
    double peak = 1e-9;
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = raw.size() > 1 ? static_cast<double>(i) / static_cast<double>(raw.size() - 1) : 0.0;
        // The band's centre glides on a log scale, as pitch is heard.
        const double centre = std::min(nyquist, from * std::pow(static_cast<double>(to) / from, u));
        const double r = std::exp(-std::numbers::pi * std::max(80.0, 0.6 * centre) / rate);
        const double y = (1.0 - r) * (2.0 * random.Value() - 1.0) +
                         2.0 * r * std::cos(kTwoPi * centre / rate) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        const double envelope = t < rise ? t / rise : std::exp(-(t - rise) / fall);
        // The last 5 ms fade to nothing, so the clip ends on silence.
        const double tail = std::min(1.0, static_cast<double>(raw.size() - 1 - i) / (0.005 * rate));
        raw[i] = y * envelope * tail;
        peak = std::max(peak, std::abs(raw[i]));
    }
    std::vector<float> mono(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        mono[i] = static_cast<float>(amplitude * raw[i] / peak);
    return Spread(mono, format);
}

PcmBuffer Whistles(float seconds, float from, float to, int count, float amplitude, Format format,
                   std::uint32_t seed) {
    const int rate = format.sampleRate;
    std::vector<float> mono(static_cast<std::size_t>(FrameCount(seconds, rate)));
    RandomGenerator random(seed);
    const double nyquist = 0.45 * rate;
    for (int w = 0; w < count; ++w) {
        const double length = random.Range(0.25f, 0.5f);
        const double start = random.Range(0.0f, std::max(0.0f, seconds - static_cast<float>(length) - 0.1f));
        const double top = std::min(nyquist, static_cast<double>(to) * random.Range(0.85f, 1.0f));
        // Clicks: short decaying ticks just before the whistle, when there is room for them.
        for (int c = 0; c < 4 && start > 0.1; ++c) {
            const auto at = static_cast<std::size_t>((start - 0.09 + 0.02 * c) * rate);
            for (int i = 0; i < rate / 400 && at + i < mono.size(); ++i)
                mono[at + i] += static_cast<float>(0.5 * amplitude * std::exp(-i / (0.0008 * rate)) *
                                                   (2.0 * random.Value() - 1.0));
        }
        double phase = 0.0;
        const auto first = static_cast<std::size_t>(start * rate);
        const auto n = static_cast<std::size_t>(length * rate);
        for (std::size_t i = 0; i < n && first + i < mono.size(); ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(n);
            const double frequency = from + (top - from) * std::sin(std::numbers::pi * u);
            phase += kTwoPi * frequency / rate;
            const double envelope = std::sin(std::numbers::pi * u);
            mono[first + i] += static_cast<float>(amplitude * envelope * std::sin(phase));
        }
    }
    for (float& s : mono)
        s = std::clamp(s, -0.95f, 0.95f);
    return Spread(mono, format);
}

PcmBuffer Voice(float seconds, Format format, std::uint32_t seed) {
    const int rate = format.sampleRate;
    std::vector<float> mono(static_cast<std::size_t>(FrameCount(seconds, rate)));
    RandomGenerator random(seed);
    // Vowel-ish formant pairs (F1, F2) in Hz.
    constexpr double kFormants[][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}};
    // The line opens with 0.05 s of silence; a buffer no longer than that stays silent.
    std::size_t at = static_cast<std::size_t>(0.05 * rate);
    while (at < mono.size()) {
        const auto length = static_cast<std::size_t>(random.Range(0.12f, 0.32f) * rate);
        const auto& formant = kFormants[random.Range(0, 5)];
        const double pitch = random.Range(170.0f, 260.0f);
        const float breath = random.Range(0.1f, 0.4f);
        // New resonators for each syllable, so no ringing carries over from the last one.
        Resonator f1(formant[0], 90.0, rate), f2(formant[1], 120.0, rate);
        double phase = 0.0;
        // The last syllable is shortened to fit the buffer, and its envelope then spans the
        // shortened length.
        std::vector<double> syllable(std::min(length, mono.size() - at));
        // Starting just above zero keeps the division below valid if a syllable comes out silent.
        double peak = 1e-9;
        for (std::size_t i = 0; i < syllable.size(); ++i) {
            phase += pitch / rate;
            // Keeping only the fraction makes a sawtooth: phase 0.25 gives a buzz of -0.5 and 0.75
            // gives 0.5.
            phase -= std::floor(phase);
            double buzz = 2.0 * phase - 1.0;
            double source = (1.0 - breath) * buzz + breath * random.Range(-1.0f, 1.0f);
            syllable[i] = f1.Process(source) + 0.6 * f2.Process(source);
            peak = std::max(peak, std::abs(syllable[i]));
        }
        // A second pass, because the peak is known only once the whole syllable exists. The
        // half-sine fades it in and out, and no sample exceeds 0.6.
        for (std::size_t i = 0; i < syllable.size(); ++i) {
            double envelope = std::sin(std::numbers::pi * static_cast<double>(i) / syllable.size());
            mono[at + i] = static_cast<float>(0.6 * envelope * syllable[i] / peak);
        }
        at += syllable.size() + static_cast<std::size_t>(random.Range(0.04f, 0.15f) * rate);
    }
    return Spread(mono, format);
}

// The name, the shape of the buffer and the format are checked before the file is opened, since
// opening for writing empties an existing file. The extension is compared as written, so ".WAV" is
// refused.
std::string WriteFile(const std::string& path, const PcmBuffer& buffer) {
    const std::string cannot = "Cannot write '" + path + "': ";
    const std::string extension = std::filesystem::path(path).extension().string();
    SF_INFO info{};
    if (extension == ".flac")
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    else if (extension == ".wav")
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else
        return cannot + "the name must end in .flac or .wav";
    // The channel count is tested first, which also protects the remainder from dividing by zero.
    if (buffer.channels < 1 || buffer.sampleRate < 1 || buffer.samples.size() % buffer.channels != 0)
        return cannot + std::to_string(buffer.samples.size()) + " samples in " +
               std::to_string(buffer.channels) + " channels at " + std::to_string(buffer.sampleRate) + " Hz";
    info.samplerate = buffer.sampleRate;
    info.channels = buffer.channels;
    // Catches combinations the container cannot hold, such as nine channels in FLAC.
    if (!sf_format_check(&info))
        return cannot + "this build of libsndfile cannot write " + std::to_string(buffer.channels) +
               " channels at " + std::to_string(buffer.sampleRate) + " Hz as " + extension;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle to ask when opening fails; passing null fetches the library's error for
    // the failed open.
    if (!file) return cannot + sf_strerror(nullptr);
    // Samples beyond full scale are then held at the limit instead of wrapping round when
    // converted to 16 bits.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t frames = buffer.frames();
    // Counted in frames, not samples: 1000 stereo samples are 500 frames.
    const sf_count_t written = sf_writef_float(file, buffer.samples.data(), frames);
    std::string error = written == frames ? "" : cannot + sf_strerror(file);
    // The file is closed even after a failed write, and the message was taken before that because
    // the handle is gone afterwards. A close failure is reported only when the write itself
    // succeeded.
    if (sf_close(file) != 0 && error.empty()) error = cannot + "closing failed";
    return error;
}

} // namespace engine::synth
