#pragma once
// A curve of keys with Hermite segments, for animated values authored in content files.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Tangents are slopes (value per second). An infinite tangent on either side of a segment
// holds the left key's value until the right key (a step).
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys may come in any order; they are stably sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends (zero tangents), so it eases in and out.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // Value at time t: Hermite between the neighbouring keys, the first value before the first
    // key, the last value after the last; 0 with no keys.
    float Evaluate(float t) const;

    // Inserts after any key at the same time, keeping the order; returns its index.
    std::size_t AddKey(const Keyframe& key);
    std::size_t AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }

    const std::vector<Keyframe>& keys() const { return keys_; }
    // Number of keys.
    std::size_t length() const { return keys_.size(); }
    // Time from the first key to the last; 0 with fewer than two keys.
    float duration() const { return keys_.size() < 2 ? 0.0f : keys_.back().time - keys_.front().time; }

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    std::vector<Keyframe> keys_;
};

// Reads {"keys": [k, ...]} where each k is [time, value], [time, value, in, out], or
// {"time": t, "value": v, "in": i, "out": o} with "in" and "out" optional (0 when left out).
// Keys out of time order are sorted, as the constructor does. On failure returns nullopt and
// sets error to one message naming the key by its index, e.g. "curve key 2: expected a number
// for time"; the caller adds the file and field.
std::optional<AnimationCurve> CurveFromJson(const nlohmann::json& json, std::string& error);

// Writes the array form with all four numbers, which CurveFromJson reads back unchanged.
nlohmann::json CurveToJson(const AnimationCurve& curve);

} // namespace engine
