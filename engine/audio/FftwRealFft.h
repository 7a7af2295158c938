#pragma once
// The FFTW-backed transform. Header-only so that the benchmarks can use it in builds whose
// engine does not link FFTW; include it only where fftw3f is linked.

#include "engine/audio/Fft.h"

#include <fftw3.h>

#include <mutex>

namespace engine {

// FFTW's planner is not thread-safe (only executing a plan is), and a clip may be analysed on a
// worker thread while the main thread plans a spectrum of its own.
inline std::mutex& FftwPlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

class FftwRealFft final : public RealFft {
public:
    explicit FftwRealFft(int size) : RealFft(size) {
        std::lock_guard lock(FftwPlannerMutex());
        // FFTW's own allocations carry the alignment its SIMD code wants.
        in_ = fftwf_alloc_real(static_cast<std::size_t>(size));
        out_ = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
        // FFTW_ESTIMATE picks the same algorithm on every run, so a replayed session sees the
        // same spectra bit for bit.
        if (in_ && out_) plan_ = fftwf_plan_dft_r2c_1d(size, in_, out_, FFTW_ESTIMATE);
    }
    ~FftwRealFft() override {
        std::lock_guard lock(FftwPlannerMutex());
        if (plan_) fftwf_destroy_plan(plan_);
        fftwf_free(in_);
        fftwf_free(out_);
    }
    bool ok() const { return plan_ != nullptr; }

    float* input() override { return in_; }
    // fftwf_complex is float[2], laid out as std::complex<float>.
    const std::complex<float>* output() const override {
        return reinterpret_cast<const std::complex<float>*>(out_);
    }
    void Execute() override { fftwf_execute(plan_); }

private:
    float* in_ = nullptr;
    fftwf_complex* out_ = nullptr;
    fftwf_plan plan_ = nullptr;
};

} // namespace engine
