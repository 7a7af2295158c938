// Spectra through each compiled-in FFT backend, and AudioSource::GetSpectrumData over a
// playing clip.

#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <vector>

namespace engine::test {
namespace {

// Checks spectra at two levels: window shapes and FFT backends fed with synthetic frames, then a
// source playing in a World. Expected values are worked out here rather than taken from the
// engine, either from a plain transform with its own window formulas or from the bin a known tone
// must land in. A frame of twice the bin count goes in, one magnitude per bin comes out, and the
// peak's index is compared with BinOf. The backend tests run once per entry of CompiledBackends.
// The source tests set a clip, play, move the playhead by stepping the world or seeking, and then
// read.
constexpr int kFrequencyRate = 44100;
// A spectrum of this size is made from 2048 samples, so at 44100 Hz each bin is about 21.5 Hz
// wide.
constexpr int kBins = 1024;

// Equal maxima give the lowest index, so an all-zero spectrum reports bin 0.
int PeakBin(const std::vector<float>& spectrum) {
    return static_cast<int>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

// The bin a frequency falls in: f / (rate / 2) * bins, to the nearest.
int BinOf(float frequency, int rate = kFrequencyRate) {
    // 1000 Hz gives 1000 / 22050 * 1024 = 46.44, hence bin 46. The result holds only for spectra
    // of kBins; other sizes need their own arithmetic.
    return static_cast<int>(std::lround(frequency / (rate / 2.0f) * kBins));
}

// Takes magnitudes, so the -1 that Spectrum fills its buffer with shows up as 1 wherever a bin was
// left unwritten. An empty vector gives 0.
float MaxAbs(const std::vector<float>& values) {
    float m = 0.0f;
    for (float v : values)
        m = std::max(m, std::abs(v));
    return m;
}

TEST(AudioWindow, CoefficientsHaveTheirShapes) {
    struct Case {
        FftWindow window;
        // Here the cosines of the angle are 1, 0 and -1, so the three columns are a0 - a1 + a2 -
        // a3, a0 - a2 and the sum of all four. Blackman at the quarter, for instance, is 0.42 -
        // 0.08 = 0.34.
        float atStart, atQuarter, atCentre;
    };
    const Case cases[] = {
        {FftWindow::Rectangular, 1.0f, 1.0f, 1.0f}, {FftWindow::Triangle, 0.0f, 0.5f, 1.0f},
        {FftWindow::Hamming, 0.08f, 0.54f, 1.0f},   {FftWindow::Hanning, 0.0f, 0.5f, 1.0f},
        {FftWindow::Blackman, 0.0f, 0.34f, 1.0f},   {FftWindow::BlackmanHarris, 0.00006f, 0.2174f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.window));
        std::vector<float> w = WindowCoefficients(c.window, 2048);
        ASSERT_EQ(w.size(), 2048u);
        EXPECT_NEAR(w[0], c.atStart, 1e-4f);
        EXPECT_NEAR(w[512], c.atQuarter, 1e-4f);
        EXPECT_NEAR(w[1024], c.atCentre, 1e-4f);
        // The windows are periodic over 2048, so index 1 pairs with 2047 and index 0 has no
        // partner. A window built over 2047 steps would pair 0 with 2047 instead and fail here.
        EXPECT_NEAR(w[1], w[2047], 1e-6f) << "symmetric about the centre";
    }
}

// The phase is computed from the index in double precision rather than accumulated, so long tones
// do not drift off their bin.
std::vector<float> ToneSamples(float frequency, float amplitude, int count) {
    std::vector<float> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        s[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kFrequencyRate));
    return s;
}

// The periodic cosine-sum windows, their constants typed in here rather than taken from the
// engine, so that a wrong constant there shows: a0 - a1 cos(a) + a2 cos(2a) - a3 cos(3a).
std::vector<double> ReferenceWindow(FftWindow window, int n) {
    // These defaults give a constant 1, which is the rectangular window. Triangle also reaches the
    // default case, but never reads the coefficients.
    double a[4] = {1.0, 0.0, 0.0, 0.0};
    switch (window) {
    case FftWindow::Hamming:
        a[0] = 0.54, a[1] = 0.46;
        break;
    case FftWindow::Hanning:
        a[0] = 0.5, a[1] = 0.5;
        break;
    case FftWindow::Blackman:
        a[0] = 0.42, a[1] = 0.5, a[2] = 0.08;
        break;
    case FftWindow::BlackmanHarris:
        a[0] = 0.35875, a[1] = 0.48829, a[2] = 0.14128, a[3] = 0.01168;
        break;
    default:
        break;
    }
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Divides by n, not n - 1, which makes the window periodic like the ones under test.
        const double x = 2.0 * std::numbers::pi * i / n;
        w[i] = window == FftWindow::Triangle
                   ? 1.0 - std::abs(2.0 * i / n - 1.0)
                   : a[0] - a[1] * std::cos(x) + a[2] * std::cos(2 * x) - a[3] * std::cos(3 * x);
    }
    return w;
}

// |DFT| of the windowed frame over the window's sum, the slow way.
std::vector<float> ReferenceSpectrum(const std::vector<float>& samples, FftWindow window) {
    // Only the first n / 2 bins are kept, without the one at half the sample rate. The work grows
    // with n squared, so this suits small frames only.
    const int n = static_cast<int>(samples.size());
    std::vector<double> w = ReferenceWindow(window, n);
    // Dividing by the window's sum cancels its gain: a constant signal reads its own level in bin
    // 0, and a sine centred on a bin reads half its amplitude, whichever window is used.
    double sum = 0.0;
    for (double x : w)
        sum += x;
    std::vector<float> out(static_cast<std::size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> acc;
        for (int i = 0; i < n; ++i)
            acc +=
                static_cast<double>(samples[i]) * w[i] * std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
        out[k] = static_cast<float>(std::abs(acc) / sum);
    }
    return out;
}

// KissFft is in the list unconditionally, so the parameterised suite has at least one instance in
// every build.
std::vector<FftBackend> CompiledBackends() {
    std::vector<FftBackend> backends{FftBackend::KissFft};
#ifdef STORYBOOK_FFTW
    backends.push_back(FftBackend::Fftw);
#endif
    return backends;
}

class AudioSpectrumBackend : public ::testing::TestWithParam<FftBackend> {};

TEST_P(AudioSpectrumBackend, OneKilohertzPeaksInItsBinNearOneHalf) {
    auto analyzer = SpectrumAnalyzer::Create(kBins, GetParam());
    ASSERT_TRUE(analyzer);
    std::vector<float> out(kBins);
    analyzer->Analyze(ToneSamples(1000.0f, 1.0f, 2 * kBins), FftWindow::BlackmanHarris, out);
    EXPECT_EQ(PeakBin(out), BinOf(1000.0f));
    // The literal pins BinOf itself, so a mistake in that helper cannot cancel out against the
    // analyzer.
    EXPECT_EQ(PeakBin(out), 46);
    // 1 kHz sits between bins 46 and 47: a little under the centred 0.5.
    EXPECT_GT(out[46], 0.42f);
    EXPECT_LT(out[46], 0.5f);

    // Centred on bin 100: exactly half the amplitude there, next to nothing far away.
    const float centred = 100.0f * kFrequencyRate / (2.0f * kBins);
    // The tone is about 2153.3 Hz and completes exactly 100 periods in the 2048 samples, so the
    // frame has no seam to leak from.
    analyzer->Analyze(ToneSamples(centred, 0.8f, 2 * kBins), FftWindow::BlackmanHarris, out);
    EXPECT_NEAR(out[100], 0.4f, 1e-4f);
    // A centred tone under this four-term window spreads at most three bins to each side. Bins 96
    // to 104 are left out, which leaves one spare on each side.
    for (int k = 0; k < kBins; ++k)
        if (std::abs(k - 100) > 4) {
            ASSERT_LT(out[k], 1e-4f) << "leak at bin " << k;
        }
}

TEST_P(AudioSpectrumBackend, MatchesAPlainDiscreteTransform) {
    // 128 samples by 64 bins keeps the slow reference cheap even when repeated for six windows.
    constexpr int kSmall = 64;
    auto analyzer = SpectrumAnalyzer::Create(kSmall, GetParam());
    ASSERT_TRUE(analyzer);
    // Three tones and an offset, so that phase, layout and scaling mistakes all show.
    std::vector<float> samples(2 * kSmall);
    // The tones fall at about bins 6.1, 34.6 and 59.1. None is centred, so energy spreads over
    // many bins and gives each window something to change.
    for (int i = 0; i < 2 * kSmall; ++i)
        samples[i] =
            0.1f + 0.5f * std::sin(0.3f * i) + 0.25f * std::cos(1.7f * i + 0.4f) + 0.1f * std::sin(2.9f * i);
    // One analyzer serves all six windows, so this also shows that coefficients from an earlier
    // call are not carried into the next.
    for (FftWindow window : {FftWindow::Rectangular, FftWindow::Triangle, FftWindow::Hamming,
                             FftWindow::Hanning, FftWindow::Blackman, FftWindow::BlackmanHarris}) {
        SCOPED_TRACE(static_cast<int>(window));
        std::vector<float> out(kSmall);
        analyzer->Analyze(samples, window, out);
        std::vector<float> expected = ReferenceSpectrum(samples, window);
        for (int k = 0; k < kSmall; ++k)
            ASSERT_NEAR(out[k], expected[k], 1e-5f) << "bin " << k;
    }
}

TEST_P(AudioSpectrumBackend, ForwardOverCallersArraysMatchesItsOwnBuffers) {
    constexpr int kSize = 256;
    auto fft = CreateRealFft(kSize, GetParam());
    ASSERT_TRUE(fft);
    std::vector<float> in(kSize + 1);
    for (int i = 0; i <= kSize; ++i)
        in[i] = std::sin(0.37f * i) + 0.25f * std::cos(1.9f * i);
    // Starts at the second float, so the transform's own buffer holds the same 256 samples that
    // Forward reads below.
    std::copy(in.begin() + 1, in.end(), fft->input());
    fft->Execute();
    // 256 real samples give 129 complex bins. They are copied before Forward runs, so the
    // comparison does not depend on what that call leaves in the object's buffer.
    std::vector<std::complex<float>> own(fft->output(), fft->output() + kSize / 2 + 1);
    // One float off the allocator's alignment on both sides.
    std::vector<float> out(kSize + 3);
    // The output needs 258 floats after the skipped one, hence kSize + 3. The cast relies on
    // std::complex<float> being two floats, real part first.
    fft->Forward(in.data() + 1, reinterpret_cast<std::complex<float>*>(out.data() + 1));
    for (int k = 0; k <= kSize / 2; ++k) {
        // Equality is exact: alignment may change how the transform runs, but not a single bit of
        // its result.
        ASSERT_EQ(out[1 + 2 * k], own[k].real()) << "bin " << k;
        ASSERT_EQ(out[2 + 2 * k], own[k].imag()) << "bin " << k;
    }
    EXPECT_NEAR(own[0].real(), std::accumulate(in.begin() + 1, in.end(), 0.0f), 1e-3f) << "bin 0 is the sum";
}

TEST_P(AudioSpectrumBackend, SilenceGivesZeros) {
    auto analyzer = SpectrumAnalyzer::Create(kBins, GetParam());
    ASSERT_TRUE(analyzer);
    // Filled with a non-zero value so that a bin the analyzer fails to write is noticed.
    std::vector<float> out(kBins, 7.0f);
    analyzer->Analyze(std::vector<float>(2 * kBins, 0.0f), FftWindow::BlackmanHarris, out);
    EXPECT_EQ(MaxAbs(out), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Compiled, AudioSpectrumBackend, ::testing::ValuesIn(CompiledBackends()),
                         [](const ::testing::TestParamInfo<FftBackend>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(FftBackendName(info.param));
                         });

// Where both are built in, they agree on a known signal bin for bin.
TEST(AudioSpectrumBackends, KissFftAndFftwAgree) {
    if (!FftBackendAvailable(FftBackend::Fftw)) GTEST_SKIP() << "this build has no FFTW";
    auto kiss = SpectrumAnalyzer::Create(kBins, FftBackend::KissFft);
    auto fftw = SpectrumAnalyzer::Create(kBins, FftBackend::Fftw);
    ASSERT_TRUE(kiss && fftw);
    std::vector<float> samples = ToneSamples(440.0f, 0.6f, 2 * kBins);
    const std::vector<float> overtone = ToneSamples(3150.0f, 0.2f, 2 * kBins);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += overtone[i];
    // The rectangular window lets the off-centre tones leak widely, so many bins carry real values
    // to compare; Blackman-Harris confines them near the peaks.
    for (FftWindow window : {FftWindow::Rectangular, FftWindow::BlackmanHarris}) {
        SCOPED_TRACE(static_cast<int>(window));
        std::vector<float> a(kBins), b(kBins);
        kiss->Analyze(samples, window, a);
        fftw->Analyze(samples, window, b);
        // 440 Hz lies at 20.43, so bin 20. The overtone has a third of the amplitude and cannot
        // take the peak.
        EXPECT_EQ(PeakBin(a), BinOf(440.0f));
        for (int k = 0; k < kBins; ++k)
            ASSERT_NEAR(a[k], b[k], 1e-7f) << "bin " << k;
    }
}

TEST(AudioSpectrumBackends, FftwOnlyWhenBuiltWithIt) {
    EXPECT_TRUE(FftBackendAvailable(FftBackend::KissFft));
#ifdef STORYBOOK_FFTW
    EXPECT_TRUE(FftBackendAvailable(FftBackend::Fftw));
    EXPECT_EQ(DefaultFftBackend(), FftBackend::Fftw);
    EXPECT_TRUE(CreateRealFft(2048, FftBackend::Fftw));
#else
    EXPECT_FALSE(FftBackendAvailable(FftBackend::Fftw));
    EXPECT_EQ(DefaultFftBackend(), FftBackend::KissFft);
    // Asking for a backend that is not built in gives null, not a quiet switch to KissFft.
    EXPECT_FALSE(CreateRealFft(2048, FftBackend::Fftw));
    EXPECT_FALSE(SpectrumAnalyzer::Create(kBins, FftBackend::Fftw));
#endif
    EXPECT_FALSE(CreateRealFft(2047, FftBackend::KissFft));
    // Zero, a power of two below the smallest size, a size that is no power of two, and a power of
    // two above the largest.
    for (int bins : {0, 32, 1000, 16384})
        EXPECT_FALSE(SpectrumAnalyzer::Create(bins)) << bins;
}

class AudioSourceSpectrum : public ::testing::Test {
protected:
    AudioSource& MakeSource(const synth::PcmBuffer& buffer) {
        auto* source = SceneObject::Create("Music")->AddComponent<AudioSource>();
        // The object and clip names appear word for word in the log messages checked below.
        source->clip = ClipOf(buffer, "music");
        source->Play();
        return *source;
    }
    std::vector<float> Spectrum(AudioSource& source, int channel = 0) {
        std::vector<float> out(kBins, -1.0f);
        // EXPECT is needed because ASSERT returns without a value and cannot be used in a function
        // that returns one. Silence also has to report true here.
        EXPECT_TRUE(source.GetSpectrumData(out, channel, FftWindow::BlackmanHarris));
        return out;
    }

    World world;
};

TEST_F(AudioSourceSpectrum, PlayingToneHasItsPeakScaledByVolume) {
    AudioSource& source = MakeSource(synth::Tone(1000.0f, 2.0f, 1.0f));
    // Ten frames are a sixth of a second, or 7350 clip frames, enough to fill the 2048-sample
    // window with tone.
    world.Run(10, 1.0f / 60.0f);
    std::vector<float> full = Spectrum(source);
    EXPECT_EQ(PeakBin(full), BinOf(1000.0f));
    EXPECT_GT(full[PeakBin(full)], 0.42f);

    source.volume = 0.5f;
    // No step is taken in between, so both reads cover the same samples and differ only by the
    // volume, which must take effect at the read.
    std::vector<float> half = Spectrum(source);
    EXPECT_EQ(PeakBin(half), PeakBin(full));
    EXPECT_NEAR(half[PeakBin(half)], full[PeakBin(full)] / 2.0f, 1e-4f);
}

TEST_F(AudioSourceSpectrum, ReadsTheAskedChannel) {
    synth::PcmBuffer left = synth::Tone(1000.0f, 1.0f, 1.0f), right = synth::Tone(3000.0f, 1.0f, 1.0f);
    synth::PcmBuffer stereo{kFrequencyRate, 2, {}};
    // Samples are interleaved left then right, so reading the wrong channel or stride would move
    // the peaks.
    for (std::size_t i = 0; i < left.samples.size(); ++i) {
        stereo.samples.push_back(left.samples[i]);
        stereo.samples.push_back(right.samples[i]);
    }
    AudioSource& source = MakeSource(stereo);
    world.Run(10, 1.0f / 60.0f);
    EXPECT_EQ(PeakBin(Spectrum(source, 0)), BinOf(1000.0f));
    EXPECT_EQ(PeakBin(Spectrum(source, 1)), BinOf(3000.0f));

    ScopedLogCapture log;
    std::vector<float> out(kBins, 1.0f);
    // Channels count from 0, so 2 is the first one a stereo clip lacks. The buffer of ones must
    // come back cleared although the call fails.
    EXPECT_FALSE(source.GetSpectrumData(out, 2, FftWindow::BlackmanHarris));
    EXPECT_TRUE(log.Contains("AudioSource 'Music': clip 'music' has no channel 2"));
    EXPECT_EQ(MaxAbs(out), 0.0f);
}

TEST_F(AudioSourceSpectrum, WindowEndsAtThePlaybackPosition) {
    // One second of silence, then the tone: the spectrum hears the tone only once the 2048
    // frames before the playhead hold it.
    synth::PcmBuffer buffer = synth::Tone(1000.0f, 2.0f, 1.0f);
    std::fill(buffer.samples.begin(), buffer.samples.begin() + kFrequencyRate, 0.0f);
    AudioSource& source = MakeSource(buffer);

    // The window covers the 2048 frames before the playhead and not the playhead's own, so at
    // 44100 it is still wholly silent; 2048 frames later it is wholly tone.
    source.SetTimeSamples(kFrequencyRate);
    EXPECT_EQ(MaxAbs(Spectrum(source)), 0.0f);
    source.SetTimeSamples(kFrequencyRate + 2 * kBins);
    EXPECT_GT(Spectrum(source)[BinOf(1000.0f)], 0.42f);
    source.SetTimeSamples(kFrequencyRate - 1);
    EXPECT_EQ(MaxAbs(Spectrum(source)), 0.0f);
    // One tone frame is now inside, at the window's edge where its weight is tiny, so only a value
    // above zero can be asked for.
    source.SetTimeSamples(kFrequencyRate + 1);
    EXPECT_GT(MaxAbs(Spectrum(source)), 0.0f);
}

TEST_F(AudioSourceSpectrum, StartOfAClipWrapsOnlyWhenLooping) {
    AudioSource& source = MakeSource(synth::Tone(1000.0f, 1.0f, 1.0f));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(MaxAbs(Spectrum(source)), 0.0f) << "before the start is silence";
    // Looping is switched on without a restart or a step, so the next read must follow it. The
    // clip holds 1000 whole periods, so the wrap adds no seam.
    source.loop = true;
    EXPECT_GT(Spectrum(source)[BinOf(1000.0f)], 0.4f) << "a loop's start follows its end";
}

TEST_F(AudioSourceSpectrum, PitchShiftsWhatIsHeard) {
    struct Case {
        float pitch;
        float heard; // Hz
    };
    // Playing backwards at normal speed keeps the frequency, since reversing a tone does not alter
    // its magnitudes.
    for (const Case c :
         {Case{2.0f, 2000.0f}, Case{0.5f, 500.0f}, Case{1.5f, 1500.0f}, Case{-1.0f, 1000.0f}}) {
        SCOPED_TRACE(c.pitch);
        // Made before MakeSource so that each case's source lives in a world of its own.
        World w;
        AudioSource& source = MakeSource(synth::Tone(1000.0f, 4.0f, 1.0f));
        source.pitch = c.pitch;
        // The middle of the four-second clip leaves room on both sides: pitch 2 reaches 4096
        // frames back, and a negative pitch has its past ahead of the playhead.
        source.SetTime(2.0f);
        std::vector<float> out = Spectrum(source);
        EXPECT_EQ(PeakBin(out), BinOf(c.heard));
        EXPECT_GT(out[PeakBin(out)], 0.4f) << "interpolation keeps the tone's level";
    }
}

TEST_F(AudioSourceSpectrum, PitchedWindowWrapsOnlyWhenLooping) {
    // At pitch 2 the window reaches 4096 clip frames back: past the start of this clip.
    AudioSource& source = MakeSource(synth::Tone(1000.0f, 1.0f, 1.0f));
    source.pitch = 2.0f;
    source.SetTimeSamples(2048);
    // From frame 2048 at pitch 2 only 1024 of the 2048 window samples lie inside the clip. That is
    // half of a symmetric window, so the level is about half; the 0.75 limit leaves a margin.
    const float partial = Spectrum(source)[BinOf(2000.0f)];
    source.loop = true;
    const float wrapped = Spectrum(source)[BinOf(2000.0f)];
    EXPECT_GT(wrapped, 0.4f);
    EXPECT_LT(partial, 0.75f * wrapped) << "half the window is silence without the loop";
}

TEST_F(AudioSourceSpectrum, SilentUnlessSomethingIsHeard) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*apply)(AudioSource&);
    };
    const Case cases[] = {
        {"stopped", [](AudioSource& s) { s.Stop(); }},
        {"paused", [](AudioSource& s) { s.Pause(); }},
        {"muted", [](AudioSource& s) { s.mute = true; }},
        {"volume 0", [](AudioSource& s) { s.volume = 0.0f; }},
        {"no clip", [](AudioSource& s) { s.clip.reset(); }},
        {"silent clip",
         [](AudioSource& s) {
             s.clip = ClipOf(synth::Tone(1000.0f, 1.0f, 0.0f));
             // Played again after the swap, so the zeros come from the clip's samples and not from
             // a stopped source.
             s.Play();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        AudioSource& source = MakeSource(synth::Tone(1000.0f, 1.0f, 1.0f));
        w.Run(10, 1.0f / 60.0f);
        // Proves the source was audible first, so the silence afterwards is due to the change
        // applied.
        ASSERT_GT(MaxAbs(Spectrum(source)), 0.1f);
        c.apply(source);
        EXPECT_EQ(MaxAbs(Spectrum(source)), 0.0f);
    }
}

TEST_F(AudioSourceSpectrum, OtherPowerOfTwoSizesWorkAndOthersAreRefused) {
    AudioSource& source = MakeSource(synth::Tone(1000.0f, 2.0f, 1.0f));
    world.Run(10, 1.0f / 60.0f);
    // The smallest size, a middle one and the largest. 8192 bins need 16384 frames but only 7350
    // have played, so part of that window is silence; the peak's place is checked, not its level.
    for (int bins : {64, 256, 8192}) {
        SCOPED_TRACE(bins);
        std::vector<float> out(static_cast<std::size_t>(bins));
        ASSERT_TRUE(source.GetSpectrumData(out, 0, FftWindow::Hanning));
        // BinOf assumes kBins, so the position is worked out here and left unrounded: about 2.9,
        // 11.6 and 371.5. The peak may be up to one bin away.
        float expectedBin = 1000.0f / (kFrequencyRate / 2.0f) * bins;
        EXPECT_LE(std::abs(PeakBin(out) - expectedBin), 1.0f);
    }
    ScopedLogCapture log;
    std::vector<float> odd(1000, 1.0f);
    EXPECT_FALSE(source.GetSpectrumData(odd, 0, FftWindow::BlackmanHarris));
    EXPECT_TRUE(
        log.Contains("AudioSource 'Music': spectrum size 1000 is not a power of two from 64 to 8192"));
    // A refused size still clears the caller's buffer, so stale values are not mistaken for a
    // spectrum.
    EXPECT_EQ(MaxAbs(odd), 0.0f);
}

} // namespace
} // namespace engine::test
