// Writes the generated test sounds as WAV files:
//   audiogen tone OUT.wav 440 2.0      a sine of 440 Hz for 2 s
//   audiogen drums OUT.wav 8.0         a 120 BPM drum loop
//   audiogen voice OUT.wav 3.5         a voice-line stand-in
// Options: --rate, --channels on every command; --amplitude (tone), --bpm (drums), --seed.

#include "engine/audio/Synth.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace engine;
    CLI::App app{"Writes generated test audio as 16-bit WAV files"};
    app.require_subcommand(1);

    synth::Format format;
    std::string out;
    float frequency = 440.0f, seconds = 1.0f, amplitude = 0.5f, bpm = 120.0f;
    std::uint32_t seed = synth::kDefaultSeed;

    auto addCommon = [&](CLI::App* command) {
        command->add_option("out", out, "WAV file to write")->required();
        command->add_option("--rate", format.sampleRate, "sample rate in Hz")->check(CLI::Range(8000, 192000));
        command->add_option("--channels", format.channels, "channel count")->check(CLI::Range(1, 8));
    };
    auto* tone = app.add_subcommand("tone", "a sine tone");
    addCommon(tone);
    tone->add_option("frequency", frequency, "Hz")->required()->check(CLI::PositiveNumber);
    tone->add_option("seconds", seconds, "length")->required()->check(CLI::PositiveNumber);
    tone->add_option("--amplitude", amplitude, "peak, 1 = full scale")->check(CLI::Range(0.0f, 1.0f));

    auto* drums = app.add_subcommand("drums", "kick on every beat, hi-hat between");
    addCommon(drums);
    drums->add_option("seconds", seconds, "length")->required()->check(CLI::PositiveNumber);
    drums->add_option("--bpm", bpm, "beats per minute")->check(CLI::Range(20.0f, 400.0f));
    drums->add_option("--seed", seed, "noise seed");

    auto* voice = app.add_subcommand("voice", "speech-like syllables");
    addCommon(voice);
    voice->add_option("seconds", seconds, "length")->required()->check(CLI::PositiveNumber);
    voice->add_option("--seed", seed, "noise seed");

    CLI11_PARSE(app, argc, argv);

    synth::PcmBuffer buffer;
    if (tone->parsed())
        buffer = synth::Tone(frequency, seconds, amplitude, format);
    else if (drums->parsed())
        buffer = synth::DrumLoop(seconds, bpm, format, seed);
    else
        buffer = synth::Voice(seconds, format, seed);

    std::string error = synth::WriteWav(out, buffer);
    if (!error.empty()) {
        std::fprintf(stderr, "audiogen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d frames, %d Hz, %d channel(s)\n", out.c_str(), buffer.frames(), buffer.sampleRate,
                buffer.channels);
    return 0;
}
