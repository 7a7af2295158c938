#include "engine/audio/FluxAnalyzer.h"

#include "engine/audio/FrequencyAnalysis.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"

#include <algorithm>

namespace engine {
namespace {

// The analyser compares full 1024-bin spectra.
constexpr int kFluxSpectrumBins = 1024;

} // namespace

void SpectralFluxAnalyzer::setCurSpectrum(std::span<const float> spectrum) {
    const std::size_t n = static_cast<std::size_t>(std::max(numSamples, 0));
    if (curSpectrum.size() != n) curSpectrum.resize(n, 0.0f);
    if (prevSpectrum.size() != n) prevSpectrum.resize(n, 0.0f);
    std::copy(curSpectrum.begin(), curSpectrum.end(), prevSpectrum.begin());
    const std::size_t count = std::min(n, spectrum.size());
    std::copy_n(spectrum.begin(), count, curSpectrum.begin());
}

void SpectralFluxAnalyzer::analyzeSpectrum(std::span<const float> spectrum, float time) {
    setCurSpectrum(spectrum);

    SpectralFluxInfo info;
    info.time = time;
    info.spectralFlux = calculateRectifiedSpectralFlux();
    spectralFluxSamples.push_back(info);
    curInfo = info;

    const int count = static_cast<int>(spectralFluxSamples.size());
    if (count < thresholdWindowSize) {
        Report("Not ready yet.  At spectral flux sample size of " + std::to_string(count) + " growing to " +
               std::to_string(thresholdWindowSize));
        return;
    }

    const int k = indexToProcess;
    if (k >= 0 && k < count) {
        SpectralFluxInfo& sample = spectralFluxSamples[static_cast<std::size_t>(k)];
        sample.threshold = getFluxThreshold(k);
        curInfo.threshold = sample.threshold;
        sample.prunedSpectralFlux = getPrunedSpectralFlux(k);
        curInfo.prunedSpectralFlux = sample.prunedSpectralFlux;

        const int peakIndex = k - 1;
        if (isPeak(peakIndex)) {
            spectralFluxSamples[static_cast<std::size_t>(peakIndex)].isPeak = true;
            curInfo.isPeak = true;
        }
    }
    ++indexToProcess;
}

float SpectralFluxAnalyzer::calculateRectifiedSpectralFlux() const {
    float sum = 0.0f;
    const std::size_t n = std::min(curSpectrum.size(), prevSpectrum.size());
    for (std::size_t i = 0; i < n; ++i)
        sum += std::max(0.0f, curSpectrum[i] - prevSpectrum[i]);
    return sum;
}

float SpectralFluxAnalyzer::getFluxThreshold(int spectralFluxIndex) const {
    const int half = thresholdWindowSize / 2;
    const int count = static_cast<int>(spectralFluxSamples.size());
    const int windowStart = std::max(0, spectralFluxIndex - half);
    const int windowEnd = std::min(count - 1, spectralFluxIndex + half);
    if (windowEnd <= windowStart) return 0.0f;
    float sum = 0.0f;
    for (int i = windowStart; i < windowEnd; ++i)
        sum += spectralFluxSamples[static_cast<std::size_t>(i)].spectralFlux;
    const float average = sum / static_cast<float>(windowEnd - windowStart);
    return average * thresholdMultiplier;
}

float SpectralFluxAnalyzer::getPrunedSpectralFlux(int spectralFluxIndex) const {
    const SpectralFluxInfo& sample = spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex)];
    return std::max(0.0f, sample.spectralFlux - sample.threshold);
}

bool SpectralFluxAnalyzer::isPeak(int spectralFluxIndex) const {
    if (spectralFluxIndex < 1 || spectralFluxIndex + 1 >= static_cast<int>(spectralFluxSamples.size()))
        return false;
    const float here = spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex)].prunedSpectralFlux;
    return here > spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex + 1)].prunedSpectralFlux &&
           here > spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex - 1)].prunedSpectralFlux;
}

SpectralFluxAnalyzer SpectralFluxAnalyzer::Fresh() const {
    SpectralFluxAnalyzer fresh;
    fresh.numSamples = std::max(numSamples, 1);
    fresh.thresholdMultiplier = thresholdMultiplier;
    fresh.thresholdWindowSize = std::max(thresholdWindowSize, 2);
    fresh.indexToProcess = fresh.thresholdWindowSize / 2;
    fresh.curSpectrum.assign(static_cast<std::size_t>(fresh.numSamples), 0.0f);
    fresh.prevSpectrum.assign(static_cast<std::size_t>(fresh.numSamples), 0.0f);
    return fresh;
}

std::vector<std::size_t> SpectralFluxAnalyzer::PeakIndices() const {
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < spectralFluxSamples.size(); ++i)
        if (spectralFluxSamples[i].isPeak) peaks.push_back(i);
    return peaks;
}

void SpectralFluxAnalyzer::Report(const std::string& line) const {
    if (log)
        log(line);
    else
        Log::Info(line);
}

FluxWindows::FluxWindows(SpectrumAnalyzer& fft, SpectralFluxAnalyzer& analyzer, int sampleRate)
    : fft_(fft), analyzer_(analyzer), sampleRate_(sampleRate), half_(static_cast<std::size_t>(fft.bins())),
      full_(kFluxSpectrumBins, 0.0f) {
    pending_.reserve(kSpectralFluxWindow);
}

void FluxWindows::Push(std::span<const float> mono) {
    // Whole windows straight from the block; what is left waits for the next.
    while (!mono.empty()) {
        if (pending_.empty() && mono.size() >= static_cast<std::size_t>(kSpectralFluxWindow)) {
            Analyze(mono.first(kSpectralFluxWindow));
            mono = mono.subspan(kSpectralFluxWindow);
            continue;
        }
        const std::size_t take = std::min(mono.size(), kSpectralFluxWindow - pending_.size());
        pending_.insert(pending_.end(), mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(take));
        mono = mono.subspan(take);
        if (pending_.size() == static_cast<std::size_t>(kSpectralFluxWindow)) {
            Analyze(pending_);
            pending_.clear();
        }
    }
}

void FluxWindows::Analyze(std::span<const float> window) {
    fft_.Analyze(window, FftWindow::Hanning, half_);
    // The engine's transform gives the 512 bins below Nyquist of 1024 samples; the analyser
    // compares all 1024 bins of the full transform, whose upper half mirrors the lower. Hann's
    // coherent gain is 1/2: the transform's unit-sum scaling reads a sine of amplitude A as A/2;
    // times 2 it reads A.
    const int bins = fft_.bins();
    for (int k = 0; k < bins; ++k)
        full_[static_cast<std::size_t>(k)] = 2.0f * half_[static_cast<std::size_t>(k)];
    full_[static_cast<std::size_t>(bins)] = 0.0f; // Nyquist, which the transform leaves out
    for (int k = bins + 1; k < kFluxSpectrumBins; ++k)
        full_[static_cast<std::size_t>(k)] = full_[static_cast<std::size_t>(kFluxSpectrumBins - k)];
    const float time = static_cast<float>(static_cast<double>(windows_) * kSpectralFluxWindow / sampleRate_);
    analyzer_.analyzeSpectrum(full_, time);
    ++windows_;
}

bool AnalyzeWholeClip(std::span<const float> interleaved, int channels, int sampleRate, SpectrumAnalyzer& fft,
                      SpectralFluxAnalyzer& analyzer, std::stop_token stop,
                      const std::function<void(const std::string&)>& log) {
    if (channels <= 0 || sampleRate <= 0) return true;
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);

    // One frame is complete after every `channels` interleaved values.
    std::vector<float> mono(frames);
    const float share = 1.0f / static_cast<float>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = interleaved.data() + f * static_cast<std::size_t>(channels);
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += frame[c];
        mono[f] = sum * share;
    }
    log("Combine Channels done");
    log(std::to_string(mono.size()));

    const std::size_t iterations = mono.size() / kSpectralFluxWindow;
    log("Processing " + std::to_string(iterations) + " time domain samples for FFT");

    FluxWindows windows(fft, analyzer, sampleRate);
    for (std::size_t i = 0; i < iterations; ++i) {
        if (stop.stop_requested()) return false;
        windows.Push(std::span<const float>(mono.data() + i * kSpectralFluxWindow, kSpectralFluxWindow));
    }
    log("Spectrum Analysis done");
    return true;
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::SpectralFluxInfo, "SpectralFluxInfo") {
    type.Field("time", &engine::SpectralFluxInfo::time);
    type.Field("spectralFlux", &engine::SpectralFluxInfo::spectralFlux);
    type.Field("threshold", &engine::SpectralFluxInfo::threshold);
    type.Field("prunedSpectralFlux", &engine::SpectralFluxInfo::prunedSpectralFlux);
    type.Field("isPeak", &engine::SpectralFluxInfo::isPeak);
    type.Field("AverageTimeBetweenPeaks", &engine::SpectralFluxInfo::AverageTimeBetweenPeaks);
}

REGISTER_TYPE_NAMED(engine::SpectralFluxAnalyzer, "SpectralFluxAnalyzer") {
    using A = engine::SpectralFluxAnalyzer;
    type.Field("numSamples", &A::numSamples);
    type.Field("thresholdMultiplier", &A::thresholdMultiplier);
    type.Field("thresholdWindowSize", &A::thresholdWindowSize);
    type.Field("spectralFluxSamples", &A::spectralFluxSamples);
    type.Field("curSpectrum", &A::curSpectrum);
    type.Field("prevSpectrum", &A::prevSpectrum);
    type.Field("curInfo", &A::curInfo);
    type.Field("indexToProcess", &A::indexToProcess);
}
