// Prints the levels of a sound file (a `storybook play --wav` mix): peak, clipped samples, the
// loudest stretch and the longest digital silence, over the whole file or a part of it.

#include "engine/audio/MixLevels.h"

#include <CLI/CLI.hpp>
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app{"Levels of a sound file: peak, clipped samples, loudest stretch, longest silence"};
    std::string file;
    engine::MixLevelSettings settings;
    double step = 0.0;
    app.add_option("file", file, "the sound file")->required();
    app.add_option("--from", settings.from, "seconds into the file to start at");
    app.add_option("--to", settings.to, "seconds into the file to stop at (default: its end)");
    app.add_option("--window", settings.window, "seconds of the loudest-stretch window")
        ->check(CLI::PositiveNumber);
    app.add_option("--every", step, "also print the RMS level of each stretch of this many seconds")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (!in) {
        std::fprintf(stderr, "mixlevels: cannot read '%s': %s\n", file.c_str(), sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(in, samples.data(), info.frames);
    sf_close(in);

    const engine::MixLevels levels = engine::MeasureMix(samples, info.channels, info.samplerate, settings);
    std::printf("peak %.2f dBFS\nclipped %lld samples\nloudest %.2f dBFS RMS over %.2f s at %.2f s\n"
                "longest silence %.3f s at %.2f s\n",
                levels.peakDb, static_cast<long long>(levels.clipped), levels.loudestRmsDb, settings.window,
                levels.loudestAt, levels.longestSilence, levels.silenceAt);
    if (step > 0.0) {
        const double length = static_cast<double>(info.frames) / info.samplerate;
        const double end = settings.to < 0.0 ? length : std::min(settings.to, length);
        for (double at = settings.from; at + step <= end + 1e-9; at += step) {
            engine::MixLevelSettings part = settings;
            part.from = at;
            part.to = at + step;
            part.window = step;
            const engine::MixLevels stretch =
                engine::MeasureMix(samples, info.channels, info.samplerate, part);
            std::printf("%8.2f s  rms %7.2f  peak %7.2f\n", at, stretch.loudestRmsDb, stretch.peakDb);
        }
    }
    return 0;
}
