#include "engine/anim/AnimationClip.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace engine {

namespace {

constexpr std::array<std::pair<const char*, ClipChannel>, kClipChannelCount> kClipChannelNames = {{
    {"position.x", ClipChannel::PositionX},
    {"position.y", ClipChannel::PositionY},
    {"position.z", ClipChannel::PositionZ},
    {"rotation.x", ClipChannel::RotationX},
    {"rotation.y", ClipChannel::RotationY},
    {"rotation.z", ClipChannel::RotationZ},
    {"scale.x", ClipChannel::ScaleX},
    {"scale.y", ClipChannel::ScaleY},
    {"scale.z", ClipChannel::ScaleZ},
    {"active", ClipChannel::Active},
    {"color.r", ClipChannel::ColorR},
    {"color.g", ClipChannel::ColorG},
    {"color.b", ClipChannel::ColorB},
    {"color.a", ClipChannel::ColorA},
}};

bool PlainClipName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

std::map<std::string, std::shared_ptr<const AnimationClip>>& LoadedAnimationClips() {
    static std::map<std::string, std::shared_ptr<const AnimationClip>> cache;
    [[maybe_unused]] static const bool hooked =
        (Assets::AddUnloadHook([] { AnimationClip::UnloadUnused(); }), true);
    return cache;
}

} // namespace

bool ClipChannelFromName(const std::string& property, ClipChannel& channel) {
    for (const auto& [name, value] : kClipChannelNames)
        if (property == name) {
            channel = value;
            return true;
        }
    return false;
}

float AnimationClip::WrapTime(double seconds) const {
    const double l = length;
    switch (wrap) {
    case ClipWrap::Once:
        return static_cast<float>(std::clamp(seconds, 0.0, l));
    case ClipWrap::Loop:
        return static_cast<float>(seconds <= 0.0 ? 0.0 : std::fmod(seconds, l));
    case ClipWrap::PingPong: {
        const double m = seconds <= 0.0 ? 0.0 : std::fmod(seconds, 2.0 * l);
        return static_cast<float>(m > l ? 2.0 * l - m : m);
    }
    }
    return 0.0f;
}

std::shared_ptr<const AnimationClip> AnimationClip::FromJson(const nlohmann::json& json, std::string name,
                                                             std::string file, std::string& error,
                                                             std::vector<std::string>& warnings) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->file = std::move(file);
    auto fail = [&](const std::string& what) {
        error = clip->file + ": " + what;
        return nullptr;
    };
    if (!json.is_object()) return fail("expected an object with \"curves\", got " + JsonKind(json));
    for (const auto& item : json.items())
        if (item.key() != "length" && item.key() != "wrap" && item.key() != "curves" &&
            item.key() != "events")
            return fail("unknown key '" + item.key() + "'");

    float longestKey = 0.0f;
    if (json.contains("curves")) {
        const nlohmann::json& curves = json["curves"];
        if (!curves.is_array()) return fail("\"curves\" must be an array");
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const nlohmann::json& entry = curves[i];
            std::string place = "curve " + std::to_string(i);
            auto warn = [&](const std::string& what) {
                warnings.push_back(clip->file + ": " + place + ": " + what);
            };
            if (!entry.is_object() || !entry.contains("part") || !entry["part"].is_string() ||
                !entry.contains("property") || !entry["property"].is_string()) {
                warn("needs a \"part\" and a \"property\" string; left out");
                continue;
            }
            ClipCurve curve;
            curve.part = entry["part"].get<std::string>();
            const std::string property = entry["property"].get<std::string>();
            place += " (" + (curve.part.empty() ? std::string("the animator's object") : curve.part) + " " +
                     property + ")";
            curve.place = place;
            if (!ClipChannelFromName(property, curve.channel)) {
                warn("unknown property; left out");
                continue;
            }
            nlohmann::json keys = nlohmann::json::object();
            if (entry.contains("keys")) keys["keys"] = entry["keys"];
            std::string curveError;
            std::optional<AnimationCurve> read = CurveFromJson(keys, curveError);
            if (!read) {
                warn(curveError + "; left out");
                continue;
            }
            if (read->length() == 0) {
                warn("no keys; left out");
                continue;
            }
            longestKey = std::max(longestKey, read->keys().back().time);
            curve.curve = std::move(*read);
            clip->curves.push_back(std::move(curve));
        }
    }

    const bool hasLength = json.contains("length");
    const nlohmann::json length = hasLength ? json["length"] : nlohmann::json();
    if (hasLength &&
        (!length.is_number() || !std::isfinite(length.get<double>()) || length.get<double>() < 0.0))
        return fail("\"length\" must be a number of seconds, got " + length.dump());
    clip->length = hasLength ? length.get<float>() : 0.0f;
    if (clip->length <= 0.0f) {
        clip->length = longestKey > 0.0f ? longestKey : 1.0f;
        warnings.push_back(clip->file + ": length " + (hasLength ? length.dump() : std::string("missing")) +
                           "; taken as " + std::to_string(clip->length) + " s from the keys");
    }

    if (json.contains("wrap")) {
        const nlohmann::json& wrap = json["wrap"];
        const std::string w = wrap.is_string() ? wrap.get<std::string>() : std::string();
        if (w == "once")
            clip->wrap = ClipWrap::Once;
        else if (w == "loop")
            clip->wrap = ClipWrap::Loop;
        else if (w == "pingPong")
            clip->wrap = ClipWrap::PingPong;
        else
            return fail("\"wrap\" must be \"once\", \"loop\" or \"pingPong\", got " + wrap.dump());
    }
    if (json.contains("events"))
        if (std::string e = ReadAnimatorEvents(json["events"], clip->file, "", clip->events); !e.empty()) {
            error = e;
            return nullptr;
        }
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& requested, std::string& error) {
    std::string name = requested;
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    if (!PlainClipName(name)) {
        error = "animation clip name '" + requested + "' is not a plain file name";
        return nullptr;
    }
    auto path = Assets::Resolve("animations/" + name + ".json");
    if (!path) {
        error = "animation clip name '" + requested + "' leaves the asset folder";
        return nullptr;
    }
    auto& cache = LoadedAnimationClips();
    if (auto it = cache.find(*path); it != cache.end()) return it->second;
    auto json = ReadJsonFile(*path, error);
    if (!json) return nullptr;
    std::vector<std::string> warnings;
    auto clip = FromJson(*json, name, *path, error, warnings);
    for (const std::string& w : warnings)
        Log::Warning(w);
    if (clip) cache[*path] = clip;
    return clip;
}

void AnimationClip::UnloadUnused() {
    std::erase_if(LoadedAnimationClips(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

} // namespace engine
