/*
 * Runs forward transforms of real samples through a backend chosen in CreateRealFft. Callers fill
 * input(), call Execute() and read output(), or let Forward copy both ways. KissFFT is always
 * built in, FFTW only with STORYBOOK_FFTW.
 */
#include "engine/audio/Fft.h"

#include <kiss_fftr.h>

#ifdef STORYBOOK_FFTW
#include "engine/audio/FftwRealFft.h"
#endif

#include <algorithm>
#include <vector>

namespace engine {
namespace {

class KissRealFft final : public RealFft {
public:
    // Real input needs only size / 2 + 1 bins, as the others mirror them: 1024 samples give 513. A
    // failed allocation leaves config_ null, which ok() reports.
    explicit KissRealFft(int size)
        : RealFft(size), config_(kiss_fftr_alloc(size, 0, nullptr, nullptr)),
          in_(static_cast<std::size_t>(size)), out_(static_cast<std::size_t>(size / 2 + 1)) {}
    ~KissRealFft() override { kiss_fftr_free(config_); }
    bool ok() const { return config_ != nullptr; }

    float* input() override { return in_.data(); }
    const std::complex<float>* output() const override { return out_.data(); }
    // std::complex<float> is laid out as two floats, exactly like kiss_fft_cpx.
    void Execute() override { kiss_fftr(config_, in_.data(), reinterpret_cast<kiss_fft_cpx*>(out_.data())); }

private:
    kiss_fftr_cfg config_;
    std::vector<float> in_;
    std::vector<std::complex<float>> out_;
};

} // namespace

// in must hold size_ floats and out size_ / 2 + 1 values; the previous contents of input() are
// overwritten.
void RealFft::Forward(const float* in, std::complex<float>* out) {
    std::copy_n(in, size_, input());
    Execute();
    std::copy_n(output(), size_ / 2 + 1, out);
}

bool FftBackendAvailable(FftBackend backend) {
    switch (backend) {
    case FftBackend::KissFft:
        return true;
    case FftBackend::Fftw:
#ifdef STORYBOOK_FFTW
        return true;
#else
        return false;
#endif
    }
    return false;
}

std::string_view FftBackendName(FftBackend backend) {
    switch (backend) {
    case FftBackend::KissFft:
        return "KissFFT";
    case FftBackend::Fftw:
        return "FFTW";
    }
    return "unknown";
}

std::unique_ptr<RealFft> CreateRealFft(int size, FftBackend backend) {
    // Odd sizes are refused for both backends, as KissFFT's real transform takes even ones only.
    if (size < 2 || size % 2 != 0) return nullptr;
    switch (backend) {
    case FftBackend::KissFft: {
        auto fft = std::make_unique<KissRealFft>(size);
        // Checked before handing it out, since Execute would use the null configuration.
        if (!fft->ok()) return nullptr;
        return fft;
    }
    case FftBackend::Fftw: {
#ifdef STORYBOOK_FFTW
        auto fft = std::make_unique<FftwRealFft>(size);
        if (!fft->ok()) return nullptr;
        return fft;
#else
        return nullptr;
#endif
    }
    }
    return nullptr;
}

} // namespace engine
