#pragma once
// Generated test audio: tones, a drum loop, voice-line stand-ins. Deterministic for a given
// seed, so tests and the audiogen tool produce the same files everywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::synth {

inline constexpr std::uint32_t kDefaultSeed = 20240601;

struct Format {
    int sampleRate = 44100;
    int channels = 1; // the mono signal copied to every channel
};

struct PcmBuffer {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples; // interleaved
    int frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

// A sine of amplitude (1 = full scale).
PcmBuffer Tone(float frequency, float seconds, float amplitude = 0.5f, Format format = {});

// A kick on every beat (a decaying low sine sweeping down) and a hi-hat (a short burst of
// high-passed noise) half-way between beats. The first kick is at time 0.
PcmBuffer DrumLoop(float seconds, float bpm = 120.0f, Format format = {}, std::uint32_t seed = kDefaultSeed);

// A song over the drum loop: a bass line on the beats and a pad chord held over each bar of
// four beats, following a four-bar chord progression from root (Hz), plus white noise under it
// all; bass, pad and noise are the levels of those layers (0 leaves one out). The drums are
// DrumLoop's with the same seed, so the song's hits fall where the loop's do.
struct SongLayers {
    float root = 110.0f;
    float bass = 0.3f;
    float pad = 0.15f;
    float noise = 0.0f;
};
PcmBuffer Song(float seconds, float bpm, SongLayers layers, Format format = {},
               std::uint32_t seed = kDefaultSeed);

// A bed that loops without a seam or a dip: noise under a low-pass at `cutoff` Hz, swelling
// `swells` times over the clip (waves on a shore, wind), with a hiss on each swell's crest and a
// held chord on root (its fifth and octave) under it; pad and noise are the layers' levels. The
// chord completes whole periods over the clip and the noise's end is blended into its start, so
// the loop joins at its own level.
struct AmbienceLayers {
    float root = 220.0f;
    float pad = 0.1f;
    float noise = 0.3f;
    int swells = 0;
    float cutoff = 800.0f;
};
PcmBuffer Ambience(float seconds, AmbienceLayers layers, Format format = {},
                   std::uint32_t seed = kDefaultSeed);

// Noise through a band gliding from `from` to `to` Hz, rising over `attack` seconds and dying
// away over the rest of the clip: spray, a whoosh, a bang; amplitude is its peak.
PcmBuffer Burst(float seconds, float from, float to, float attack, float amplitude, Format format = {},
                std::uint32_t seed = kDefaultSeed);

// `count` whistles gliding up from `from` to `to` Hz and back, each with a few clicks before it,
// spread over the clip at random (a dolphin's calls); amplitude is their peak.
PcmBuffer Whistles(float seconds, float from, float to, int count, float amplitude, Format format = {},
                   std::uint32_t seed = kDefaultSeed);

// Speech-like syllables: buzz and breath through two formant resonators, with short pauses.
PcmBuffer Voice(float seconds, Format format = {}, std::uint32_t seed = kDefaultSeed);

// Writes 16-bit PCM, as FLAC when path ends in ".flac" and as WAV when it ends in ".wav";
// returns an error naming the file, or "".
std::string WriteFile(const std::string& path, const PcmBuffer& buffer);

} // namespace engine::synth
