// Runs the benchmarks, then prints each subject's per-item time over its baseline's, both taken
// from this same run.

#include "BenchSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct RatioGoal {
    const char* label;
    const char* subject;
    const char* baseline;
    double goal;
};

constexpr RatioGoal kRatios[] = {
    {"sequences/bare-coroutine", "Sequences/Scheduler/perBehaviour:100", "Sequences/BareCoroutine", 2.0},
    {"sequences-thousand/bare-coroutine", "Sequences/Scheduler/few", "Sequences/BareCoroutine/few", 2.0},
    {"sequences-one-per-behaviour/bare-coroutine", "Sequences/Scheduler/perBehaviour:1",
     "Sequences/BareCoroutine", 2.0},
    {"update-dispatch/virtual-loop", "Update/WorldStep", "Update/VirtualLoop", 1.5},
    {"update-dispatch-in-cache/virtual-loop", "Update/WorldStep/inCache:500",
     "Update/VirtualLoop/inCache:500", 0.0},
    {"spectrum-fftw/fftw-raw", "Spectrum/Engine/FFTW", "Spectrum/FftwRaw", 1.5},
    {"spectrum-kissfft/fftw-raw", "Spectrum/Engine/KissFFT", "Spectrum/FftwRaw", 0.0},
    {"tweens/bare-loop", "Tweens/Step", "Tweens/BareTransformLoop", 0.0},
    {"animators-full/bare", "Anim/Animators/full", "Anim/Animators/bare", 0.0},
    {"physics/raw-bullet", "Physics/FixedStep/bodies:100", "Physics/RawBullet/bodies:100", 0.0},
    {"render-png/paint", "Render/UiFrameToPng", "Render/UiFrame", 0.0},
    // The PNG encoder: each library's time over ours on the same frame (sizes are on the console).
    {"png-ui-libdeflate1/ours", "Png/Libdeflate1/ui", "Png/Ours/ui", 0.0},
    {"png-ar-libdeflate1/ours", "Png/Libdeflate1/ar", "Png/Ours/ar", 0.0},
    {"png-vr-libdeflate1/ours", "Png/Libdeflate1/vr", "Png/Ours/vr", 0.0},
    {"png-ui-libdeflate6/ours", "Png/Libdeflate6/ui", "Png/Ours/ui", 0.0},
    {"png-ar-libdeflate6/ours", "Png/Libdeflate6/ar", "Png/Ours/ar", 0.0},
    {"png-vr-libdeflate6/ours", "Png/Libdeflate6/vr", "Png/Ours/vr", 0.0},
    {"png-ui-libspng-up/ours", "Png/LibspngUp/ui", "Png/Ours/ui", 0.0},
    {"png-ar-libspng-up/ours", "Png/LibspngUp/ar", "Png/Ours/ar", 0.0},
    {"png-vr-libspng-up/ours", "Png/LibspngUp/vr", "Png/Ours/vr", 0.0},
    // DJ battle
    {"dj-live-analysis/spectrum", "DJ/LiveAnalysis", "DJ/SpectrumOnly", 1.2},
    {"dj-whole-clip-3min/aubio", "DJ/WholeClip/3min", "DJ/AubioOnset/3min", 1.0},
    // Sound out: the mix over a bare add of the same samples.
    {"mix-32-voices/bare-sum", "Mix/Mixer/voices:32", "Mix/BareSum/voices:32", 0.0},
    // The image tracker over the image library's plain per-frame ORB detect-and-match.
    {"track-follow/orb-detect-match", "Tracking/Follow", "Tracking/OrbDetectMatch", 0.0},
    {"track-follow-and-look/orb-detect-match", "Tracking/FollowAndLook", "Tracking/OrbDetectMatch", 0.0},
    {"track-cold-search/orb-detect-match", "Tracking/ColdSearch", "Tracking/OrbDetectMatch", 0.0},
};

// A subject's per-item time as a share of a fixed budget: a whole frame of a scene against the
// 11.1 ms a 90 Hz display gives it.
struct BudgetGoal {
    const char* label;
    const char* subject;
    double budget; // seconds
    double goalPercent;
    const char* beside = nullptr; // a counter of the subject's in milliseconds, printed beside it
};

constexpr double k90HzFrame = 1.0 / 90.0;

constexpr BudgetGoal kBudgets[] = {
    {"ar-frame-volleyball/90hz-frame", "ARBook/Frame/Volleyball", k90HzFrame, 1.0},
    {"ar-frame-dj-dance/90hz-frame", "ARBook/Frame/DJDance", k90HzFrame, 1.0},
    // With a camera: its picture uploaded, the frame without the tracker's time (tracking_ms
    // beside it, its own goals are the tracker's rows).
    {"ar-frame-volleyball-camera-without-tracking/90hz-frame", "ARBook/Frame/VolleyballCamera", k90HzFrame,
     1.0, "tracking_ms"},
    {"vr-frame-menu-scene-select/90hz-frame", "VR/Frame/MenuSceneSelect", k90HzFrame, 1.0},
    {"vr-frame-volleyball-flight/90hz-frame", "VR/Frame/VolleyballInFlight", k90HzFrame, 1.0},
    {"vr-frame-surfing-wave-up/90hz-frame", "VR/Frame/SurfingWaveUp", k90HzFrame, 1.0},
    {"vr-frame-fireworks-both-sides/90hz-frame", "VR/Frame/FireworksBothSides", k90HzFrame, 1.0},
    // DJ battle
    {"dj-frame-mid-song/90hz-frame", "DJBook/Frame/MidSong", k90HzFrame, 1.0},
    // Whole stereo frames on the software rasteriser (wall time): within the frame.
    {"ar-whole-frame-volleyball-stereo/90hz-frame", "ARBook/WholeFrame/VolleyballStereo", k90HzFrame, 100.0},
    {"vr-whole-frame-fireworks/90hz-frame", "VR/WholeFrame/Fireworks", k90HzFrame, 100.0},
    {"vr-whole-frame-surfing/90hz-frame", "VR/WholeFrame/Surfing", k90HzFrame, 100.0},
    {"vr-whole-frame-deck/90hz-frame", "VR/WholeFrame/Deck", k90HzFrame, 100.0},
    {"vr-whole-frame-djbook/90hz-frame", "VR/WholeFrame/DJBook", k90HzFrame, 100.0},
    {"vr-whole-frame-fetch/90hz-frame", "VR/WholeFrame/Fetch", k90HzFrame, 100.0},
    {"vr-whole-frame-volleyball/90hz-frame", "VR/WholeFrame/Volleyball", k90HzFrame, 100.0},
    // The image tracker on a 640×480 frame: following a found page, a cold search of 14 pages.
    {"track-follow/3ms", "Tracking/Follow", 0.003, 100.0},
    {"track-cold-search/15ms", "Tracking/ColdSearch", 0.015, 100.0},
    // Sound out: a frame's mix, clocks and listener included.
    {"mix-8-voices/90hz-frame", "Mix/Frame/voices:8", k90HzFrame, 1.0},
    {"mix-32-voices/90hz-frame", "Mix/Frame/voices:32", k90HzFrame, 1.0},
};

// Subjects whose item is a simulated second of a session, shown as simulated seconds per second.
struct SpeedRow {
    const char* label;
    const char* subject;
};

constexpr SpeedRow kSpeeds[] = {
    {"demo-session", "Session/Demo"},
    {"journey-session", "Session/Journey"},
};

// Passes everything on to the console and keeps the per-item times: the median when the run
// has repetitions, else the mean of the runs.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            auto counter = run.counters.find(bench::kPerItemCounter);
            if (counter == run.counters.end()) continue;
            Sample& sample = samples_[Key(run)];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                sample.median = counter->second.value;
                for (const auto& [name, value] : run.counters)
                    sample.counterMedians[name] = value.value;
            } else {
                sample.sum += counter->second.value;
                sample.count += 1;
                for (const auto& [name, value] : run.counters)
                    sample.counterSums[name] += value.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\n");
        for (const RatioGoal& r : kRatios) {
            double subject = PerItem(r.subject), baseline = PerItem(r.baseline);
            if (subject <= 0.0 || baseline <= 0.0) continue; // filtered out or failed
            double ratio = subject / baseline;
            if (r.goal <= 0.0) { // reported, no goal
                std::printf("ratio %s: %.2f  (%.2f ns / %.2f ns per item)\n", r.label, ratio, subject * 1e9,
                            baseline * 1e9);
                continue;
            }
            std::printf("ratio %s: %.2f  (%.2f ns / %.2f ns per item; goal <= %.1f: %s)\n", r.label, ratio,
                        subject * 1e9, baseline * 1e9, r.goal, ratio <= r.goal ? "met" : "MISSED");
        }
        for (const BudgetGoal& b : kBudgets) {
            double subject = PerItem(b.subject);
            if (subject <= 0.0) continue;
            double percent = 100.0 * subject / b.budget;
            char beside[64] = "";
            if (b.beside)
                std::snprintf(beside, sizeof beside, "; %s %.2f", b.beside, Counter(b.subject, b.beside));
            std::printf("share %s: %.2f %%  (%.2f us of %.2f ms per item; goal <= %.1f %%: %s%s)\n", b.label,
                        percent, subject * 1e6, b.budget * 1e3, b.goalPercent,
                        percent <= b.goalPercent ? "met" : "MISSED", beside);
        }
        for (const SpeedRow& r : kSpeeds) {
            double subject = PerItem(r.subject);
            if (subject <= 0.0) continue;
            std::printf("speed %s: %.1f simulated s per s  (%.2f ms per simulated s)\n", r.label,
                        1.0 / subject, subject * 1e3);
        }
    }

private:
    struct Sample {
        double median = 0.0;
        double sum = 0.0;
        int count = 0;
        std::map<std::string, double> counterMedians, counterSums;
    };

    static std::string Key(const Run& run) {
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
        return key;
    }

    double PerItem(const std::string& key) const {
        auto it = samples_.find(key);
        if (it == samples_.end()) return 0.0;
        if (it->second.median > 0.0) return it->second.median;
        return it->second.count ? it->second.sum / it->second.count : 0.0;
    }

    // Another counter of the same runs, taken as the per-item time is.
    double Counter(const std::string& key, const std::string& name) const {
        auto it = samples_.find(key);
        if (it == samples_.end()) return 0.0;
        const Sample& sample = it->second;
        if (sample.median > 0.0) {
            auto median = sample.counterMedians.find(name);
            return median == sample.counterMedians.end() ? 0.0 : median->second;
        }
        auto sum = sample.counterSums.find(name);
        return sum == sample.counterSums.end() || !sample.count ? 0.0 : sum->second / sample.count;
    }

    std::map<std::string, Sample> samples_;
};

bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // --no_raster: Mesa's no-op driver under the OpenGL ES front end, which validates, uploads
    // and takes every draw call as the software rasteriser does and renders nothing. The frame
    // benchmarks then time the CPU of logic, UI and draw submission alone; the same run without
    // it adds the rasteriser's own time. It must be set before the first context is made.
    std::vector<char*> args;
    bool noRaster = false;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--no_raster") == 0)
            noRaster = true;
        else
            args.push_back(argv[i]);
    if (noRaster) setenv("GALLIUM_NOOP", "1", 1);
    // A ratio from single runs moves with whatever else the machine is doing; by default take
    // the median of five.
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) {
        args.push_back(repetitions.data());
        if (!HasFlag(argc, argv, "--benchmark_report_aggregates_only") &&
            !HasFlag(argc, argv, "--benchmark_display_aggregates_only"))
            args.push_back(aggregatesOnly.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::AddCustomContext("rasteriser", std::getenv("GALLIUM_NOOP") ? "none (Mesa's no-op driver)"
                                                                          : "Mesa's software rasteriser");
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
