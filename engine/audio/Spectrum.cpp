/*
 * Computes windowed magnitude spectra and the flux between them, working in arrays the analyzer
 * owns. A block of samples or a stretch of a clip is weighted into frame_, Forward copies it
 * through the transform into spectrum_, and TransformPrepared reduces that to magnitudes.
 * PrepareWindow has to come first in each analysis, since the fill loops read weights_. The arrays
 * are overwritten by each call, so calls on one analyzer must not overlap.
 */
#include "engine/audio/Spectrum.h"

#include "engine/audio/AudioClip.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace engine {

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
            v = 1.0 - std::abs(2.0 * x - 1.0);
            break;
        case FftWindow::Hamming:
            // Unlike the Hanning window this does not reach zero at its edge: i = 0 gives 0.54 -
            // 0.46 = 0.08, and the middle gives 1.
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
    // 1024 & 1023 is 0 and passes; 1000 & 999 is not and fails.
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

std::unique_ptr<SpectrumAnalyzer> SpectrumAnalyzer::Create(int bins, FftBackend backend) {
    if (!ValidBinCount(bins)) return nullptr;
    return Create(CreateRealFft(2 * bins, backend));
}

std::unique_ptr<SpectrumAnalyzer> SpectrumAnalyzer::Create(std::unique_ptr<RealFft> fft) {
    // Ownership has already passed to this function, so a refused transform is destroyed on
    // return.
    if (!fft || fft->size() < 2 || fft->size() % 2 != 0) return nullptr;
    return std::unique_ptr<SpectrumAnalyzer>(new SpectrumAnalyzer(std::move(fft)));
}

// spectrum_ needs one element more than bins_, because the transform also writes the Nyquist bin,
// which is dropped only later.
SpectrumAnalyzer::SpectrumAnalyzer(std::unique_ptr<RealFft> fft)
    : fft_(std::move(fft)), bins_(fft_->size() / 2), frame_(static_cast<std::size_t>(fft_->size())),
      spectrum_(static_cast<std::size_t>(bins_ + 1)) {}

void SpectrumAnalyzer::PrepareWindow(FftWindow window) {
    if (windowReady_ && window == window_) return;
    weights_ = WindowCoefficients(window, windowSize());
    // Summed in double, so that the rounding of thousands of small additions does not shift the
    // scale. A rectangular window of 128 ends up with weights of 1/128.
    double sum = std::accumulate(weights_.begin(), weights_.end(), 0.0);
    for (float& w : weights_) w = static_cast<float>(w / sum);
    window_ = window;
    windowReady_ = true;
}

void SpectrumAnalyzer::TransformPrepared(std::span<float> out) {
    fft_->Forward(frame_.data(), spectrum_.data());
    // Stopping at bins_ leaves out the Nyquist bin at index bins_, even when out has room for it.
    std::size_t count = std::min(out.size(), static_cast<std::size_t>(bins_));
    for (std::size_t k = 0; k < count; ++k) {
        float re = spectrum_[k].real(), im = spectrum_[k].imag();
        out[k] = std::sqrt(re * re + im * im);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), 0.0f);
}

void SpectrumAnalyzer::Analyze(std::span<const float> samples, FftWindow window, std::span<float> out) {
    PrepareWindow(window);
    // Samples past the window length are ignored. Missing ones become zeros while the weights keep
    // their full sum, so a short block reads lower than a full one.
    std::size_t n = std::min(samples.size(), frame_.size());
    for (std::size_t i = 0; i < n; ++i) frame_[i] = samples[i] * weights_[i];
    std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(n), frame_.end(), 0.0f);
    TransformPrepared(out);
}

void SpectrumAnalyzer::AnalyzeClip(const AudioClip& clip, int channel, int endFrame, bool looping, float gain,
                                   FftWindow window, std::span<float> out) {
    // A channel the clip lacks yields a silent spectrum, so out is written on this path too.
    if (channel < 0 || channel >= clip.channels()) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    PrepareWindow(window);
    const int n = windowSize();
    const int frames = clip.samples();
    const int stride = clip.channels();
    const float* data = clip.data().data();
    // endFrame is exclusive: 1000 with a window of 128 reads frames 872 to 999. Widening to 64
    // bits first keeps the subtraction from overflowing near the lowest int.
    const std::int64_t start = static_cast<std::int64_t>(endFrame) - n;
    if (start >= 0 && start + n <= frames) {
        const float* src = data + start * stride + channel;
        for (int i = 0; i < n; ++i) frame_[i] = src[static_cast<std::ptrdiff_t>(i) * stride] * gain * weights_[i];
    } else {
        for (int i = 0; i < n; ++i) {
            std::int64_t f = start + i;
            // Adding frames before the second remainder handles both signs: in a clip of 10
            // frames, -3 becomes 7 and 13 becomes 3. The test for frames > 0 prevents a division
            // by zero on an empty clip.
            if (looping && frames > 0) f = ((f % frames) + frames) % frames;
            float v = (f >= 0 && f < frames) ? data[f * stride + channel] : 0.0f;
            frame_[i] = v * gain * weights_[i];
        }
    }
    TransformPrepared(out);
}

float SpectralFlux::Between(std::span<const float> previous, std::span<const float> current) {
    std::size_t n = std::min(previous.size(), current.size());
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        // Falling bins are skipped rather than subtracted: {1, 2, 3} to {2, 1, 5} gives 1 + 2 = 3,
        // so a fading sound cannot cancel an attack.
        float rise = current[k] - previous[k];
        if (rise > 0.0f) sum += rise;
    }
    return sum;
}

float SpectralFlux::Push(std::span<const float> spectrum) {
    // After Reset, or before the first call, previous_ is empty, so its size differs from that of
    // any real spectrum and the result is 0.
    float flux = previous_.size() == spectrum.size() ? Between(previous_, spectrum) : 0.0f;
    previous_.assign(spectrum.begin(), spectrum.end());
    return flux;
}

} // namespace engine
