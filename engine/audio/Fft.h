#pragma once
// Real-input forward FFT behind a small interface, so the spectrum code does not care which
// library does the transform. KissFFT is always there; FFTW when the build enables it.

#include <complex>
#include <memory>
#include <string_view>

namespace engine {

enum class FftBackend { KissFft, Fftw };

class RealFft {
public:
    explicit RealFft(int size) : size_(size) {}
    virtual ~RealFft() = default;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Number of real input samples.
    int size() const { return size_; }

    // The transform's own buffers, laid out as its library likes them best: fill input() with
    // size() samples, Execute(), read size()/2 + 1 bins (DC to Nyquist, unscaled) from output().
    virtual float* input() = 0;
    virtual const std::complex<float>* output() const = 0;
    virtual void Execute() = 0;

    // The same over caller's arrays, by copy.
    void Forward(const float* in, std::complex<float>* out);

private:
    int size_;
};

// The backend the engine uses when nobody asks for one: FFTW if compiled in.
constexpr FftBackend DefaultFftBackend() {
#ifdef STORYBOOK_FFTW
    return FftBackend::Fftw;
#else
    return FftBackend::KissFft;
#endif
}

bool FftBackendAvailable(FftBackend backend);
std::string_view FftBackendName(FftBackend backend);

// A transform of size samples (even, at least 2); nullptr when size is odd or the backend is
// not in this build.
std::unique_ptr<RealFft> CreateRealFft(int size, FftBackend backend = DefaultFftBackend());

} // namespace engine
