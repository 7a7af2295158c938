#include "engine/audio/MixLevels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

double ToDecibels(double amplitude) {
    return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0;
}

MixLevels MeasureMix(std::span<const float> samples, int channels, int rate,
                     const MixLevelSettings& settings) {
    MixLevels levels;
    if (channels < 1 || rate < 1) return levels;
    const auto frames = static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels));
    const auto first = std::clamp<std::int64_t>(std::llround(settings.from * rate), 0, frames);
    const auto last = settings.to < 0.0
                          ? frames
                          : std::clamp<std::int64_t>(std::llround(settings.to * rate), first, frames);
    // 16-bit full scale: what a 16-bit file holds as 32767 or -32768.
    constexpr float kFullScale = 32767.0f / 32768.0f;
    const auto window = std::max<std::int64_t>(1, std::llround(settings.window * rate));

    float peak = 0.0f;
    double windowEnergy = 0.0, loudest = -1.0;
    std::int64_t silentFrom = first, longest = 0;
    const std::int64_t span = std::max<std::int64_t>(1, std::min(window, last - first));
    std::vector<double> frameEnergy(static_cast<std::size_t>(span), 0.0); // the window's frames, as a ring
    for (std::int64_t f = first; f < last; ++f) {
        double energy = 0.0;
        bool silent = true;
        for (int c = 0; c < channels; ++c) {
            const float s = samples[static_cast<std::size_t>(f * channels + c)];
            const float size = std::abs(s);
            peak = std::max(peak, size);
            if (size >= kFullScale) ++levels.clipped;
            if (size > settings.silence) silent = false;
            energy += static_cast<double>(s) * s;
        }
        if (!silent) silentFrom = f + 1;
        if (f + 1 - silentFrom > longest) {
            longest = f + 1 - silentFrom;
            levels.silenceAt = static_cast<double>(silentFrom) / rate;
        }
        // A running sum over the last `window` frames.
        const auto slot = static_cast<std::size_t>((f - first) % span);
        windowEnergy += energy - frameEnergy[slot];
        frameEnergy[slot] = energy;
        if (f + 1 - first >= span && windowEnergy > loudest) {
            loudest = windowEnergy;
            levels.loudestAt = static_cast<double>(f + 1 - span) / rate;
        }
    }
    levels.peakDb = ToDecibels(peak);
    levels.longestSilence = static_cast<double>(longest) / rate;
    const double count = static_cast<double>(span) * channels;
    if (loudest > 0.0 && count > 0.0) levels.loudestRmsDb = ToDecibels(std::sqrt(loudest / count));
    return levels;
}

} // namespace engine
