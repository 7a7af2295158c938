// The beat detector on made-up flux series and on whole generated drum loops, with the odd clips
// a song list may hold and a stop requested before the first window.

#include "tests/engine/audio/DrumOnsetMatch.h"

#include "engine/audio/FluxAnalyzer.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <string>
#include <vector>

namespace {

using engine::AnalyzeWholeClip;
using engine::SpectralFluxAnalyzer;
using engine::SpectralFluxInfo;
using namespace drumtest;

// The time step between fed spectra.
constexpr float kFluxFrame = 1.0f / 60.0f;

// Feeds spectra whose flux over the previous one is flux[i]: bin 0 climbs by it.
void FeedFlux(SpectralFluxAnalyzer& analyzer, const std::vector<float>& flux) {
    std::vector<float> spectrum(1024, 0.0f);
    float level = analyzer.curSpectrum.empty() ? 0.0f : analyzer.curSpectrum[0];
    for (float f : flux) {
        level += f;
        spectrum[0] = level;
        analyzer.analyzeSpectrum(spectrum,
                                 static_cast<float>(analyzer.spectralFluxSamples.size()) * kFluxFrame);
    }
}

std::vector<float> Ramp(int n) {
    std::vector<float> flux(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        flux[static_cast<std::size_t>(i)] = static_cast<float>(i % 7 + 1);
    return flux;
}

TEST(SpectralFluxAnalyzer, FluxSumsTheRisesOfAll1024Bins) {
    SpectralFluxAnalyzer analyzer;
    std::vector<float> a(1024, 1.0f), b(1024, 1.0f);
    b[0] = 3.0f;    // +2
    b[1023] = 1.5f; // +0.5, the last bin counts
    b[500] = 0.0f;  // a fall counts for nothing
    analyzer.analyzeSpectrum(a, 0.0f);
    EXPECT_FLOAT_EQ(analyzer.curInfo.spectralFlux, 1024.0f) << "from the zero spectrum";
    analyzer.analyzeSpectrum(b, 0.1f);
    EXPECT_FLOAT_EQ(analyzer.curInfo.spectralFlux, 2.5f);
    EXPECT_FLOAT_EQ(analyzer.curInfo.time, 0.1f);

    // A shorter spectrum replaces only its own bins.
    const std::vector<float> shortOne{7.0f};
    analyzer.analyzeSpectrum(shortOne, 0.2f);
    EXPECT_FLOAT_EQ(analyzer.curInfo.spectralFlux, 4.0f);
    EXPECT_FLOAT_EQ(analyzer.curSpectrum[1023], 1.5f);
    EXPECT_FLOAT_EQ(analyzer.prevSpectrum[0], 3.0f);
}

TEST(SpectralFluxAnalyzer, NotReadyForFortyNineSamplesThenThresholdsHalfAWindowBack) {
    engine::ScopedLogCapture log;
    SpectralFluxAnalyzer analyzer;
    const std::vector<float> flux = Ramp(60);
    FeedFlux(analyzer, std::vector<float>(flux.begin(), flux.begin() + 49));
    EXPECT_EQ(log.Count("Not ready yet.  At spectral flux sample size of"), 49);
    EXPECT_TRUE(log.Contains("Not ready yet.  At spectral flux sample size of 49 growing to 50"));
    EXPECT_EQ(analyzer.curInfo.threshold, 0.0f);
    EXPECT_EQ(analyzer.indexToProcess, 25);

    for (int n = 50; n <= 60; ++n) {
        SCOPED_TRACE(n);
        FeedFlux(analyzer, {flux[static_cast<std::size_t>(n - 1)]});
        const int k = n - 25; // the sample whose threshold this one completes
        float sum = 0.0f;
        for (int i = std::max(0, k - 25); i < std::min(n - 1, k + 25); ++i)
            sum += flux[static_cast<std::size_t>(i)];
        const float expected = sum / 49.0f * 1.5f;
        EXPECT_NEAR(analyzer.spectralFluxSamples[static_cast<std::size_t>(k)].threshold, expected, 1e-4f);
        EXPECT_NEAR(analyzer.curInfo.threshold, expected, 1e-4f) << "copied into the newest record";
        EXPECT_NEAR(analyzer.curInfo.prunedSpectralFlux,
                    std::max(0.0f, flux[static_cast<std::size_t>(k)] - expected), 1e-4f);
        EXPECT_EQ(analyzer.spectralFluxSamples.back().threshold, 0.0f) << "the newest keeps its own";
    }
    EXPECT_EQ(log.Count("Not ready yet."), 49);
}

TEST(SpectralFluxAnalyzer, ASpikeIsReportedAsAPeakTwentySixSamplesLater) {
    SpectralFluxAnalyzer analyzer;
    std::vector<float> flux(120, 1.0f);
    flux[70] = 40.0f;
    flux[71] = 20.0f; // a strong neighbour is not a peak itself
    for (int i = 0; i < 120; ++i) {
        FeedFlux(analyzer, {flux[static_cast<std::size_t>(i)]});
        EXPECT_EQ(analyzer.curInfo.isPeak, i == 70 + 25) << "at spectrum " << i;
    }
    EXPECT_EQ(analyzer.PeakIndices(), std::vector<std::size_t>{70});
    EXPECT_GT(analyzer.spectralFluxSamples[70].prunedSpectralFlux, 0.0f);
}

TEST(SpectralFluxAnalyzer, ASmallerWindowIsReadyAndThresholdsSooner) {
    SpectralFluxAnalyzer tuned;
    tuned.thresholdWindowSize = 10;
    tuned.thresholdMultiplier = 2.0f;
    FeedFlux(tuned, Ramp(30));
    SpectralFluxAnalyzer analyzer = tuned.Fresh();
    EXPECT_TRUE(analyzer.spectralFluxSamples.empty());
    EXPECT_EQ(analyzer.indexToProcess, 5);
    EXPECT_EQ(analyzer.thresholdMultiplier, 2.0f);
    FeedFlux(analyzer, std::vector<float>(10, 2.0f));
    EXPECT_FLOAT_EQ(analyzer.spectralFluxSamples[5].threshold, 4.0f) << "mean of samples 0..8 times 2";
    EXPECT_EQ(analyzer.indexToProcess, 6);
}

TEST(SpectralFluxAnalyzer, FlatFluxAndSilenceGiveNoPeaks) {
    for (float level : {0.0f, 3.0f}) {
        SCOPED_TRACE(level);
        SpectralFluxAnalyzer analyzer;
        FeedFlux(analyzer, std::vector<float>(200, level));
        EXPECT_TRUE(analyzer.PeakIndices().empty());
        EXPECT_FLOAT_EQ(analyzer.curInfo.threshold, level * 1.5f);
        EXPECT_EQ(analyzer.curInfo.prunedSpectralFlux, 0.0f);
    }
}

SpectralFluxAnalyzer AnalyzeSynchronously(const engine::synth::PcmBuffer& pcm,
                                          std::vector<std::string>* lines = nullptr) {
    SpectralFluxAnalyzer analyzer;
    std::vector<std::string> sink;
    auto log = [&](const std::string& line) { sink.push_back(line); };
    analyzer.log = log;
    auto fft = engine::SpectrumAnalyzer::Create(512);
    EXPECT_TRUE(AnalyzeWholeClip(pcm.samples, pcm.channels, pcm.sampleRate, *fft, analyzer, {}, log));
    analyzer.log = nullptr;
    if (lines) *lines = sink;
    return analyzer;
}

TEST(SpectralFluxWholeClip, FindsTheHitsOfDrumLoopsAtEveryTempoAndLayout) {
    struct Case {
        float bpm;
        int rate, channels;
        float recall; // hits 0.2 s apart at 22 kHz are under five windows apart: some merge
    };
    for (const Case c : {Case{90, 44100, 1, 0.9f}, Case{120, 48000, 2, 0.9f}, Case{150, 22050, 6, 0.7f}}) {
        SCOPED_TRACE(testing::Message()
                     << c.bpm << " BPM, " << c.rate << " Hz, " << c.channels << " channels");
        const auto pcm = engine::synth::DrumLoop(12.0f, c.bpm, {c.rate, c.channels});
        std::vector<std::string> lines;
        const SpectralFluxAnalyzer analyzer = AnalyzeSynchronously(pcm, &lines);
        const std::size_t frames = pcm.samples.size() / c.channels;
        EXPECT_EQ(analyzer.spectralFluxSamples.size(), frames / 1024);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Combine Channels done");
        EXPECT_EQ(lines[1], std::to_string(frames));
        EXPECT_EQ(lines[2], "Processing " + std::to_string(frames / 1024) + " time domain samples for FFT");
        EXPECT_EQ(lines.back(), "Spectrum Analysis done");
        // Times are the clip's own seconds, whatever its rate; a window's start lies up to one
        // window (46 ms at 22 kHz) before the hit that lifts it.
        const float window = 1024.0f / c.rate;
        const Match m = MatchPeaks(DrumOnsets(12.0f, c.bpm), PeakTimes(analyzer), 1.0f, window + 0.01f);
        EXPECT_GE(m.recall, c.recall);
        EXPECT_GE(m.precision, 0.9f);
    }
}

TEST(SpectralFluxWholeClip, SixChannelsAnalyseAsTheirAverage) {
    auto mono = engine::synth::DrumLoop(4.0f, 120.0f, {44100, 1});
    engine::synth::PcmBuffer six = mono;
    six.channels = 6;
    six.samples.clear();
    for (float v : mono.samples)
        for (int c = 0; c < 6; ++c)
            six.samples.push_back(c < 3 ? v : 0.0f); // three silent channels halve it
    const SpectralFluxAnalyzer a = AnalyzeSynchronously(mono), b = AnalyzeSynchronously(six);
    ASSERT_EQ(a.spectralFluxSamples.size(), b.spectralFluxSamples.size());
    for (std::size_t i = 0; i < a.spectralFluxSamples.size(); ++i)
        EXPECT_NEAR(b.spectralFluxSamples[i].spectralFlux, 0.5f * a.spectralFluxSamples[i].spectralFlux,
                    1e-3f * (1.0f + a.spectralFluxSamples[i].spectralFlux));
    EXPECT_EQ(a.PeakIndices(), b.PeakIndices());
}

TEST(SpectralFluxWholeClip, SilenceAndClipsShorterThanAWindow) {
    const SpectralFluxAnalyzer silent =
        AnalyzeSynchronously(engine::synth::PcmBuffer{44100, 2, std::vector<float>(2 * 44100 * 3, 0.0f)});
    EXPECT_EQ(silent.spectralFluxSamples.size(), 3u * 44100 / 1024);
    EXPECT_TRUE(silent.PeakIndices().empty());
    for (const SpectralFluxInfo& s : silent.spectralFluxSamples)
        EXPECT_EQ(s.spectralFlux + s.threshold, 0.0f);

    const SpectralFluxAnalyzer tiny =
        AnalyzeSynchronously(engine::synth::PcmBuffer{44100, 1, std::vector<float>(1000, 0.5f)});
    EXPECT_TRUE(tiny.spectralFluxSamples.empty());
}

TEST(SpectralFluxWholeClip, AStopRequestEndsItBeforeTheFirstWindow) {
    const auto pcm = engine::synth::DrumLoop(4.0f);
    std::stop_source stop;
    stop.request_stop();
    SpectralFluxAnalyzer analyzer;
    auto fft = engine::SpectrumAnalyzer::Create(512);
    EXPECT_FALSE(AnalyzeWholeClip(pcm.samples, pcm.channels, pcm.sampleRate, *fft, analyzer, stop.get_token(),
                                  [](const std::string&) {}));
    EXPECT_TRUE(analyzer.spectralFluxSamples.empty());
}

} // namespace
