#pragma once
// A recipe: a JSON list of generated clips (name, kind, length and the kind's settings) that
// the audiogen tool writes as a folder of sound files. Format: tools/audiogen/README.md.

#include "engine/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::synth {

enum class ClipKind { Tone, Drums, Voice, Song, Ambience, Burst, Whistles };

struct RecipeClip {
    std::string name; // the file name without extension
    ClipKind kind = ClipKind::Tone;
    float seconds = 1.0f;
    float frequency = 440.0f; // tone
    float amplitude = 0.5f;   // tone
    float bpm = 120.0f;       // drums, song
    SongLayers song;          // song: root (its "frequency"), bass, pad and noise levels
    AmbienceLayers ambience;  // ambience: root (its "frequency"), pad, noise, swells, cutoff
    float to = 0.0f;          // burst, whistles: where the glide ends (Hz); 0 = frequency
    float attack = 0.01f;     // burst
    int count = 3;            // whistles
    std::uint32_t seed = 0;   // drums and voice; by default a hash of the name
    Format format;
};

struct Recipe {
    std::string extension = ".flac"; // ".flac" or ".wav"
    std::vector<RecipeClip> clips;
};

// Reads a recipe; "" or the first problem, naming the source and the clip.
std::string ParseRecipe(const nlohmann::json& json, const std::string& source, Recipe& out);
std::string ReadRecipe(const std::string& path, Recipe& out);

PcmBuffer Render(const RecipeClip& clip);
std::string FileName(const Recipe& recipe, const RecipeClip& clip);

} // namespace engine::synth
