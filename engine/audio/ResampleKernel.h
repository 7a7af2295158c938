#pragma once
// The band-limited interpolator the mixer reads clips through: a Kaiser-windowed sinc, tabulated
// at kPhases fractional positions per clip frame (polyphase), with the weights between two table
// rows interpolated linearly.
//
// Read at a step of one clip frame per output sample or less (a clip at a lower rate, or pitched
// down), the kernel passes the clip's band and stops at the clip's Nyquist, so the images of its
// content above the clip's rate are gone. At a larger step (pitched up, or a clip above the output
// rate) the kernel widens by the step and cuts at the output's Nyquist, so what the step would fold
// back is filtered out first. Steps past kMaxStretch widen it no further (they alias a little; no
// clip is pitched that far).

#include <cstdint>
#include <vector>

namespace engine {

class ResampleKernel {
public:
    static constexpr int kTaps = 24;     // clip frames weighed per output sample at a step up to 1
    static constexpr int kLanes = 8;     // taps come in groups of this many, for vector registers
    static constexpr int kPhases = 64;   // table rows per clip frame
    static constexpr double kBeta = 7.0; // the window's: images at least 70 dB down
    static constexpr double kMaxStretch = 4.0;

    // The kernel for reading at `step` clip frames per output sample (its magnitude).
    static const ResampleKernel& ForStep(double step);

    int taps() const { return taps_; }
    // Frames weighed for position i + frac: i - taps/2 + 1 ... i + taps/2.
    int before() const { return taps_ / 2 - 1; }
    // The weights of those frames for a position frac (0 <= frac < 1) past a clip frame.
    void Weights(float frac, float* weights) const {
        float t;
        const float* slope;
        const float* row = Row(frac, t, slope);
        for (int k = 0; k < taps_; ++k)
            weights[k] = row[k] + t * slope[k];
    }

    // The table row at or below frac, how far past it frac lies (0..1) and the row's slope to the
    // next: weight k = row[k] + t * slope[k].
    const float* Row(float frac, float& t, const float*& slope) const {
        const float at = frac * kPhases;
        auto row = static_cast<int>(at);
        if (row >= kPhases) row = kPhases - 1;
        t = at - static_cast<float>(row);
        slope = slopes_.data() + static_cast<std::ptrdiff_t>(row) * taps_;
        return rows_.data() + static_cast<std::ptrdiff_t>(row) * taps_;
    }

private:
    explicit ResampleKernel(double stretch);
    int taps_;
    std::vector<float> rows_;   // (kPhases + 1) rows of taps_ weights
    std::vector<float> slopes_; // each row's difference to the next
};

} // namespace engine
