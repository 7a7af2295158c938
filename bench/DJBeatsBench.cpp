// The DJ battle's beat detector: how right it is, what it costs, and the battle's whole frame.
//
// Quality: generated drum loops with known hit times (a kick on each beat, a hat half-way) at
// 90, 120 and 150 BPM, bare and with a pad chord and noise under them; the F-measure (hits
// matched within 50 ms) of the whole-clip analysis's peaks and of the live analysis's (a 60 Hz
// frame's spectrum of the playing source), beside aubio's default onset detector on the same
// clip when the build found aubio (counters F_flux, F_live, F_aubio).
// Cost: one frame of the live analysis (the source's spectrum and the analyser) over the
// spectrum alone; the whole-clip analysis of a 3-minute song on one worker thread over aubio's
// onset pass; and the DJBook frame mid-song at 90 Hz against the 11.1 ms a frame gets.

#include "BenchSupport.h"

#include "app/activities/dj/DJMusicFXController.h"
#include "app/activities/dj/SongController.h"
#include "app/core/GameData.h"
#include "engine/audio/FluxAnalyzer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#ifdef STORYBOOK_BENCH_AUBIO
#include <aubio/aubio.h>
#endif

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr float kLoopSeconds = 30.0f;
constexpr float kTolerance = 0.05f;
constexpr float kSkip = 1.0f; // the threshold's first window: no peak can come before it

engine::synth::PcmBuffer Clip(float seconds, float bpm, bool layered) {
    if (!layered) return engine::synth::DrumLoop(seconds, bpm, {kRate, 1});
    return engine::synth::Song(seconds, bpm, {110.0f, 0.0f, 0.3f, 0.05f}, {kRate, 1});
}

std::vector<float> Hits(float seconds, float bpm) {
    std::vector<float> hits;
    for (int i = 0;; ++i) {
        const float t = static_cast<float>(i) * 30.0f / bpm;
        if (t >= seconds) break;
        if (t >= kSkip) hits.push_back(t);
    }
    return hits;
}

// Greedy one-to-one matching in time order, as onset evaluations do.
double FMeasure(const std::vector<float>& truth, const std::vector<float>& found) {
    std::vector<float> peaks;
    for (float p : found)
        if (p >= kSkip - kTolerance) peaks.push_back(p);
    std::size_t i = 0, j = 0;
    int matched = 0;
    while (i < truth.size() && j < peaks.size()) {
        if (std::abs(truth[i] - peaks[j]) <= kTolerance) {
            ++matched;
            ++i;
            ++j;
        } else if (peaks[j] < truth[i]) {
            ++j;
        } else {
            ++i;
        }
    }
    if (truth.empty() || peaks.empty()) return 0.0;
    const double precision = double(matched) / peaks.size(), recall = double(matched) / truth.size();
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
}

std::vector<float> WholeClipPeaks(const engine::synth::PcmBuffer& pcm) {
    engine::SpectralFluxAnalyzer analyzer;
    analyzer.log = [](const std::string&) {};
    auto fft = engine::SpectrumAnalyzer::Create(512);
    engine::AnalyzeWholeClip(pcm.samples, pcm.channels, pcm.sampleRate, *fft, analyzer, {},
                             [](const std::string&) {});
    std::vector<float> peaks;
    for (std::size_t i : analyzer.PeakIndices())
        peaks.push_back(analyzer.spectralFluxSamples[i].time);
    return peaks;
}

// The live analysis as the scene runs it: the playing source's spectrum each 60 Hz frame.
std::vector<float> LivePeaks(const engine::synth::PcmBuffer& pcm) {
    engine::World world;
    auto* source = engine::SceneObject::Create("Player")->AddComponent<engine::AudioSource>();
    source->clip = engine::AudioClip::FromPcm("clip", pcm.channels, pcm.sampleRate, pcm.samples);
    engine::SpectralFluxAnalyzer analyzer;
    analyzer.log = [](const std::string&) {};
    std::vector<float> spectrum(1024);
    world.Step(bench::kFrameTime);
    source->Play();
    while (source->isPlaying()) {
        source->GetSpectrumData(spectrum, 0, engine::FftWindow::BlackmanHarris);
        analyzer.analyzeSpectrum(spectrum, source->time());
        world.Step(bench::kFrameTime);
    }
    std::vector<float> peaks;
    for (std::size_t i : analyzer.PeakIndices())
        peaks.push_back(analyzer.spectralFluxSamples[i].time);
    return peaks;
}

#ifdef STORYBOOK_BENCH_AUBIO
std::vector<float> AubioOnsets(const engine::synth::PcmBuffer& pcm) {
    constexpr uint_t kWindow = 1024, kHop = 512;
    aubio_onset_t* onset = new_aubio_onset("default", kWindow, kHop, static_cast<uint_t>(pcm.sampleRate));
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(2);
    std::vector<float> onsets;
    const std::size_t frames = pcm.samples.size() / pcm.channels;
    for (std::size_t at = 0; at + kHop <= frames; at += kHop) {
        for (uint_t i = 0; i < kHop; ++i)
            in->data[i] = pcm.samples[(at + i) * pcm.channels];
        aubio_onset_do(onset, in, out);
        if (out->data[0] != 0) onsets.push_back(aubio_onset_get_last_s(onset));
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_onset(onset);
    return onsets;
}
#endif

void BeatQuality(benchmark::State& state) {
    const float bpm = static_cast<float>(state.range(0));
    const bool layered = state.range(1) != 0;
    const engine::synth::PcmBuffer pcm = Clip(kLoopSeconds, bpm, layered);
    const std::vector<float> truth = Hits(kLoopSeconds, bpm);
    std::vector<float> peaks;
    for (auto _ : state) {
        peaks = WholeClipPeaks(pcm);
        benchmark::DoNotOptimize(peaks.data());
    }
    state.counters["F_flux"] = FMeasure(truth, peaks);
    state.counters["F_live"] = FMeasure(truth, LivePeaks(pcm));
#ifdef STORYBOOK_BENCH_AUBIO
    state.counters["F_aubio"] = FMeasure(truth, AubioOnsets(pcm));
#endif
    state.SetLabel(layered ? "drums+pad+noise" : "drums");
}
BENCHMARK(BeatQuality)
    ->Name("DJ/BeatQuality")
    ->ArgsProduct({{90, 120, 150}, {0, 1}})
    ->ArgNames({"bpm", "layered"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One frame of the live analysis against the spectrum alone, on a playing 120 BPM song.
struct LivePlayer {
    engine::World world;
    engine::AudioSource* source = nullptr;
    std::vector<float> spectrum = std::vector<float>(1024);
    LivePlayer() {
        auto pcm = engine::synth::Song(20.0f, 120.0f, {}, {kRate, 2});
        source = engine::SceneObject::Create("Player")->AddComponent<engine::AudioSource>();
        source->clip =
            engine::AudioClip::FromPcm("song", pcm.channels, pcm.sampleRate, std::move(pcm.samples));
        source->loop = true;
        world.Step(bench::kFrameTime);
        source->Play();
    }
    void Advance() { source->Advance(bench::kFrameTime); }
};

void SpectrumOnly(benchmark::State& state) {
    LivePlayer player;
    for (auto _ : state) {
        player.Advance();
        player.source->GetSpectrumData(player.spectrum, 0, engine::FftWindow::BlackmanHarris);
        benchmark::DoNotOptimize(player.spectrum.data());
    }
    bench::ReportPerItem(state, 1);
}
BENCHMARK(SpectrumOnly)->Name("DJ/SpectrumOnly");

void LiveAnalysis(benchmark::State& state) {
    LivePlayer player;
    engine::SpectralFluxAnalyzer analyzer;
    analyzer.log = [](const std::string&) {};
    // Warm: the list is past its first window, as in a song under way, and grows as it would.
    for (int i = 0; i < 600; ++i) {
        player.Advance();
        player.source->GetSpectrumData(player.spectrum, 0, engine::FftWindow::BlackmanHarris);
        analyzer.analyzeSpectrum(player.spectrum, player.source->time());
    }
    for (auto _ : state) {
        player.Advance();
        player.source->GetSpectrumData(player.spectrum, 0, engine::FftWindow::BlackmanHarris);
        analyzer.analyzeSpectrum(player.spectrum, player.source->time());
        benchmark::DoNotOptimize(analyzer.curInfo);
    }
    bench::ReportPerItem(state, 1);
}
BENCHMARK(LiveAnalysis)->Name("DJ/LiveAnalysis");

const engine::synth::PcmBuffer& ThreeMinuteSong() {
    static const engine::synth::PcmBuffer song = engine::synth::Song(180.0f, 124.0f, {}, {kRate, 2});
    return song;
}

void WholeClip3Min(benchmark::State& state) {
    const auto& song = ThreeMinuteSong();
    std::size_t peaks = 0;
    for (auto _ : state) {
        engine::SpectralFluxAnalyzer analyzer;
        analyzer.log = [](const std::string&) {};
        auto fft = engine::SpectrumAnalyzer::Create(512);
        std::jthread worker([&](std::stop_token stop) {
            engine::AnalyzeWholeClip(song.samples, song.channels, song.sampleRate, *fft, analyzer, stop,
                                     [](const std::string&) {});
        });
        worker.join();
        peaks = analyzer.PeakIndices().size();
    }
    state.counters["peaks"] = static_cast<double>(peaks);
    bench::ReportPerItem(state, 1);
}
BENCHMARK(WholeClip3Min)->Name("DJ/WholeClip/3min")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef STORYBOOK_BENCH_AUBIO
void AubioOnset3Min(benchmark::State& state) {
    const auto& song = ThreeMinuteSong();
    std::size_t onsets = 0;
    for (auto _ : state) {
        // The same work as the flux analysis: both channels averaged first.
        engine::synth::PcmBuffer mono{song.sampleRate, 1, std::vector<float>(song.samples.size() / 2)};
        for (std::size_t i = 0; i < mono.samples.size(); ++i)
            mono.samples[i] = 0.5f * (song.samples[2 * i] + song.samples[2 * i + 1]);
        std::vector<float> found;
        std::jthread worker([&] { found = AubioOnsets(mono); });
        worker.join();
        onsets = found.size();
    }
    state.counters["onsets"] = static_cast<double>(onsets);
    bench::ReportPerItem(state, 1);
}
BENCHMARK(AubioOnset3Min)->Name("DJ/AubioOnset/3min")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The DJBook scene of the real build, mid-song with the chase running, at 90 Hz.
void DJBookFrame(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "storybook-bench-dj-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameData::ResetClassState();
    auto capture = std::make_unique<engine::ScopedLogCapture>();
    {
        engine::World world(engine::WorldConfig{1});
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
        engine::PlatformConfig platform;
        platform.assetsRoot = STORYBOOK_ASSETS;
        platform.dataDir = pattern;
        platform.kind = engine::PlatformKind::Desktop;
        platform.urlMode = engine::UrlOpenMode::Headless;
        engine::Platform::Configure(platform);
        std::string error;
        auto buildFile = engine::Assets::Resolve("build.json");
        engine::SceneManager& scenes = world.scenes();
        if (!buildFile || !scenes.LoadBuildList(*buildFile, error)) {
            state.SkipWithError(("build.json: " + error).c_str());
            return;
        }
        scenes.LoadScene(scenes.GetBuildIndexByName("DJBook"));
        constexpr float kFrame = 1.0f / 90.0f;
        for (int i = 0; i < 20 * 90; ++i) // 20 s into the song: chase and levels running
            world.Step(kFrame);
        auto* fx = world.FindObject("DJController", true);
        if (!world.activeScene() || world.activeScene()->name() != "DJBook" || !fx) {
            state.SkipWithError("DJBook did not load");
            return;
        }
        capture.reset(); // the frames' log lines are made, not kept
        for (auto _ : state)
            world.Step(kFrame);
        bench::ReportPerItem(state, 1);
    }
    engine::Platform::Configure(engine::PlatformConfig{});
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}
BENCHMARK(DJBookFrame)->Name("DJBook/Frame/MidSong");

} // namespace
