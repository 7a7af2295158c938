// `storybook beats FILE` on generated files: the peaks of a drum loop, silence, a file that is
// no sound at all, and a name that is not there.

#include "player/Session.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/FluxAnalyzer.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/audio/Synth.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace player {
namespace {

class Beats : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so it needs a writable buffer; afterwards pattern
        // holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "beats-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    int Run(const std::string& file) {
        // Both streams are emptied first, so a test that runs the command twice sees only the
        // latest output.
        out.str("");
        err.str("");
        return RunCommandLine({"beats", file}, out, err, "");
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::filesystem::path dir;
    std::ostringstream out, err;
};

TEST_F(Beats, PrintsOnePeakPerHitThenTheCountAndTheTime) {
    const std::string file = (dir / "loop.wav").string();
    ASSERT_EQ(engine::synth::WriteFile(file, engine::synth::DrumLoop(12.0f, 120.0f, {44100, 2})), "");
    ASSERT_EQ(Run(file), kExitPassed) << err.str();
    const auto lines = Lines();
    // Two header lines and two closing lines are present even without peaks. The check also keeps
    // the size() - 2 index below from wrapping around.
    ASSERT_GE(lines.size(), 4u);
    // 12 s at 44100 Hz is 529200 frames, which hold 516 whole blocks of 1024.
    EXPECT_EQ(lines[0], "# " + file + ": 2 channels, 44100 Hz, 12.00 s, 516 spectra");
    EXPECT_EQ(lines[1], "# time_s\tflux\tthreshold");
    int peaks = 0, onBeat = 0;
    // Starts after the two headers and stops before the count and time lines.
    for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
        float time = 0, flux = 0, threshold = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%f\t%f\t%f", &time, &flux, &threshold), 3) << lines[i];
        EXPECT_GT(flux, threshold) << "a peak stands above its threshold";
        ++peaks;
        const float hits = time / 0.25f; // a kick or a hat every quarter second
        // Measures the distance to the nearest quarter second. A peak at 1.27 s gives 5.08, which
        // is 0.02 s off and counts; one at 1.35 s gives 5.4, 0.1 s off, and does not.
        if (std::abs(hits - std::round(hits)) * 0.25f < 0.05f) ++onBeat;
    }
    EXPECT_GE(peaks, 40); // 47 hits after the threshold's first second
    // No peak may fall between hits, so extra detections fail even when the total is high enough.
    EXPECT_EQ(onBeat, peaks);
    EXPECT_EQ(lines[lines.size() - 2], std::to_string(peaks) + " peaks");
    EXPECT_EQ(lines.back().rfind("analysis time ", 0), 0u) << lines.back();
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), " ms");
}

// The file is read and analysed a block at a time; what it prints is what the analysis of the
// whole decoded clip at once gives, whatever the length, rate and channels (the blocks and the
// spectra's windows do not line up with the file's end).
TEST_F(Beats, ReadingBlockByBlockGivesTheWholeClipsResult) {
    struct Case {
        int rate, channels;
        float seconds;
    };
    for (const Case& c : {Case{44100, 2, 12.0f}, Case{22050, 1, 7.3f}, Case{48000, 3, 5.55f}}) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " channels, " << c.seconds << " s");
        const std::string file = (dir / ("song-" + std::to_string(c.rate) + ".wav")).string();
        ASSERT_EQ(
            engine::synth::WriteFile(file, engine::synth::DrumLoop(c.seconds, 124.0f, {c.rate, c.channels})),
            "");
        ASSERT_EQ(Run(file), kExitPassed) << err.str();
        std::vector<std::string> streamed = Lines();
        ASSERT_GE(streamed.size(), 3u);
        streamed.pop_back(); // the analysis time

        const std::string oldRoot = engine::Assets::root();
        engine::Assets::SetRoot(dir.string());
        const engine::ClipLoadResult loaded =
            engine::AudioClip::TryLoad(std::filesystem::path(file).filename().string());
        engine::Assets::SetRoot(oldRoot);
        ASSERT_TRUE(loaded.clip) << loaded.error;
        auto fft = engine::SpectrumAnalyzer::Create(512);
        ASSERT_TRUE(fft);
        engine::SpectralFluxAnalyzer whole;
        whole.log = [](const std::string&) {};
        engine::AnalyzeWholeClip(loaded.clip->data(), loaded.clip->channels(), loaded.clip->frequency(), *fft,
                                 whole, {}, [](const std::string&) {});
        char header[256];
        std::snprintf(header, sizeof header, "# %s: %d channels, %d Hz, %.2f s, %zu spectra", file.c_str(),
                      c.channels, c.rate, static_cast<double>(loaded.clip->length()),
                      whole.spectralFluxSamples.size());
        std::vector<std::string> expected{header, "# time_s\tflux\tthreshold"};
        const auto peaks = whole.PeakIndices();
        for (std::size_t i : peaks) {
            const engine::SpectralFluxInfo& s = whole.spectralFluxSamples[i];
            char line[128];
            std::snprintf(line, sizeof line, "%.3f\t%.4f\t%.4f", static_cast<double>(s.time),
                          static_cast<double>(s.spectralFlux), static_cast<double>(s.threshold));
            expected.push_back(line);
        }
        expected.push_back(std::to_string(peaks.size()) + " peaks");
        EXPECT_GT(peaks.size(), 5u);
        EXPECT_EQ(streamed, expected);
        engine::AudioClip::UnloadUnused();
    }
}

TEST_F(Beats, SilenceAndShortClipsSayWhyThereAreNoPeaks) {
    const std::string silent = (dir / "silent.flac").string(), shortOne = (dir / "short.wav").string();
    // Five seconds is long enough for a threshold, so silence is the only reason left for finding
    // no peaks. The one-second loop is the reverse: it has sound but too few spectra.
    ASSERT_EQ(engine::synth::WriteFile(
                  silent, engine::synth::PcmBuffer{22050, 1, std::vector<float>(22050 * 5, 0.0f)}),
              "");
    ASSERT_EQ(engine::synth::WriteFile(shortOne, engine::synth::DrumLoop(1.0f)), "");
    ASSERT_EQ(Run(silent), kExitPassed);
    // The match runs from the reason straight into the count, so no peak line can stand between
    // them.
    EXPECT_NE(out.str().find("\n# the clip is silent: no flux at all\n0 peaks\n"), std::string::npos)
        << out.str();
    ASSERT_EQ(Run(shortOne), kExitPassed);
    EXPECT_NE(out.str().find("\n# too short for a threshold: 43 spectra of the 50 one needs\n0 peaks\n"),
              std::string::npos)
        << out.str();
}

TEST_F(Beats, AFileThatDoesNotDecodeOrIsNotThereIsBadInput) {
    const std::string text = (dir / "notes.wav").string();
    std::ofstream(text) << "not a sound";
    EXPECT_EQ(Run(text), kExitBadInput);
    // Not even the header may reach standard output when decoding fails; the message goes to the
    // error stream alone.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("beats: Cannot decode audio clip '" + text + "'"), std::string::npos)
        << err.str();
    EXPECT_EQ(Run((dir / "missing.flac").string()), kExitBadInput);
    EXPECT_NE(err.str().find("no such file"), std::string::npos) << err.str();
}

// A clip of samples that are not numbers is read as silence, and beats says why there is no flux
// rather than calling it silent; what is not a sound file is named for what it is.
TEST_F(Beats, NonNumbersAndThingsThatAreNotFilesAreSaidForWhatTheyAre) {
    const std::string nan = (dir / "nan.wav").string();
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(nan.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<float> samples(22050 * 5, NAN);
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    ASSERT_EQ(Run(nan), kExitPassed);
    EXPECT_NE(
        out.str().find("\n# no flux at all: the clip's samples are not numbers (110250 read as silence)\n"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("the clip is silent"), std::string::npos) << out.str();

    const std::string fifo = (dir / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const auto& [path, what] : {std::pair<std::string, std::string>{fifo, "a FIFO, not a sound file"},
                                     {dir.string(), "a folder, not a sound file"},
                                     {"/dev/null", "a device, not a sound file"}}) {
        EXPECT_EQ(Run(path), kExitBadInput);
        EXPECT_NE(err.str().find(what), std::string::npos) << err.str();
    }
}

} // namespace
} // namespace player
