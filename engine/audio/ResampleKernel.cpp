#include "engine/audio/ResampleKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace engine {
namespace {

// Kernels are made for stretches in quarters: 1, 1.25 ... kMaxStretch.
constexpr int kStretchSteps = 4;
constexpr int kKernels = static_cast<int>(ResampleKernel::kMaxStretch * kStretchSteps) - kStretchSteps + 1;

double KernelSinc(double x) {
    if (std::abs(x) < 1e-12) return 1.0;
    // Exactly nothing at the other whole frames, so a position on a frame reads that frame alone.
    if (x == std::round(x)) return 0.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// The window's zeroth-order modified Bessel function, by its series.
double KernelBessel0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

} // namespace

ResampleKernel::ResampleKernel(double stretch) {
    // Widened with the stretch so the window holds as many of the stretched sinc's lobes, in
    // whole groups of lanes.
    taps_ = kLanes * static_cast<int>(std::ceil(kTaps * stretch / kLanes));
    const double half = taps_ / 2.0;
    const double norm = KernelBessel0(kBeta);
    rows_.assign(static_cast<std::size_t>(kPhases + 1) * taps_, 0.0f);
    slopes_.assign(rows_.size(), 0.0f);
    std::vector<double> row(static_cast<std::size_t>(taps_));
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        double sum = 0.0;
        for (int k = 0; k < taps_; ++k) {
            const double x = (k - before()) - frac; // the frame's distance from the position
            const double r = x / half;
            const double window =
                std::abs(r) < 1.0 ? KernelBessel0(kBeta * std::sqrt(1.0 - r * r)) / norm : 0.0;
            row[static_cast<std::size_t>(k)] = KernelSinc(x / stretch) / stretch * window;
            sum += row[static_cast<std::size_t>(k)];
        }
        // Each row passes a constant as it is, so a steady level does not ripple with the phase.
        for (int k = 0; k < taps_; ++k)
            rows_[static_cast<std::size_t>(p) * taps_ + k] =
                static_cast<float>(row[static_cast<std::size_t>(k)] / sum);
    }
    for (int p = 0; p < kPhases; ++p)
        for (int k = 0; k < taps_; ++k) {
            const std::size_t at = static_cast<std::size_t>(p) * taps_ + k;
            slopes_[at] = rows_[at + taps_] - rows_[at];
        }
}

const ResampleKernel& ResampleKernel::ForStep(double step) {
    const double stretch = std::clamp(std::abs(step), 1.0, kMaxStretch);
    const int index =
        std::clamp(static_cast<int>(std::ceil((stretch - 1.0) * kStretchSteps - 1e-9)), 0, kKernels - 1);
    static std::array<std::once_flag, kKernels> made;
    static std::array<std::unique_ptr<const ResampleKernel>, kKernels> kernels;
    std::call_once(made[static_cast<std::size_t>(index)], [&] {
        kernels[static_cast<std::size_t>(index)].reset(
            new ResampleKernel(1.0 + static_cast<double>(index) / kStretchSteps));
    });
    return *kernels[static_cast<std::size_t>(index)];
}

} // namespace engine
