#pragma once
// On the DJ battle's music player: analyses what the player plays, every frame, for the light
// chase and the dance levels (the live analysis), and on request each song that starts, whole, on
// a worker thread (the whole-clip analysis, which nothing in the scene reads).
//
// The worker owns everything it touches: the clip's samples are moved into its job before it
// starts and come back with its results. The main thread takes the results (and the log lines the
// worker gathered) at a fixed point of the session's time, kWholeClipHandOverSeconds of unscaled
// time after each start, waiting for the worker there if it is not done yet: so the lines and the
// state land in the same frame on every run and every machine. A scene that ends first stops the
// worker, waits only for its current 1024-sample step, and drops its results and lines.

#include "engine/audio/AudioClip.h"
#include "engine/audio/FluxAnalyzer.h"

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class AudioSource;
class SpectrumAnalyzer;
} // namespace engine

enum class WholeClipState { Idle, Running, Done, Stopped };

// When the whole-clip results are taken, in unscaled seconds after the analysis started: about what
// a phone-class core takes for a three-minute song (a desktop core takes some 70 ms).
inline constexpr float kWholeClipHandOverSeconds = 0.5f;

class SongController : public engine::Behaviour {
public:
    std::vector<float> realTimeSpectrum;
    engine::SpectralFluxAnalyzer realTimeSpectralFluxAnalyzer;
    int numChannels = 0;
    int numTotalSamples = 0;
    int sampleRate = 0;
    float clipLength = 0.0f;
    std::vector<float> multiChannelSamples; // with the worker while it runs
    engine::SpectralFluxAnalyzer preProcessedSpectralFluxAnalyzer;
    engine::Ref<engine::AudioSource> audioSource;
    bool realTimeSamples = true;
    bool preProcessSamples = false;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    ~SongController() override;

    WholeClipState wholeClipState() const { return state_; }
    bool wholeClipRunning() const { return state_ == WholeClipState::Running; }
    bool wholeClipDone() const { return state_ == WholeClipState::Done; }
    // Asks a running worker to stop and waits for it (it stops within one spectrum step).
    void StopWholeClipAnalysis();

private:
    struct Job {
        std::vector<float> samples;
        int channels = 0;
        int sampleRate = 0;
        std::unique_ptr<engine::SpectrumAnalyzer> fft;
        engine::SpectralFluxAnalyzer analyzer;
        // Written by the worker only; read by the main thread once it has joined the worker.
        std::vector<std::string> logLines;
        bool completed = false;
    };

    // Starts the whole-clip analysis when the source plays another clip than the one analysed.
    void AnalyseANewSong();
    void StartWholeClipAnalysis(const engine::AudioClipRef& clip);
    void CollectWholeClipAnalysis();

    engine::AudioClipRef analysedClip_; // the song of the latest whole-clip analysis
    std::shared_ptr<Job> job_;
    std::jthread worker_;
    WholeClipState state_ = WholeClipState::Idle;
    float sinceStart_ = 0.0f; // unscaled seconds since the worker started, counted by Update
    std::uint64_t startFrame_ = 0;
};
