#include "engine/audio/Fft.h"

#include <kiss_fftr.h>

#ifdef STORYBOOK_FFTW
#include "engine/audio/FftwRealFft.h"
#endif

namespace engine {
namespace {

class KissRealFft final : public RealFft {
public:
    explicit KissRealFft(int size) : RealFft(size), config_(kiss_fftr_alloc(size, 0, nullptr, nullptr)) {}
    ~KissRealFft() override { kiss_fftr_free(config_); }
    bool ok() const { return config_ != nullptr; }

    void Forward(const float* in, std::complex<float>* out) override {
        // std::complex<float> is laid out as two floats, exactly like kiss_fft_cpx.
        kiss_fftr(config_, in, reinterpret_cast<kiss_fft_cpx*>(out));
    }

private:
    kiss_fftr_cfg config_;
};

} // namespace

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
    if (size < 2 || size % 2 != 0) return nullptr;
    switch (backend) {
    case FftBackend::KissFft: {
        auto fft = std::make_unique<KissRealFft>(size);
        if (!fft->ok()) return nullptr;
        return fft;
    }
    case FftBackend::Fftw:
#ifdef STORYBOOK_FFTW
        return std::make_unique<FftwRealFft>(size);
#else
        return nullptr;
#endif
    }
    return nullptr;
}

} // namespace engine
