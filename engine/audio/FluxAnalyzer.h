#pragma once
// Beat detection by spectral flux: the rectified flux between consecutive spectra, an adaptive
// threshold (the mean flux around a sample times a multiplier), and peaks of the flux left above
// it. A sample's threshold needs the samples on both sides of it, so peaks come out
// thresholdWindowSize / 2 + 1 samples after the spectrum that caused them. Spectra come from a
// playing source one per frame, or from a whole clip at once (AnalyzeWholeClip).

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace engine {

class SpectrumAnalyzer;

// Samples per spectrum of the whole-clip analysis.
inline constexpr int kSpectralFluxWindow = 1024;

// One analysed spectrum.
class SpectralFluxInfo {
public:
    float time = 0.0f;
    float spectralFlux = 0.0f;
    float threshold = 0.0f; // 0 until computed
    float prunedSpectralFlux = 0.0f;
    bool isPeak = false;
    float AverageTimeBetweenPeaks = 0.0f; // carried for its users, not computed
};

class SpectralFluxAnalyzer {
public:
    int numSamples = 1024;
    float thresholdMultiplier = 1.5f;
    int thresholdWindowSize = 50;
    std::vector<SpectralFluxInfo> spectralFluxSamples;
    std::vector<float> curSpectrum = std::vector<float>(1024, 0.0f);
    std::vector<float> prevSpectrum = std::vector<float>(1024, 0.0f);
    // The newest sample, with the threshold, pruned flux and peak flag of the latest processed
    // sample copied in. A copy: the list keeps each sample's own results.
    SpectralFluxInfo curInfo;
    int indexToProcess = 25;

    // Where the "not ready" lines go; the engine log unless set (a worker thread collects its
    // lines instead, as the log belongs to the main thread).
    std::function<void(const std::string&)> log;

    // Adds one sample: the flux of spectrum over the current one, then the threshold of the
    // sample half a window back and whether the one before it is a peak.
    void analyzeSpectrum(std::span<const float> spectrum, float time);
    // The current spectrum becomes the previous one and spectrum (from index 0, at most
    // numSamples values) the current one.
    void setCurSpectrum(std::span<const float> spectrum);

    // A new analyser with this one's tuning (bins, multiplier, window) and nothing analysed.
    SpectralFluxAnalyzer Fresh() const;

    bool hasInfo() const { return !spectralFluxSamples.empty(); }
    // Indices of the samples marked as peaks, oldest first.
    std::vector<std::size_t> PeakIndices() const;

private:
    float calculateRectifiedSpectralFlux() const;
    float getFluxThreshold(int spectralFluxIndex) const;
    float getPrunedSpectralFlux(int spectralFluxIndex) const;
    bool isPeak(int spectralFluxIndex) const;
    void Report(const std::string& line) const;
};

// The whole-clip analysis of mono PCM handed over a block at a time, of any sizes: one
// Hann-windowed 1024-point spectrum per whole 1024 samples, each fed to `analyzer` at its time,
// so the spectra are those AnalyzeWholeClip makes of the same samples at once.
class FluxWindows {
public:
    // `fft` is a 512-bin analyser (it takes 1024 samples).
    FluxWindows(SpectrumAnalyzer& fft, SpectralFluxAnalyzer& analyzer, int sampleRate);
    void Push(std::span<const float> mono);
    std::size_t windows() const { return windows_; }

private:
    void Analyze(std::span<const float> window);
    SpectrumAnalyzer& fft_;
    SpectralFluxAnalyzer& analyzer_;
    int sampleRate_;
    std::vector<float> pending_; // the start of the next window
    std::vector<float> half_, full_;
    std::size_t windows_ = 0;
};

// Analyses interleaved PCM whole: channels averaged into one, then one Hann-windowed 1024-point
// spectrum per 1024 samples, each fed to `analyzer` at its time. Stops early, returning false,
// when stop is requested. `log` takes the progress lines. `fft` is a 512-bin analyser (it takes
// 1024 samples), made by the caller: creating a transform is not safe on every backend from
// any thread.
bool AnalyzeWholeClip(std::span<const float> interleaved, int channels, int sampleRate, SpectrumAnalyzer& fft,
                      SpectralFluxAnalyzer& analyzer, std::stop_token stop,
                      const std::function<void(const std::string&)>& log);

} // namespace engine
