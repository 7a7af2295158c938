#include "engine/audio/SynthRecipe.h"

#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

namespace engine::synth {
namespace {

// FNV-1a: every voice line gets its own syllables without the recipe naming a seed.
std::uint32_t NameSeed(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    // Reading the bytes as unsigned keeps a char above 127 from being sign-extended, which would
    // make the hash depend on the platform.
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Names stay plain file names, so a recipe cannot write outside its folder.
bool PlainName(const std::string& name) {
    // Explicit ranges do not depend on the locale, as isalnum would. Dots and slashes fail, so
    // "a/b" and ".." are both refused.
    return !name.empty() && name.size() <= 100 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// A number in [min, max] (or (min, max] when minOpen); "" or why not.
std::string ReadNumber(const nlohmann::json& object, const char* key, double min, double max, bool minOpen,
                       float& out) {
    auto it = object.find(key);
    // An absent key is not an error: out keeps the value the caller put there, which is how
    // defaults work in all these readers.
    if (it == object.end()) return {};
    if (!it->is_number()) return std::string("'") + key + "' must be a number";
    const double v = it->get<double>();
    // The comparisons are negated so that a NaN, for which they are all false, is refused as well.
    if (!(minOpen ? v > min : v >= min) || !(v <= max))
        return std::string("'") + key + "' must be " + (minOpen ? "above " : "from ") + math::ToText(min) +
               (minOpen ? " and at most " : " to ") + math::ToText(max) + ", got " + math::ToText(v);
    out = static_cast<float>(v);
    return {};
}

// Both ends of the range are allowed. A value written as 3.0 is refused, because the JSON library
// stores it as a floating-point number.
std::string ReadInteger(const nlohmann::json& object, const char* key, std::int64_t min, std::int64_t max,
                        std::int64_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (!it->is_number_integer()) return std::string("'") + key + "' must be a whole number";
    // Unsigned values above the signed range read as negative here and fail the check.
    const std::int64_t v = it->get<std::int64_t>();
    if (v < min || v > max)
        return std::string("'") + key + "' must be from " + std::to_string(min) + " to " +
               std::to_string(max);
    out = v;
    return {};
}

// Sample rate and channel count, at the top level or overriding it in one clip.
std::string ReadFormat(const nlohmann::json& object, Format& format) {
    // The locals start from the inherited values, so a missing key keeps them, and format is
    // written only after both have passed.
    std::int64_t rate = format.sampleRate, channels = format.channels;
    if (auto e = ReadInteger(object, "sampleRate", 8000, 192000, rate); !e.empty()) return e;
    if (auto e = ReadInteger(object, "channels", 1, 8, channels); !e.empty()) return e;
    format.sampleRate = static_cast<int>(rate);
    format.channels = static_cast<int>(channels);
    return {};
}

std::string ReadClip(const nlohmann::json& entry, const Format& defaults, RecipeClip& clip) {
    if (!entry.is_object()) return "expected an object, got " + JsonKind(entry);
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string()) return "'name' (text) is required";
    clip.name = name->get<std::string>();
    if (!PlainName(clip.name)) return "'name' may hold only letters, digits, '_' and '-'";

    auto kind = entry.find("kind");
    if (kind == entry.end() || !kind->is_string())
        return "'kind' (tone, drums, voice, song, ambience, burst or whistles) is required";
    const std::string kindName = kind->get<std::string>();
    std::vector<std::string_view> keys{"name", "kind", "seconds", "sampleRate", "channels"};
    if (kindName == "tone") {
        clip.kind = ClipKind::Tone;
        keys.insert(keys.end(), {"frequency", "amplitude"});
    } else if (kindName == "drums") {
        clip.kind = ClipKind::Drums;
        keys.insert(keys.end(), {"bpm", "seed"});
    } else if (kindName == "voice") {
        clip.kind = ClipKind::Voice;
        keys.push_back("seed");
    } else if (kindName == "song") {
        clip.kind = ClipKind::Song;
        keys.insert(keys.end(), {"bpm", "frequency", "bass", "pad", "noise", "seed"});
    } else if (kindName == "ambience") {
        clip.kind = ClipKind::Ambience;
        keys.insert(keys.end(), {"frequency", "pad", "noise", "swells", "cutoff", "seed"});
    } else if (kindName == "burst") {
        clip.kind = ClipKind::Burst;
        keys.insert(keys.end(), {"frequency", "to", "attack", "amplitude", "seed"});
    } else if (kindName == "whistles") {
        clip.kind = ClipKind::Whistles;
        keys.insert(keys.end(), {"frequency", "to", "count", "amplitude", "seed"});
    } else {
        return "'kind' must be tone, drums, voice, song, ambience, burst or whistles, got '" + kindName + "'";
    }
    for (const auto& item : entry.items())
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
            return "'" + item.key() + "' is not a setting of a " + kindName + " clip";

    if (!entry.contains("seconds")) return "'seconds' is required";
    clip.format = defaults;
    if (auto e = ReadFormat(entry, clip.format); !e.empty()) return e;
    if (auto e = ReadNumber(entry, "seconds", 0.0, 600.0, true, clip.seconds); !e.empty()) return e;
    const double nyquist = clip.format.sampleRate / 2.0;
    if (auto e = ReadNumber(entry, "frequency", 0.0, nyquist, true, clip.frequency); !e.empty()) return e;
    if (clip.frequency >= nyquist) return "'frequency' must be below half the sample rate";
    if (auto e = ReadNumber(entry, "amplitude", 0.0, 1.0, false, clip.amplitude); !e.empty()) return e;
    if (auto e = ReadNumber(entry, "bpm", 20.0, 400.0, false, clip.bpm); !e.empty()) return e;
    if (clip.kind == ClipKind::Song) {
        clip.song.root = entry.contains("frequency") ? clip.frequency : 110.0f;
        if (clip.song.root * 8.0f >= nyquist) return "'frequency' must be below an eighth of the sample rate";
        if (auto e = ReadNumber(entry, "bass", 0.0, 1.0, false, clip.song.bass); !e.empty()) return e;
        if (auto e = ReadNumber(entry, "pad", 0.0, 1.0, false, clip.song.pad); !e.empty()) return e;
        if (auto e = ReadNumber(entry, "noise", 0.0, 1.0, false, clip.song.noise); !e.empty()) return e;
    }
    if (clip.kind == ClipKind::Ambience) {
        clip.ambience.root = entry.contains("frequency") ? clip.frequency : 220.0f;
        if (auto e = ReadNumber(entry, "pad", 0.0, 1.0, false, clip.ambience.pad); !e.empty()) return e;
        if (auto e = ReadNumber(entry, "noise", 0.0, 1.0, false, clip.ambience.noise); !e.empty()) return e;
        if (auto e = ReadNumber(entry, "cutoff", 20.0, nyquist, false, clip.ambience.cutoff); !e.empty())
            return e;
        std::int64_t swells = clip.ambience.swells;
        if (auto e = ReadInteger(entry, "swells", 0, 100, swells); !e.empty()) return e;
        clip.ambience.swells = static_cast<int>(swells);
    }
    if (clip.kind == ClipKind::Burst || clip.kind == ClipKind::Whistles) {
        clip.to = clip.frequency;
        if (auto e = ReadNumber(entry, "to", 0.0, nyquist, true, clip.to); !e.empty()) return e;
        if (clip.to >= nyquist) return "'to' must be below half the sample rate";
        if (auto e = ReadNumber(entry, "attack", 0.0, clip.seconds, false, clip.attack); !e.empty()) return e;
        std::int64_t count = clip.count;
        if (auto e = ReadInteger(entry, "count", 0, 1000, count); !e.empty()) return e;
        clip.count = static_cast<int>(count);
    }
    std::int64_t seed = NameSeed(clip.name);
    if (auto e = ReadInteger(entry, "seed", 0, std::numeric_limits<std::uint32_t>::max(), seed); !e.empty())
        return e;
    clip.seed = static_cast<std::uint32_t>(seed);
    return {};
}

} // namespace

// Builds into a local and moves it to result at the very end, so a failed parse leaves result
// empty rather than half filled.
std::string ParseRecipe(const nlohmann::json& json, const std::string& source, Recipe& result) {
    result = Recipe{};
    Recipe out;
    // The tests must stay in this order: operator[] on a const JSON object requires the key to
    // exist.
    if (!json.is_object() || !json.contains("clips") || !json["clips"].is_array())
        return source + ": expected {\"clips\": [...]}";
    for (const auto& item : json.items())
        if (item.key() != "clips" && item.key() != "format" && item.key() != "sampleRate" &&
            item.key() != "channels")
            return source + ": unknown key '" + item.key() + "'";
    if (auto format = json.find("format"); format != json.end()) {
        if (!format->is_string() || (*format != "flac" && *format != "wav"))
            return source + ": 'format' must be \"flac\" or \"wav\"";
        out.extension = "." + format->get<std::string>();
    }
    Format defaults{22050, 1};
    if (auto e = ReadFormat(json, defaults); !e.empty()) return source + ": " + e;

    std::set<std::string> names;
    const auto& clips = json["clips"];
    for (std::size_t i = 0; i < clips.size(); ++i) {
        RecipeClip clip;
        std::string error = ReadClip(clips[i], defaults, clip);
        std::string place = source + ": clip " + std::to_string(i + 1);
        // ReadClip stores the name before checking it, so it may be malformed here and is quoted
        // only when it is plain.
        if (PlainName(clip.name)) place += " ('" + clip.name + "')";
        // The whole recipe shares one extension, so two clips of the same name would get the same
        // file name.
        if (error.empty() && !names.insert(clip.name).second) error = "the name is used twice";
        if (!error.empty()) return place + ": " + error;
        out.clips.push_back(std::move(clip));
    }
    result = std::move(out);
    return {};
}

// The path doubles as the source in messages. When the file cannot be read, out keeps its old
// content, whereas a failed parse empties it.
std::string ReadRecipe(const std::string& path, Recipe& out) {
    std::string error;
    std::optional<nlohmann::json> json = ReadJsonFile(path, error);
    if (!json) return error;
    return ParseRecipe(*json, path, out);
}

PcmBuffer Render(const RecipeClip& clip) {
    switch (clip.kind) {
    case ClipKind::Tone:
        return Tone(clip.frequency, clip.seconds, clip.amplitude, clip.format);
    case ClipKind::Drums:
        return DrumLoop(clip.seconds, clip.bpm, clip.format, clip.seed);
    case ClipKind::Voice:
        return Voice(clip.seconds, clip.format, clip.seed);
    case ClipKind::Song:
        return Song(clip.seconds, clip.bpm, clip.song, clip.format, clip.seed);
    case ClipKind::Ambience:
        return Ambience(clip.seconds, clip.ambience, clip.format, clip.seed);
    case ClipKind::Burst:
        return Burst(clip.seconds, clip.frequency, clip.to, clip.attack, clip.amplitude, clip.format,
                     clip.seed);
    case ClipKind::Whistles:
        return Whistles(clip.seconds, clip.frequency, clip.to, clip.count, clip.amplitude, clip.format,
                        clip.seed);
    }
    return {};
}

std::string FileName(const Recipe& recipe, const RecipeClip& clip) {
    return clip.name + recipe.extension;
}

} // namespace engine::synth
