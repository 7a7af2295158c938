#pragma once
// Levels of a mix, as a listener would judge it: the highest sample, how many samples sit at
// full scale (clipped), the loudest stretch, and the longest run of digital silence.

#include <cstdint>
#include <span>

namespace engine {

struct MixLevels {
    double peakDb = -200.0;       // dBFS of the largest magnitude
    std::int64_t clipped = 0;     // samples at or beyond the 16-bit full scale
    double loudestRmsDb = -200.0; // dBFS RMS of the loudest window (both channels)
    double loudestAt = 0.0;       // seconds: where that window starts
    double longestSilence = 0.0;  // seconds of the longest run with every channel silent
    double silenceAt = 0.0;       // seconds: where that run starts
};

struct MixLevelSettings {
    double window = 0.5;          // seconds of the loudest-stretch window
    float silence = 1.0f / 32768; // a sample this small or smaller is digital silence
    double from = 0.0, to = -1.0; // seconds of the mix looked at; to < 0 is its end
};

// samples: interleaved frames of `channels` at `rate`.
MixLevels MeasureMix(std::span<const float> samples, int channels, int rate,
                     const MixLevelSettings& settings = {});

double ToDecibels(double amplitude);

} // namespace engine
