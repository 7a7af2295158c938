// One frame of beat analysis: a source's 1024-bin spectrum (Blackman-Harris over the 2048 frames
// before the playhead) plus the spectral flux against the previous frame, through each FFT
// backend in this build, against a hand-written FFTW transform with window and magnitudes.

#include "BenchSupport.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/audio/Synth.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#ifdef STORYBOOK_BENCH_FFTW
#include "engine/audio/FftwRealFft.h"
#include <fftw3.h>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBins = 1024;
constexpr int kWindow = 2 * kBins;
constexpr int kRate = 44100;
constexpr int kFrameStep = kRate / 60; // clip frames per 60 Hz frame

engine::AudioClipRef DrumClip() {
    static engine::AudioClipRef clip = [] {
        engine::synth::PcmBuffer buffer = engine::synth::DrumLoop(8.0f, 120.0f, {kRate, 1});
        return engine::AudioClip::FromPcm("drums", buffer.channels, buffer.sampleRate,
                                          std::move(buffer.samples));
    }();
    return clip;
}

// The playhead walks the loop a frame at a time, as a playing source would.
struct Playhead {
    int frames;
    int at = kWindow;
    int Next() {
        at += kFrameStep;
        if (at >= frames) at = kWindow + (at - frames) % kFrameStep;
        return at;
    }
};

void EngineSpectrumAndFlux(benchmark::State& state, std::unique_ptr<engine::SpectrumAnalyzer> analyzer) {
    if (!analyzer) {
        state.SkipWithError("backend not available");
        return;
    }
    engine::AudioClipRef clip = DrumClip();
    std::vector<float> spectrum(kBins);
    engine::SpectralFlux flux;
    Playhead playhead{clip->samples()};
    float total = 0.0f;
    for (auto _ : state) {
        analyzer->AnalyzeClip(*clip, 0, playhead.Next(), 1.0, true, 1.0f, engine::FftWindow::BlackmanHarris,
                              spectrum);
        total += flux.Push(spectrum);
        benchmark::DoNotOptimize(total);
    }
    bench::ReportPerItem(state, 1);
}

void EngineKissFft(benchmark::State& state) {
    EngineSpectrumAndFlux(state, engine::SpectrumAnalyzer::Create(kBins, engine::FftBackend::KissFft));
}

// What a scene pays: AudioSource::GetSpectrumData with the build's default backend, then flux.
void SourceSpectrumAndFlux(benchmark::State& state) {
    engine::World world;
    auto* source = engine::SceneObject::Create("Music")->AddComponent<engine::AudioSource>();
    source->clip = DrumClip();
    source->loop = true;
    source->Play();
    std::vector<float> spectrum(kBins);
    engine::SpectralFlux flux;
    Playhead playhead{source->clip->samples()};
    float total = 0.0f;
    for (auto _ : state) {
        source->SetTimeSamples(playhead.Next());
        if (!source->GetSpectrumData(spectrum, 0, engine::FftWindow::BlackmanHarris)) {
            state.SkipWithError("GetSpectrumData failed");
            break;
        }
        total += flux.Push(spectrum);
        benchmark::DoNotOptimize(total);
    }
    bench::ReportPerItem(state, 1);
}

#ifdef STORYBOOK_BENCH_FFTW
void EngineFftw(benchmark::State& state) {
    EngineSpectrumAndFlux(state,
                          engine::SpectrumAnalyzer::Create(std::make_unique<engine::FftwRealFft>(kWindow)));
}

// The baseline: one FFTW plan, the window applied while copying into its input, magnitudes out.
// Planned like the engine's backend (FFTW_ESTIMATE), so both run the same transform code.
void FftwRaw(benchmark::State& state) {
    engine::AudioClipRef clip = DrumClip();
    std::vector<float> window = engine::WindowCoefficients(engine::FftWindow::BlackmanHarris, kWindow);
    double sum = 0.0;
    for (float w : window)
        sum += w;
    for (float& w : window)
        w = static_cast<float>(w / sum);
    float* in = fftwf_alloc_real(kWindow);
    fftwf_complex* out = fftwf_alloc_complex(kBins + 1);
    fftwf_plan plan;
    {
        std::lock_guard lock(engine::FftwPlannerMutex());
        plan = fftwf_plan_dft_r2c_1d(kWindow, in, out, FFTW_ESTIMATE);
    }
    std::vector<float> magnitudes(kBins);
    const float* data = clip->data().data();
    Playhead playhead{clip->samples()};
    for (auto _ : state) {
        const float* src = data + (playhead.Next() - kWindow);
        for (int i = 0; i < kWindow; ++i)
            in[i] = src[i] * window[i];
        fftwf_execute(plan);
        for (int k = 0; k < kBins; ++k)
            magnitudes[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
    bench::ReportPerItem(state, 1);
    {
        std::lock_guard lock(engine::FftwPlannerMutex());
        fftwf_destroy_plan(plan);
    }
    fftwf_free(in);
    fftwf_free(out);
}
#endif

} // namespace

BENCHMARK(EngineKissFft)->Name("Spectrum/Engine/KissFFT");
BENCHMARK(SourceSpectrumAndFlux)->Name("Spectrum/Source/DefaultBackend");
#ifdef STORYBOOK_BENCH_FFTW
BENCHMARK(EngineFftw)->Name("Spectrum/Engine/FFTW");
BENCHMARK(FftwRaw)->Name("Spectrum/FftwRaw");
#endif
