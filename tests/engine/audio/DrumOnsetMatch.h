#pragma once
// Matching a beat detector's peaks against the onsets of the generated drum loop: shared by the
// detector's own tests and the music player's.

#include "engine/audio/FluxAnalyzer.h"

#include <cmath>
#include <vector>

namespace drumtest {

// Onsets of the generated drum loop: a kick on each beat and a hat half-way.
inline std::vector<float> DrumOnsets(float seconds, float bpm) {
    std::vector<float> onsets;
    for (float t = 0.0f; t < seconds; t += 30.0f / bpm)
        onsets.push_back(t);
    return onsets;
}

// Share of onsets matched by a peak within tolerance, and of peaks matching an onset.
struct Match {
    float recall = 0.0f, precision = 0.0f;
};
inline Match MatchPeaks(const std::vector<float>& onsets, const std::vector<float>& peaks, float from,
                        float tolerance) {
    int hitOnsets = 0, onsetCount = 0, goodPeaks = 0, peakCount = 0;
    for (float o : onsets) {
        if (o < from) continue;
        ++onsetCount;
        for (float p : peaks)
            if (std::abs(p - o) <= tolerance) {
                ++hitOnsets;
                break;
            }
    }
    for (float p : peaks) {
        if (p < from) continue;
        ++peakCount;
        for (float o : onsets)
            if (std::abs(p - o) <= tolerance) {
                ++goodPeaks;
                break;
            }
    }
    return {onsetCount ? float(hitOnsets) / onsetCount : 0.0f,
            peakCount ? float(goodPeaks) / peakCount : 0.0f};
}

inline std::vector<float> PeakTimes(const engine::SpectralFluxAnalyzer& analyzer) {
    std::vector<float> times;
    for (std::size_t i : analyzer.PeakIndices())
        times.push_back(analyzer.spectralFluxSamples[i].time);
    return times;
}

} // namespace drumtest
