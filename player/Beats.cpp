#include "player/Beats.h"

#include "player/Session.h"

#include "engine/audio/FluxAnalyzer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/scene/Assets.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace player {
namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Opens the file as a clip would be read, from its own folder.
std::unique_ptr<engine::ClipStream> OpenBeatsFile(const std::filesystem::path& file, std::string& error) {
    const std::string previousRoot = engine::Assets::root();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    engine::Assets::SetRoot(absolute.parent_path().string());
    std::unique_ptr<engine::ClipStream> stream =
        engine::ClipStream::Open(absolute.filename().string(), error);
    engine::Assets::SetRoot(previousRoot);
    return stream;
}

// Frames read and analysed at a time: the song is never held whole.
constexpr std::size_t kBeatsBlockFrames = 1 << 14;

} // namespace

int RunBeats(const std::string& file, std::ostream& out, std::ostream& err) {
    std::string error;
    std::unique_ptr<engine::ClipStream> stream = OpenBeatsFile(file, error);
    if (!stream) {
        err << "beats: " << (error.empty() ? "cannot read '" + file + "'" : error) << '\n';
        return kExitBadInput;
    }
    auto fft = engine::SpectrumAnalyzer::Create(512);
    if (!fft) {
        err << "beats: no spectrum transform in this build\n";
        return kExitBadInput;
    }

    engine::SpectralFluxAnalyzer analyzer;
    analyzer.log = [](const std::string&) {}; // progress lines are for the scene's log
    const auto start = std::chrono::steady_clock::now();
    engine::FluxWindows windows(*fft, analyzer, stream->frequency());
    const int channels = stream->channels();
    std::vector<float> block(kBeatsBlockFrames * static_cast<std::size_t>(channels));
    std::vector<float> mono(kBeatsBlockFrames);
    const float share = 1.0f / static_cast<float>(channels);
    while (const std::size_t frames = stream->Read(block)) {
        // Channels averaged as the whole-clip analysis averages them.
        for (std::size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += block[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            mono[f] = sum * share;
        }
        windows.Push(std::span<const float>(mono.data(), frames));
    }
    if (!stream->error().empty()) {
        err << "beats: " << stream->error() << '\n';
        return kExitBadInput;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const float seconds = static_cast<float>(stream->framesRead()) / static_cast<float>(stream->frequency());
    const std::size_t replaced = stream->replacedSamples();

    out << "# " << file << ": " << channels << " channels, " << stream->frequency() << " Hz, "
        << Fixed(seconds, 2) << " s, " << analyzer.spectralFluxSamples.size() << " spectra\n";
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
    else if (silent && replaced > 0)
        out << "# no flux at all: the clip's samples are not numbers (" << replaced << " read as silence)\n";
    else if (silent)
        out << "# the clip is silent: no flux at all\n";
    if (!silent && replaced > 0)
        out << "# " << replaced << " samples were not numbers and were read as silence\n";
    out << peaks.size() << " peaks\n";
    out << "analysis time " << Fixed(ms, 1) << " ms\n";
    return kExitPassed;
}

} // namespace player
