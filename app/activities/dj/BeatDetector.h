#pragma once
// The DJ battle's beat detector: rectified spectral flux between consecutive spectra, an
// adaptive threshold (the mean flux around a sample times a multiplier), and peaks of the flux
// left above it. A sample's threshold needs the samples on both sides of it, so peaks come out
// thresholdWindowSize / 2 + 1 samples after the spectrum that caused them.

#include "engine/core/Component.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class Animator;
}

// One analysed spectrum.
class SpectralFluxInfo {
public:
    float time = 0.0f;
    float spectralFlux = 0.0f;
    float threshold = 0.0f; // 0 until computed
    float prunedSpectralFlux = 0.0f;
    bool isPeak = false;
    float AverageTimeBetweenPeaks = 0.0f; // carried for the scene, not computed
};

// The dance levels the music asks for (held by the DJ controller, set in the scene).
class DanceLevelData {
public:
    float Lvl1_Cutoff = 0.0f;
    float Lvl2_Cutoff = 0.0f;
    float Lvl3_Cutoff = 0.0f;
    float Lvl4_Cutoff = 0.0f;
    float Lvl5_Cutoff = 0.0f;
    int DanceLevel = 0;
    int TargetDanceLevel = 0;
    float WaitTimeBeforeRaisingLevel = 3.0f;
    std::vector<engine::Ref<engine::Animator>> UpdateParameterOnAnimator;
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
    DanceLevelData danceLevelData; // carried, not used here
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
