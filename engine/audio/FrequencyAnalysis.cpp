/*
 * Turns PCM into magnitude spectra and measures how much one spectrum rises over the last. Analyze
 * and AnalyzeClip share one path: PrepareWindow refreshes the cached weights, the weighted frame
 * is written straight into the transform's own input buffer, and TransformPrepared runs the
 * transform and takes magnitudes. The weights must be ready before the frame is filled, and the
 * frame filled before the transform runs. Weights and buffers belong to the analyzer and are
 * reused from call to call, so two threads must not use one analyzer at once. SpectralFlux stands
 * apart and keeps a copy of the last spectrum it was given.
 */
#include "engine/audio/FrequencyAnalysis.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace engine {

// A zero or negative n gives an empty vector.
std::vector<float> WindowCoefficients(FftWindow window, int n) {
    std::vector<float> w(static_cast<std::size_t>(std::max(n, 0)));
    // Periodic forms (phase i / n): the window repeats seamlessly over the transform length.
    for (int i = 0; i < n; ++i) {
        double x = static_cast<double>(i) / n;
        double a = 2.0 * std::numbers::pi * x;
        double v = 1.0;
        switch (window) {
        case FftWindow::Rectangular:
            v = 1.0;
            break;
        case FftWindow::Triangle:
            // With n = 4, x is 0, 0.25, 0.5, 0.75 and the weights are 0, 0.5, 1, 0.5: the peak
            // falls on n / 2 and the closing zero belongs to the next period.
            v = 1.0 - std::abs(2.0 * x - 1.0);
            break;
        case FftWindow::Hamming:
            v = 0.54 - 0.46 * std::cos(a);
            break;
        case FftWindow::Hanning:
            v = 0.5 - 0.5 * std::cos(a);
            break;
        case FftWindow::Blackman:
            v = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
            break;
        case FftWindow::BlackmanHarris:
            v = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
            break;
        }
        w[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return w;
}

bool SpectrumAnalyzer::ValidBinCount(int bins) {
    // A power of two shares no bit with the number below it, while 96 & 95 leaves 64 and is
    // refused. Zero would pass the bit test, but the lower bound has already stopped it.
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

std::unique_ptr<SpectrumAnalyzer> SpectrumAnalyzer::Create(int bins, FftBackend backend) {
    if (!ValidBinCount(bins)) return nullptr;
    // A backend that cannot be created arrives in the other overload as null and comes back as
    // null.
    return Create(CreateRealFft(2 * bins, backend));
}

std::unique_ptr<SpectrumAnalyzer> SpectrumAnalyzer::Create(std::unique_ptr<RealFft> fft) {
    // Bins are half the size and windowSize() doubles them again, so an odd size would lose a
    // sample: 9 gives 4 bins and a window of 8, leaving the last input never written.
    if (!fft || fft->size() < 2 || fft->size() % 2 != 0) return nullptr;
    return std::unique_ptr<SpectrumAnalyzer>(new SpectrumAnalyzer(std::move(fft)));
}

SpectrumAnalyzer::SpectrumAnalyzer(std::unique_ptr<RealFft> fft)
    : fft_(std::move(fft)), bins_(fft_->size() / 2) {}

void SpectrumAnalyzer::PrepareWindow(FftWindow window) {
    // The flag matters on the first call: window_ already holds BlackmanHarris while weights_ is
    // still empty, so comparing the kind alone would skip the work.
    if (windowReady_ && window == window_) return;
    weights_ = WindowCoefficients(window, windowSize());
    double sum = std::accumulate(weights_.begin(), weights_.end(), 0.0);
    for (float& w : weights_)
        w = static_cast<float>(w / sum);
    window_ = window;
    windowReady_ = true;
}

// Expects a full weighted frame in the transform's input. A short out receives the lowest bins;
// one longer than bins() is filled up with zeros.
void SpectrumAnalyzer::TransformPrepared(std::span<float> out) {
    fft_->Execute();
    const std::complex<float>* spectrum = fft_->output();
    std::size_t count = std::min(out.size(), static_cast<std::size_t>(bins_));
    for (std::size_t k = 0; k < count; ++k) {
        float re = spectrum[k].real(), im = spectrum[k].imag();
        out[k] = std::sqrt(re * re + im * im);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), 0.0f);
}

void SpectrumAnalyzer::Analyze(std::span<const float> samples, FftWindow window, std::span<float> out) {
    PrepareWindow(window);
    float* frame = fft_->input();
    const std::size_t size = static_cast<std::size_t>(windowSize());
    const std::size_t n = std::min(samples.size(), size);
    for (std::size_t i = 0; i < n; ++i)
        frame[i] = samples[i] * weights_[i];
    // The input buffer is reused, so without this a short block would be analysed together with
    // leftovers of an earlier frame.
    std::fill(frame + n, frame + size, 0.0f);
    TransformPrepared(out);
}

void SpectrumAnalyzer::AnalyzeClip(const AudioClip& clip, int channel, double end, double step, bool looping,
                                   float gain, FftWindow window, std::span<float> out) {
    // The negated comparison also catches a NaN position, and the bound keeps end small enough to
    // convert to a 64-bit integer further down.
    if (channel < 0 || channel >= clip.channels() || !(std::abs(end) < 1e15) || !std::isfinite(step)) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    PrepareWindow(window);
    const int n = windowSize();
    float* frame = fft_->input();
    const std::int64_t frames = clip.samples();
    const std::int64_t stride = clip.channels();
    const float* data = clip.data().data();
    // A frame index inside the clip, or -1 for silence.
    auto frameAt = [&](std::int64_t f) -> std::int64_t {
        if (f >= 0 && f < frames) return f;
        if (!looping || frames == 0) return -1;
        // The remainder keeps the sign of f: in a clip of 10 frames, -3 gives -3 and then 7, the
        // third frame from the end.
        f %= frames;
        return f < 0 ? f + frames : f;
    };
    auto sampleAt = [&](std::int64_t f) {
        std::int64_t at = frameAt(f);
        return at < 0 ? 0.0f : data[at * stride + channel];
    };

    if (step == 1.0) {
        // Unpitched: whole frames, and one straight copy when the window lies inside the clip.
        const std::int64_t start = static_cast<std::int64_t>(std::floor(end)) - n;
        // The frame at end itself is not included: with end = 1000.7 and n = 128 the window covers
        // frames 872 to 999.
        if (start >= 0 && start + n <= frames) {
            const float* src = data + start * stride + channel;
            if (stride == 1) { // mono: a loop the compiler can vectorise
                for (int i = 0; i < n; ++i)
                    frame[i] = src[i] * gain * weights_[i];
            } else {
                for (int i = 0; i < n; ++i)
                    frame[i] = src[i * stride] * gain * weights_[i];
            }
        } else {
            for (int i = 0; i < n; ++i)
                frame[i] = sampleAt(start + i) * gain * weights_[i];
        }
    } else {
        for (int i = 0; i < n; ++i) {
            // The oldest sample lies n steps back and the newest one step back: end = 1000, step =
            // 0.5, n = 128 runs from 936 to 999.5. A negative step puts the positions after end
            // instead.
            double x = end - static_cast<double>(n - i) * step;
            if (looping && frames > 0) {
                x = std::fmod(x, static_cast<double>(frames));
                if (x < 0.0) x += static_cast<double>(frames);
            } else if (!(x > -1.0 && x < static_cast<double>(frames))) {
                // Positions up to one frame before the clip still pass, to blend with silence: x =
                // -0.25 gives base -1 and t = 0.75, so three quarters of frame 0.
                frame[i] = 0.0f;
                continue;
            }
            const double base = std::floor(x);
            const auto f = static_cast<std::int64_t>(base);
            const float t = static_cast<float>(x - base);
            // When looping, the neighbour of the last frame is frame 0, because sampleAt wraps f +
            // 1.
            const float a = sampleAt(f), b = sampleAt(f + 1);
            frame[i] = (a + (b - a) * t) * gain * weights_[i];
        }
    }
    TransformPrepared(out);
}

float SpectralFlux::Between(std::span<const float> previous, std::span<const float> current) {
    const std::size_t n = std::min(previous.size(), current.size());
    // Eight running sums rather than one: a single chain of dependent adds is what would
    // limit the speed, and a fixed order keeps the result the same on every run.
    constexpr std::size_t kLanes = 8;
    float lanes[kLanes] = {};
    std::size_t k = 0;
    for (; k + kLanes <= n; k += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j)
            lanes[j] += std::max(current[k + j] - previous[k + j], 0.0f);
    // Takes the bins left over after the blocks of eight: with n = 20, sixteen go through the
    // lanes and four come here.
    float sum = 0.0f;
    for (; k < n; ++k)
        sum += std::max(current[k] - previous[k], 0.0f);
    for (float lane : lanes)
        sum += lane;
    return sum;
}

// The spectrum is copied after the comparison, so the caller may reuse its buffer for the next
// one.
float SpectralFlux::Push(std::span<const float> spectrum) {
    float flux = previous_.size() == spectrum.size() ? Between(previous_, spectrum) : 0.0f;
    previous_.assign(spectrum.begin(), spectrum.end());
    return flux;
}

} // namespace engine
