#include "app/activities/dj/SongController.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"

#include <algorithm>

namespace {

constexpr int kSpectrumBins = 1024;
// Time sums of single-precision frame times meet a mark up to this early, as timed waits do.
constexpr float kTimeSlack = 1e-5f;

} // namespace

SongController::~SongController() {
    StopWholeClipAnalysis();
}

void SongController::Start() {
    audioSource = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
    if (!audioSource)
        engine::Log::Warning("SongController on " + sceneObject().path() +
                             ": no audio source on its object; the music is not analysed");

    if (realTimeSamples) {
        realTimeSpectrum.assign(kSpectrumBins, 0.0f);
        // A new analyser, keeping what the scene tuned.
        realTimeSpectralFluxAnalyzer = realTimeSpectralFluxAnalyzer.Fresh();
        if (auto* audio = engine::World::Current().FindSystem<engine::AudioSystem>())
            sampleRate = audio->outputSampleRate();
        else
            sampleRate = engine::kDefaultOutputSampleRate;
    }
    // The scene's music controller puts its first song on after this start: the whole-clip
    // analysis follows the song that plays from the first frame on (Update).
    if (preProcessSamples) AnalyseANewSong();
    if (preProcessSamples && !analysedClip_)
        engine::Log::Info("SongController on " + sceneObject().path() +
                          ": no song yet; the whole-clip analysis waits for one");
}

void SongController::Update() {
    if (preProcessSamples) AnalyseANewSong();
    if (job_) {
        // Counted as a timed wait counts: the frames after the start's.
        if (engine::Time::frameCount() != startFrame_) sinceStart_ += engine::Time::unscaledDeltaTime();
        if (sinceStart_ + kTimeSlack >= kWholeClipHandOverSeconds) CollectWholeClipAnalysis();
    }
    if (!realTimeSamples) return;
    if (realTimeSpectrum.size() != kSpectrumBins) realTimeSpectrum.assign(kSpectrumBins, 0.0f);
    float time = 0.0f;
    if (engine::AudioSource* source = audioSource.get()) {
        source->GetSpectrumData(realTimeSpectrum, 0, engine::FftWindow::BlackmanHarris);
        time = source->time();
    } else {
        std::fill(realTimeSpectrum.begin(), realTimeSpectrum.end(), 0.0f);
    }
    realTimeSpectralFluxAnalyzer.analyzeSpectrum(realTimeSpectrum, time);
}

void SongController::OnDestroy() {
    StopWholeClipAnalysis();
}

void SongController::AnalyseANewSong() {
    engine::AudioSource* source = audioSource.get();
    const engine::AudioClipRef clip = source ? source->clip : nullptr;
    if (!clip || clip == analysedClip_) return;
    // The previous song's analysis, if still running, is of a song no longer heard.
    StopWholeClipAnalysis();
    StartWholeClipAnalysis(clip);
}

void SongController::StartWholeClipAnalysis(const engine::AudioClipRef& clip) {
    analysedClip_ = clip;
    preProcessedSpectralFluxAnalyzer = preProcessedSpectralFluxAnalyzer.Fresh();
    auto fft = engine::SpectrumAnalyzer::Create(engine::kSpectralFluxWindow / 2);
    if (!fft) {
        engine::Log::Error(
            "SongController: no spectrum transform in this build; the whole-clip analysis is skipped");
        return;
    }

    const auto data = clip->data();
    multiChannelSamples.assign(data.begin(), data.end());
    numChannels = clip->channels();
    numTotalSamples = clip->samples();
    clipLength = clip->length();
    sampleRate = clip->frequency();
    engine::Log::Info("GetData done");

    auto job = std::make_shared<Job>();
    job->samples = std::move(multiChannelSamples);
    multiChannelSamples.clear();
    job->channels = numChannels;
    job->sampleRate = sampleRate;
    job->fft = std::move(fft);
    job->analyzer = preProcessedSpectralFluxAnalyzer.Fresh();
    job_ = job;
    state_ = WholeClipState::Running;
    sinceStart_ = 0.0f;
    startFrame_ = engine::Time::frameCount();

    engine::Log::Info("Starting Background Thread");
    worker_ = std::jthread([job](std::stop_token stop) {
        auto log = [&job](const std::string& line) { job->logLines.push_back(line); };
        job->analyzer.log = log;
        const bool completed = engine::AnalyzeWholeClip(job->samples, job->channels, job->sampleRate,
                                                        *job->fft, job->analyzer, stop, log);
        if (completed) log("Background Thread Completed");
        job->analyzer.log = nullptr;
        job->completed = completed;
    });
}

void SongController::CollectWholeClipAnalysis() {
    // Waits here when the worker is slower than the hand-over time; the join orders everything it
    // wrote before what follows.
    if (worker_.joinable()) worker_.join();
    for (const std::string& line : job_->logLines)
        engine::Log::Info(line);
    preProcessedSpectralFluxAnalyzer = std::move(job_->analyzer);
    multiChannelSamples = std::move(job_->samples);
    state_ = job_->completed ? WholeClipState::Done : WholeClipState::Stopped;
    // Done last: it releases the job and keeps Update from collecting twice.
    job_.reset();
}

// Does nothing if no job is outstanding, so OnDestroy and the destructor can both call it.
void SongController::StopWholeClipAnalysis() {
    if (!job_) return;
    // Must come before the join, which would otherwise wait for the whole clip to be analysed.
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
    if (state_ == WholeClipState::Running) state_ = WholeClipState::Stopped;
    // Said whether or not the worker had got to the end: that depends on the machine's speed.
    if (engine::World::HasCurrent())
        engine::Log::Info(
            "SongController: the whole-clip analysis was stopped before its results were taken");
    job_.reset();
}

// The worker, its job and the state stay unregistered; only two read-only properties show how far
// the whole-clip analysis has got.
REGISTER_TYPE(SongController) {
    using S = SongController;
    type.Field("realTimeSpectrum", &S::realTimeSpectrum);
    type.Field("realTimeSpectralFluxAnalyzer", &S::realTimeSpectralFluxAnalyzer);
    type.Field("numChannels", &S::numChannels);
    type.Field("numTotalSamples", &S::numTotalSamples);
    type.Field("sampleRate", &S::sampleRate);
    type.Field("clipLength", &S::clipLength);
    type.Field("multiChannelSamples", &S::multiChannelSamples);
    type.Field("preProcessedSpectralFluxAnalyzer", &S::preProcessedSpectralFluxAnalyzer);
    type.Field("audioSource", &S::audioSource);
    type.Field("realTimeSamples", &S::realTimeSamples);
    type.Field("preProcessSamples", &S::preProcessSamples);
    type.Property("wholeClipRunning", [](const S& s) { return s.wholeClipRunning(); });
    type.Property("wholeClipDone", [](const S& s) { return s.wholeClipDone(); });
}
