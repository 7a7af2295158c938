/*
 * Turns a stream of spectra into beat peaks. Each analyzeSpectrum call shifts the spectra and
 * appends one flux sample; once a full window of samples exists, it also fills in the threshold
 * and pruned flux of an older sample and judges the one before that. Samples are only appended
 * here, so an index keeps naming the same sample, and indexToProcess walks the list in step with
 * the arrivals. Fresh sets up the state this walk starts from.
 */
#include "app/activities/dj/BeatDetector.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"

#include <algorithm>

// The old spectrum must be saved before the new one overwrites it. If the input is shorter than
// numSamples, the tail keeps its old values in both buffers and so adds no flux.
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

    // Until the window is full, indexToProcess stands still. With a window of 50, the 50th sample
    // is the first to get past here and processes index 25; the 51st processes index 26 and judges
    // index 25.
    const int count = static_cast<int>(spectralFluxSamples.size());
    if (count < thresholdWindowSize) {
        Report("Not ready yet.  At spectral flux sample size of " + std::to_string(count) + " growing to " +
               std::to_string(thresholdWindowSize));
        return;
    }

    const int k = indexToProcess;
    if (k >= 0 && k < count) {
        // Taken after the push_back above, which may move the list's storage.
        SpectralFluxInfo& sample = spectralFluxSamples[static_cast<std::size_t>(k)];
        sample.threshold = getFluxThreshold(k);
        curInfo.threshold = sample.threshold;
        sample.prunedSpectralFlux = getPrunedSpectralFlux(k);
        curInfo.prunedSpectralFlux = sample.prunedSpectralFlux;

        // A peak needs the pruned flux of both neighbours, and k is the newest sample that has
        // one, so the judgement falls on k - 1.
        const int peakIndex = k - 1;
        if (isPeak(peakIndex)) {
            spectralFluxSamples[static_cast<std::size_t>(peakIndex)].isPeak = true;
            curInfo.isPeak = true;
        }
    }
    ++indexToProcess;
}

// Only rising bins count: one bin going from 0.2 to 0.5 and another from 0.4 to 0.1 give 0.3, not
// 0.
float SpectralFluxAnalyzer::calculateRectifiedSpectralFlux() const {
    float sum = 0.0f;
    const std::size_t n = std::min(curSpectrum.size(), prevSpectrum.size());
    for (std::size_t i = 0; i < n; ++i)
        sum += std::max(0.0f, curSpectrum[i] - prevSpectrum[i]);
    return sum;
}

// The window is cut at both ends of the list and its last index is left out of the sum. For index
// 25 of 50 samples it runs from 0 to 49, so samples 0 to 48 are averaged.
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

// Reads the threshold stored in the sample, so that must be set first.
float SpectralFluxAnalyzer::getPrunedSpectralFlux(int spectralFluxIndex) const {
    const SpectralFluxInfo& sample = spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex)];
    return std::max(0.0f, sample.spectralFlux - sample.threshold);
}

// Both comparisons are strict, so a plateau of equal values gives no peak, and neither does a
// sample lacking a neighbour on one side.
bool SpectralFluxAnalyzer::isPeak(int spectralFluxIndex) const {
    if (spectralFluxIndex < 1 || spectralFluxIndex + 1 >= static_cast<int>(spectralFluxSamples.size()))
        return false;
    const float here = spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex)].prunedSpectralFlux;
    return here > spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex + 1)].prunedSpectralFlux &&
           here > spectralFluxSamples[static_cast<std::size_t>(spectralFluxIndex - 1)].prunedSpectralFlux;
}

// The window is at least 2, so half of it is at least 1. The walk starts at that half, and the
// zeroed spectra make the first flux the sum of the first spectrum's positive bins. The dance
// levels and the log callback are not carried over.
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
        engine::Log::Info(line);
}

REGISTER_TYPE(SpectralFluxInfo) {
    type.Field("time", &SpectralFluxInfo::time);
    type.Field("spectralFlux", &SpectralFluxInfo::spectralFlux);
    type.Field("threshold", &SpectralFluxInfo::threshold);
    type.Field("prunedSpectralFlux", &SpectralFluxInfo::prunedSpectralFlux);
    type.Field("isPeak", &SpectralFluxInfo::isPeak);
    type.Field("AverageTimeBetweenPeaks", &SpectralFluxInfo::AverageTimeBetweenPeaks);
}

REGISTER_TYPE(DanceLevelData) {
    using D = DanceLevelData;
    type.Field("Lvl1_Cutoff", &D::Lvl1_Cutoff);
    type.Field("Lvl2_Cutoff", &D::Lvl2_Cutoff);
    type.Field("Lvl3_Cutoff", &D::Lvl3_Cutoff);
    type.Field("Lvl4_Cutoff", &D::Lvl4_Cutoff);
    type.Field("Lvl5_Cutoff", &D::Lvl5_Cutoff);
    type.Field("DanceLevel", &D::DanceLevel);
    type.Field("TargetDanceLevel", &D::TargetDanceLevel);
    type.Field("WaitTimeBeforeRaisingLevel", &D::WaitTimeBeforeRaisingLevel);
    type.Field("UpdateParameterOnAnimator", &D::UpdateParameterOnAnimator);
}

// The log callback is left out, so it has to be set from code.
REGISTER_TYPE(SpectralFluxAnalyzer) {
    using A = SpectralFluxAnalyzer;
    type.Field("numSamples", &A::numSamples);
    type.Field("thresholdMultiplier", &A::thresholdMultiplier);
    type.Field("thresholdWindowSize", &A::thresholdWindowSize);
    type.Field("spectralFluxSamples", &A::spectralFluxSamples);
    type.Field("curSpectrum", &A::curSpectrum);
    type.Field("prevSpectrum", &A::prevSpectrum);
    type.Field("curInfo", &A::curInfo);
    type.Field("danceLevelData", &A::danceLevelData);
    type.Field("indexToProcess", &A::indexToProcess);
}
