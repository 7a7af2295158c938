#pragma once
// The FFTW-backed transform. Header-only so that the benchmarks can use it in builds whose
// engine does not link FFTW; include it only where fftw3f is linked.

#include "engine/audio/Fft.h"

#include <fftw3.h>

#include <algorithm>

namespace engine {

class FftwRealFft final : public RealFft {
public:
    explicit FftwRealFft(int size)
        : RealFft(size), in_(fftwf_alloc_real(static_cast<std::size_t>(size))),
          out_(fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1))) {
        // Planned once; FFTW_ESTIMATE picks the same algorithm on every run, so a replayed
        // session sees the same spectra bit for bit.
        plan_ = fftwf_plan_dft_r2c_1d(size, in_, out_, FFTW_ESTIMATE);
    }
    ~FftwRealFft() override {
        fftwf_destroy_plan(plan_);
        fftwf_free(in_);
        fftwf_free(out_);
    }

    void Forward(const float* in, std::complex<float>* out) override {
        auto* fout = reinterpret_cast<fftwf_complex*>(out);
        // The plan may use SIMD loads that need the planned buffers' alignment; callers'
        // arrays that match it are transformed in place, others go through the plan's own.
        bool inAligned = fftwf_alignment_of(const_cast<float*>(in)) == fftwf_alignment_of(in_);
        bool outAligned = fftwf_alignment_of(reinterpret_cast<float*>(out)) ==
                          fftwf_alignment_of(reinterpret_cast<float*>(out_));
        float* src = const_cast<float*>(in); // FFTW does not write the input of an r2c transform
        if (!inAligned) {
            std::copy(in, in + size(), in_);
            src = in_;
        }
        if (outAligned) {
            fftwf_execute_dft_r2c(plan_, src, fout);
            return;
        }
        fftwf_execute_dft_r2c(plan_, src, out_);
        std::copy_n(reinterpret_cast<const std::complex<float>*>(out_), size() / 2 + 1, out);
    }

private:
    float* in_;
    fftwf_complex* out_;
    fftwf_plan plan_;
};

} // namespace engine
