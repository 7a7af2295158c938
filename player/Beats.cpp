#include "player/Beats.h"

#include "player/Session.h"

#include "engine/audio/FluxAnalyzer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/scene/Assets.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace player {
namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Decodes the file as a clip would be, from its own folder.
engine::ClipLoadResult Decode(const std::filesystem::path& file) {
    const std::string previousRoot = engine::Assets::root();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    engine::Assets::SetRoot(absolute.parent_path().string());
    engine::ClipLoadResult result = engine::AudioClip::TryLoad(absolute.filename().string());
    engine::Assets::SetRoot(previousRoot);
    return result;
}

} // namespace

int RunBeats(const std::string& file, std::ostream& out, std::ostream& err) {
    const engine::ClipLoadResult loaded = Decode(file);
    if (!loaded.clip) {
        err << "beats: " << (loaded.error.empty() ? "cannot read '" + file + "'" : loaded.error) << '\n';
        return kExitBadInput;
    }
    const engine::AudioClip& clip = *loaded.clip;
    auto fft = engine::SpectrumAnalyzer::Create(512);
    if (!fft) {
        err << "beats: no spectrum transform in this build\n";
        return kExitBadInput;
    }

    engine::SpectralFluxAnalyzer analyzer;
    analyzer.log = [](const std::string&) {}; // progress lines are for the scene's log
    const auto start = std::chrono::steady_clock::now();
    engine::AnalyzeWholeClip(clip.data(), clip.channels(), clip.frequency(), *fft, analyzer, {},
                             [](const std::string&) {});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    out << "# " << file << ": " << clip.channels() << " channels, " << clip.frequency() << " Hz, "
        << Fixed(clip.length(), 2) << " s, " << analyzer.spectralFluxSamples.size() << " spectra\n";
    out << "# time_s\tflux\tthreshold\n";
    const auto peaks = analyzer.PeakIndices();
    for (std::size_t i : peaks) {
        const engine::SpectralFluxInfo& s = analyzer.spectralFluxSamples[i];
        out << Fixed(s.time, 3) << '\t' << Fixed(s.spectralFlux, 4) << '\t' << Fixed(s.threshold, 4) << '\n';
    }
    bool silent = true;
    for (const engine::SpectralFluxInfo& s : analyzer.spectralFluxSamples)
        if (s.spectralFlux > 0.0f) silent = false;
    if (analyzer.spectralFluxSamples.size() < 50)
        out << "# too short for a threshold: " << analyzer.spectralFluxSamples.size()
            << " spectra of the 50 one needs\n";
    else if (silent && clip.replacedSamples() > 0)
        out << "# no flux at all: the clip's samples are not numbers (" << clip.replacedSamples()
            << " read as silence)\n";
    else if (silent)
        out << "# the clip is silent: no flux at all\n";
    if (!silent && clip.replacedSamples() > 0)
        out << "# " << clip.replacedSamples() << " samples were not numbers and were read as silence\n";
    out << peaks.size() << " peaks\n";
    out << "analysis time " << Fixed(ms, 1) << " ms\n";
    return kExitPassed;
}

} // namespace player
