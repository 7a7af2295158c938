// The music player's whole-clip and live analyses on generated drum loops, with the worker thread
// stopped early and the odd clips a song list may hold.

#include "app/activities/dj/SongController.h"
#include "tests/TestFrame.h"
#include "tests/engine/audio/DrumOnsetMatch.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::SpectralFluxAnalyzer;
using namespace drumtest;

// A player object with a clip, the controller on it.
SongController* MakePlayer(engine::AudioClipRef clip, bool live, bool whole) {
    auto* object = engine::SceneObject::Create("MusicPlayer");
    auto* source = object->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->clip = std::move(clip);
    auto* controller = object->AddComponent<SongController>();
    controller->realTimeSamples = live;
    controller->preProcessSamples = whole;
    return controller;
}

// Frames from the start's to the hand-over's.
const int kHandOverFrames = static_cast<int>(std::lround(kWholeClipHandOverSeconds / kFrame));

TEST(SongController, WholeClipResultsReachTheMainThreadWithTheWorkersLog) {
    engine::World world;
    engine::ScopedLogCapture log;
    auto pcm = engine::synth::DrumLoop(10.0f, 120.0f, {44100, 2});
    const std::size_t values = pcm.samples.size();
    SongController* controller =
        MakePlayer(engine::AudioClip::FromPcm("drums", 2, 44100, std::move(pcm.samples)), false, true);
    world.Step(kFrame);
    EXPECT_TRUE(log.Contains("GetData done"));
    EXPECT_TRUE(log.Contains("Starting Background Thread"));
    EXPECT_EQ(controller->numChannels, 2);
    EXPECT_EQ(controller->sampleRate, 44100);
    EXPECT_EQ(controller->numTotalSamples, 441000);
    EXPECT_FLOAT_EQ(controller->clipLength, 10.0f);

    // Nothing of the worker's shows before the hand-over frame, even when it is done long before.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 1; i < kHandOverFrames; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipRunning());
    EXPECT_FALSE(log.Contains("Combine Channels done"));
    world.Step(kFrame);
    ASSERT_TRUE(controller->wholeClipDone());
    EXPECT_FALSE(controller->wholeClipRunning());
    EXPECT_EQ(controller->multiChannelSamples.size(), values) << "the samples come back with the results";
    const SpectralFluxAnalyzer& result = controller->preProcessedSpectralFluxAnalyzer;
    EXPECT_EQ(result.spectralFluxSamples.size(), 441000u / 1024);
    EXPECT_FALSE(result.log) << "the result logs on the main thread again";
    const Match m = MatchPeaks(DrumOnsets(10.0f, 120.0f), PeakTimes(result), 1.0f, 1024.0f / 44100 + 0.01f);
    EXPECT_GE(m.recall, 0.9f);
    // The worker's lines, in their order, after the main thread's.
    const char* order[] = {"GetData done",           "Starting Background Thread",
                           "Combine Channels done",  "Processing 430 time domain samples for FFT",
                           "Spectrum Analysis done", "Background Thread Completed"};
    std::size_t at = 0;
    for (const engine::LogLine& line : log.sink().lines())
        if (at < std::size(order) && line.text == order[at]) ++at;
    EXPECT_EQ(at, std::size(order));
    EXPECT_EQ(log.Count("Not ready yet."), 49);
}

// A worker slower than the hand-over time (a four-minute song, frames stepped at once) is waited
// for at the hand-over frame, whose results are then the whole clip's.
TEST(SongController, TheHandOverFrameWaitsForASlowWorker) {
    engine::World world;
    engine::ScopedLogCapture log;
    auto pcm = engine::synth::Tone(440.0f, 240.0f, 0.5f, {48000, 2});
    SongController* controller =
        MakePlayer(engine::AudioClip::FromPcm("long", 2, 48000, std::move(pcm.samples)), false, true);
    for (int i = 0; i < kHandOverFrames; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipRunning());
    world.Step(kFrame);
    ASSERT_TRUE(controller->wholeClipDone());
    EXPECT_EQ(controller->preProcessedSpectralFluxAnalyzer.spectralFluxSamples.size(), 240u * 48000 / 1024);
    EXPECT_EQ(log.Count("Background Thread Completed"), 1);
}

// Time scale does not move the hand-over: it counts unscaled time.
TEST(SongController, TheHandOverCountsUnscaledTime) {
    engine::World world;
    auto pcm = engine::synth::Tone(440.0f, 1.0f, 0.5f, {48000, 1});
    SongController* controller =
        MakePlayer(engine::AudioClip::FromPcm("short", 1, 48000, std::move(pcm.samples)), false, true);
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < kHandOverFrames; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipRunning());
    world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipDone());
}

TEST(SongController, DestroyingThePlayerStopsARunningWorker) {
    engine::World world;
    engine::ScopedLogCapture log;
    // Long enough that the worker is still at it a frame after it started.
    auto pcm = engine::synth::Tone(440.0f, 240.0f, 0.5f, {48000, 2});
    SongController* controller =
        MakePlayer(engine::AudioClip::FromPcm("long", 2, 48000, std::move(pcm.samples)), false, true);
    world.Step(kFrame);
    ASSERT_TRUE(controller->wholeClipRunning());
    engine::SceneObject::Destroy(&controller->sceneObject());
    world.Step(kFrame);
    EXPECT_TRUE(
        log.Contains("SongController: the whole-clip analysis was stopped before its results were taken"));
    EXPECT_FALSE(log.Contains("Background Thread Completed")) << "a stopped worker's lines are dropped";
    EXPECT_FALSE(log.Contains("Combine Channels done"));
}

TEST(SongController, AWorldTornDownMidAnalysisJoinsItsWorker) {
    auto pcm = engine::synth::Tone(440.0f, 240.0f, 0.5f, {48000, 2});
    auto clip = engine::AudioClip::FromPcm("long", 2, 48000, std::move(pcm.samples));
    {
        engine::World world;
        SongController* controller = MakePlayer(clip, true, true);
        world.Step(kFrame);
        EXPECT_TRUE(controller->wholeClipRunning());
    } // the sanitizers report a thread or a job left behind
    SUCCEED();
}

TEST(SongController, LiveAnalysisFollowsThePlayingChannel) {
    engine::World world;
    auto pcm = engine::synth::DrumLoop(8.0f, 120.0f, {44100, 1});
    SongController* controller =
        MakePlayer(engine::AudioClip::FromPcm("drums", 1, 44100, std::move(pcm.samples)), true, false);
    world.Step(kFrame);
    EXPECT_EQ(controller->sampleRate, engine::kDefaultOutputSampleRate) << "the output's rate in live mode";
    controller->audioSource->Play();
    std::vector<float> peaks;
    for (int i = 0; i < 8 * 60; ++i) {
        world.Step(kFrame);
        if (controller->realTimeSpectralFluxAnalyzer.curInfo.isPeak)
            peaks.push_back(controller->realTimeSpectralFluxAnalyzer.curInfo.time);
    }
    const SpectralFluxAnalyzer& live = controller->realTimeSpectralFluxAnalyzer;
    EXPECT_EQ(controller->realTimeSpectrum.size(), 1024u);
    EXPECT_EQ(live.spectralFluxSamples.size(), 8u * 60 + 1);
    // Each peak is announced 25 frames after the spectrum that made it.
    std::vector<float> peakSampleTimes = PeakTimes(live);
    ASSERT_EQ(peaks.size(), peakSampleTimes.size());
    for (std::size_t i = 0; i < peaks.size(); ++i)
        EXPECT_NEAR(peaks[i] - peakSampleTimes[i], 25 * kFrame, 2 * kFrame);
    // A hit peaks once the window's middle holds it: a frame or two late, inside the usual
    // 50 ms of onset matching.
    const Match m = MatchPeaks(DrumOnsets(8.0f, 120.0f), peakSampleTimes, 1.0f, 0.05f);
    EXPECT_GE(m.recall, 0.9f);
    EXPECT_GE(m.precision, 0.9f);
}

// The DJ scene's music controller puts its first song on after the player's start, and every
// gaze at a record changes the song: each song that starts is analysed whole.
TEST(SongController, EachSongThatStartsIsAnalysedWhole) {
    engine::World world;
    engine::ScopedLogCapture log;
    SongController* controller = MakePlayer(nullptr, false, true);
    engine::AudioSource* source = controller->sceneObject().GetComponent<engine::AudioSource>();
    world.Step(kFrame);
    EXPECT_EQ(controller->wholeClipState(), WholeClipState::Idle);

    auto first = engine::synth::DrumLoop(4.0f, 120.0f, {44100, 1});
    source->clip = engine::AudioClip::FromPcm("first", 1, 44100, std::move(first.samples));
    world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipRunning()) << "the first song, put on after the start";
    for (int i = 0; i < kHandOverFrames; ++i)
        world.Step(kFrame);
    ASSERT_TRUE(controller->wholeClipDone());
    EXPECT_EQ(controller->preProcessedSpectralFluxAnalyzer.spectralFluxSamples.size(), 4u * 44100 / 1024);

    // Another song: analysed afresh, its own length.
    auto second = engine::synth::DrumLoop(6.0f, 90.0f, {48000, 2});
    source->clip = engine::AudioClip::FromPcm("second", 2, 48000, std::move(second.samples));
    world.Step(kFrame);
    EXPECT_TRUE(controller->wholeClipRunning());
    EXPECT_EQ(controller->numChannels, 2);
    // A third before the second's results are taken: the second's analysis is dropped.
    auto third = engine::synth::DrumLoop(3.0f, 140.0f, {44100, 1});
    source->clip = engine::AudioClip::FromPcm("third", 1, 44100, std::move(third.samples));
    world.Step(kFrame);
    EXPECT_EQ(log.Count("the whole-clip analysis was stopped before its results were taken"), 1);
    for (int i = 0; i < kHandOverFrames; ++i)
        world.Step(kFrame);
    ASSERT_TRUE(controller->wholeClipDone());
    EXPECT_EQ(controller->preProcessedSpectralFluxAnalyzer.spectralFluxSamples.size(), 3u * 44100 / 1024);
    EXPECT_EQ(log.Count("GetData done"), 3);
    EXPECT_EQ(log.Count("Background Thread Completed"), 2) << "the first and the third";

    // The same song going on playing is not analysed again.
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    EXPECT_EQ(log.Count("GetData done"), 3);
}

TEST(SongController, BadInputGetsOneLineAndNoAnalysis) {
    engine::World world;
    engine::ScopedLogCapture log;
    SongController* noClip = MakePlayer(nullptr, true, true);
    auto* bare = engine::SceneObject::Create("Bare")->AddComponent<SongController>();
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    EXPECT_EQ(log.Count("no song yet; the whole-clip analysis waits for one"), 1);
    EXPECT_EQ(log.Count("no audio source on its object"), 1);
    EXPECT_FALSE(noClip->wholeClipRunning());
    // Both still analyse silence live.
    for (SongController* c : {noClip, bare}) {
        EXPECT_EQ(c->realTimeSpectralFluxAnalyzer.spectralFluxSamples.size(), 60u);
        EXPECT_TRUE(c->realTimeSpectralFluxAnalyzer.PeakIndices().empty());
        EXPECT_EQ(c->realTimeSpectralFluxAnalyzer.curInfo.threshold, 0.0f);
    }
}

} // namespace
