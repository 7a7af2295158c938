// Writes generated test sounds. The usual way is a recipe, a JSON list of clips (see README.md):
//   audiogen recipe assets/clips/recipe.json           every clip, next to the recipe
//   audiogen recipe RECIPE --out DIR --only VO_Test_2s  one clip, into DIR
// Single clips (the extension picks FLAC or WAV):
//   audiogen tone OUT.flac 440 2.0      a sine of 440 Hz for 2 s
//   audiogen drums OUT.flac 8.0         a 120 BPM drum loop
//   audiogen voice OUT.flac 3.5         a voice-line stand-in
// Options: --rate, --channels on every single clip; --amplitude (tone), --bpm (drums), --seed.

#include "engine/audio/Synth.h"
#include "engine/audio/SynthRecipe.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Turns command-line arguments into sound files, either one synthesised clip or the clips of a
// recipe. main parses and checks the options, then hands a rendered buffer to WriteOne or a recipe
// path to WriteRecipe, which renders its clips one by one and passes them through WriteOne too.
// Failures go to stderr and come back as exit code 1, which the callers pass on unchanged.
int WriteOne(const std::string& path, const synth::PcmBuffer& buffer) {
    std::string error = synth::WriteFile(path, buffer);
    if (!error.empty()) {
        std::fprintf(stderr, "audiogen: %s\n", error.c_str());
        return 1;
    }
    // The cast keeps the fraction of the length: 72000 frames at 48000 Hz print as 1.500 s.
    std::printf("%s: %.3f s, %d Hz, %d channel(s)\n", path.c_str(),
                static_cast<double>(buffer.frames()) / buffer.sampleRate, buffer.sampleRate, buffer.channels);
    return 0;
}

// Names in `only` are all checked before a folder is made or a clip rendered, so a misspelt one
// writes nothing. An empty `only` means every clip.
int WriteRecipe(const std::string& recipePath, std::string outDir, const std::vector<std::string>& only) {
    synth::Recipe recipe;
    if (std::string error = synth::ReadRecipe(recipePath, recipe); !error.empty()) {
        std::fprintf(stderr, "audiogen: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : only)
        if (std::none_of(recipe.clips.begin(), recipe.clips.end(),
                         [&](const synth::RecipeClip& c) { return c.name == name; })) {
            std::fprintf(stderr, "audiogen: %s has no clip named '%s'\n", recipePath.c_str(), name.c_str());
            return 1;
        }
    if (outDir.empty()) outDir = std::filesystem::path(recipePath).parent_path().string();
    // A recipe given as a bare "recipe.json" has an empty parent path, which stands for the
    // current folder but cannot be passed to create_directories as it is.
    if (outDir.empty()) outDir = ".";
    std::error_code ec;
    // A folder that already exists is no error here; missing parents are created as well.
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "audiogen: cannot create '%s': %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const synth::RecipeClip& clip : recipe.clips) {
        if (!only.empty() && std::find(only.begin(), only.end(), clip.name) == only.end()) continue;
        const std::string path = (std::filesystem::path(outDir) / synth::FileName(recipe, clip)).string();
        // The first clip that cannot be written ends the run; files written before it stay on
        // disk.
        if (int code = WriteOne(path, synth::Render(clip)); code != 0) return code;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes generated test audio as 16-bit FLAC or WAV files"};
    // Exactly one subcommand must be given, which lets the last return below take voice for
    // granted.
    app.require_subcommand(1);

    synth::Format format;
    std::string out, recipePath, outDir;
    std::vector<std::string> only;
    // Shared by the subcommands, and an option left out keeps the value set here. Those for
    // frequency and seconds are never used, as both are required wherever they are read.
    float frequency = 440.0f, seconds = 1.0f, amplitude = 0.5f, bpm = 120.0f;
    std::uint32_t seed = synth::kDefaultSeed;

    auto* recipe = app.add_subcommand("recipe", "every clip of a recipe file");
    recipe->add_option("recipe", recipePath, "recipe JSON file")->required()->check(CLI::ExistingFile);
    recipe->add_option("--out", outDir, "folder to write (default: the recipe's folder)");
    recipe->add_option("--only", only, "write only the clips of these names");

    // Must be called before a subcommand adds its own positionals, because CLI11 fills them in the
    // order they were added: the output file comes first, then frequency or seconds.
    auto addCommon = [&](CLI::App* command) {
        command->add_option("out", out, "file to write, .flac or .wav")->required();
        command->add_option("--rate", format.sampleRate, "sample rate in Hz")
            ->check(CLI::Range(8000, 192000));
        command->add_option("--channels", format.channels, "channel count")->check(CLI::Range(1, 8));
    };
    auto* tone = app.add_subcommand("tone", "a sine tone");
    addCommon(tone);
    tone->add_option("frequency", frequency, "Hz")->required()->check(CLI::PositiveNumber);
    tone->add_option("seconds", seconds, "length")->required()->check(CLI::Range(0.001f, 600.0f));
    tone->add_option("--amplitude", amplitude, "peak, 1 = full scale")->check(CLI::Range(0.0f, 1.0f));

    auto* drums = app.add_subcommand("drums", "kick on every beat, hi-hat between");
    addCommon(drums);
    drums->add_option("seconds", seconds, "length")->required()->check(CLI::Range(0.001f, 600.0f));
    drums->add_option("--bpm", bpm, "beats per minute")->check(CLI::Range(20.0f, 400.0f));
    drums->add_option("--seed", seed, "noise seed");

    auto* voice = app.add_subcommand("voice", "speech-like syllables");
    addCommon(voice);
    voice->add_option("seconds", seconds, "length")->required()->check(CLI::Range(0.001f, 600.0f));
    voice->add_option("--seed", seed, "noise seed");

    // Returns from main on a parse error or after printing help, so everything below works with
    // values that passed their checks.
    CLI11_PARSE(app, argc, argv);

    if (recipe->parsed()) return WriteRecipe(recipePath, outDir, only);
    if (tone->parsed()) {
        // Depends on two options, so it has to wait until both are parsed. At 8000 Hz a tone of
        // 3999 Hz passes and one of 4000 is refused, since from half the rate upwards a sine
        // cannot be represented properly. The negated comparison also refuses NaN.
        if (!(frequency < format.sampleRate / 2.0f)) {
            std::fprintf(stderr, "audiogen: the frequency must be below half the sample rate\n");
            return 1;
        }
        return WriteOne(out, synth::Tone(frequency, seconds, amplitude, format));
    }
    if (drums->parsed()) return WriteOne(out, synth::DrumLoop(seconds, bpm, format, seed));
    return WriteOne(out, synth::Voice(seconds, format, seed));
}
