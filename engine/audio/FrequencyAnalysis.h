#pragma once
// Magnitude spectra of PCM, and the spectral flux between consecutive spectra (what onset and
// beat detection look at).
//
// Scaling: the window is normalised to unit sum before the transform, so bin k holds
// |X[k]| / sum(w). A sine of amplitude A centred on a bin reads A/2 there (a full-scale sine
// peaks at 0.5; a tone between two bins a little lower, by the window's scalloping loss), and a
// constant offset c reads c in bin 0.

#include "engine/audio/Fft.h"

#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class AudioClip;

enum class FftWindow { Rectangular, Triangle, Hamming, Hanning, Blackman, BlackmanHarris };

// The n coefficients of a window, not normalised.
std::vector<float> WindowCoefficients(FftWindow window, int n);

class SpectrumAnalyzer {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;

    // bins: a power of two from kMinBins to kMaxBins; the transform takes 2 * bins samples.
    // Null when bins is out of range or the backend is not in this build.
    static std::unique_ptr<SpectrumAnalyzer> Create(int bins, FftBackend backend = DefaultFftBackend());
    // Over a given transform of even size (benchmarks, other backends).
    static std::unique_ptr<SpectrumAnalyzer> Create(std::unique_ptr<RealFft> fft);
    static bool ValidBinCount(int bins);

    int bins() const { return bins_; }
    int windowSize() const { return 2 * bins_; }

    // samples: windowSize() values, oldest first. Writes bins() magnitudes (DC first; the Nyquist
    // bin is left out).
    void Analyze(std::span<const float> samples, FftWindow window, std::span<float> out);

    // What a voice at clip position `end` (in frames) has just played of one channel: the
    // windowSize() output samples before it, taken `step` clip frames apart (the pitch; negative
    // plays backwards), linearly interpolated unless step is 1, times gain. Positions outside the
    // clip wrap when looping, else read as silence.
    void AnalyzeClip(const AudioClip& clip, int channel, double end, double step, bool looping, float gain,
                     FftWindow window, std::span<float> out);

private:
    explicit SpectrumAnalyzer(std::unique_ptr<RealFft> fft);
    void PrepareWindow(FftWindow window);
    void TransformPrepared(std::span<float> out);

    std::unique_ptr<RealFft> fft_;
    int bins_ = 0;
    FftWindow window_ = FftWindow::BlackmanHarris;
    bool windowReady_ = false;
    std::vector<float> weights_; // window over its sum
};

// Sum of positive bin increases from one spectrum to the next.
class SpectralFlux {
public:
    // previous and current have the same size.
    static float Between(std::span<const float> previous, std::span<const float> current);

    // The flux from the last spectrum pushed to this one; 0 for the first, or after a size change.
    float Push(std::span<const float> spectrum);
    void Reset() { previous_.clear(); }

private:
    std::vector<float> previous_;
};

} // namespace engine
