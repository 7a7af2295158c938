/*
 * Stores keys sorted by time, evaluates them as cubic Hermite segments and converts them to and
 * from JSON. The constructor and AddKey keep the order that Evaluate's binary search needs, and
 * the static builders go through the constructor. CurveFromJson checks the document's outline, has
 * ReadKey and ReadNumber fill one key at a time and stops at the first error, so only a fully read
 * list becomes a curve.
 */
#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
bool EarlierThan(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}
} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // Stability matters for keys at one time: between other keys, the last of them supplies the
    // value from that time on, giving a jump.
    std::stable_sort(keys_.begin(), keys_.end(), EarlierThan);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so both keys get a flat slope.
    float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}});
}

std::size_t AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key, EarlierThan);
    auto inserted = keys_.insert(at, key);
    return static_cast<std::size_t>(inserted - keys_.begin());
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    // These two tests also settle a curve with a single key.
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;

    // keys_[i - 1].time <= t < keys_[i].time, so the segment has a positive duration.
    auto right = std::upper_bound(keys_.begin(), keys_.end(), t,
                                  [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k0 = *(right - 1);
    const Keyframe& k1 = *right;
    // Tested before the arithmetic, where an infinite tangent times a zero weight would give NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    // s runs from 0 to 1 over the segment, so the slopes are multiplied by dt to match. With keys
    // (0, 0) and (2, 10), flat tangents and t = 0.5, s is 0.25, h01 is 0.15625 and the result is
    // 1.5625.
    float dt = k1.time - k0.time;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

namespace {
using nlohmann::json;

std::string KeyError(std::size_t index, const std::string& what) {
    return "curve key " + std::to_string(index) + ": " + what;
}

// Reads one number into out; a missing entry (null pointer) leaves the default.
bool ReadNumber(const json* value, const char* name, std::size_t index, float& out, std::string& error) {
    if (value == nullptr) return true;
    if (!value->is_number()) {
        error = KeyError(index, std::string("expected a number for ") + name);
        return false;
    }
    double d = value->get<double>();
    // Checked as a double before narrowing: 1e39 is finite here but does not fit a float.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
        error = KeyError(index, std::string(name) + " is out of range");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// kNames and fields run in parallel, so their orders must match. On failure key may be partly
// filled; CurveFromJson then drops it.
bool ReadKey(const json& entry, std::size_t index, Keyframe& key, std::string& error) {
    static constexpr const char* kNames[] = {"time", "value", "in", "out"};
    float* fields[] = {&key.time, &key.value, &key.inTangent, &key.outTangent};

    if (entry.is_array()) {
        if (entry.size() != 2 && entry.size() != 4) {
            error = KeyError(index, "expected [time, value] or [time, value, in, out], got " +
                                        std::to_string(entry.size()) + " numbers");
            return false;
        }
        for (std::size_t i = 0; i < entry.size(); ++i)
            if (!ReadNumber(&entry[i], kNames[i], index, *fields[i], error)) return false;
        return true;
    }
    if (entry.is_object()) {
        // Names are checked first, so a misspelt "tme" is reported as unknown, not as a missing
        // time.
        for (const auto& item : entry.items()) {
            const std::string& name = item.key();
            if (std::find_if(std::begin(kNames), std::end(kNames),
                             [&](const char* n) { return name == n; }) == std::end(kNames)) {
                error = KeyError(index, "unknown field \"" + name + "\"");
                return false;
            }
        }
        for (std::size_t i = 0; i < 4; ++i) {
            auto it = entry.find(kNames[i]);
            const json* value = it == entry.end() ? nullptr : &*it;
            // Only time and value are required; an absent tangent keeps the 0 of a new Keyframe.
            if (value == nullptr && i < 2) {
                error = KeyError(index, std::string("missing ") + kNames[i]);
                return false;
            }
            if (!ReadNumber(value, kNames[i], index, *fields[i], error)) return false;
        }
        return true;
    }
    error = KeyError(index, "expected an array or an object");
    return false;
}
} // namespace

// An empty "keys" array is valid and gives a curve that evaluates to 0. error is written on
// failure only.
std::optional<AnimationCurve> CurveFromJson(const json& doc, std::string& error) {
    if (!doc.is_object()) {
        error = "curve: expected an object with a \"keys\" array";
        return std::nullopt;
    }
    for (const auto& item : doc.items()) {
        if (item.key() != "keys") {
            error = "curve: unknown field \"" + item.key() + "\"";
            return std::nullopt;
        }
    }
    auto keysIt = doc.find("keys");
    if (keysIt == doc.end() || !keysIt->is_array()) {
        error = "curve: expected a \"keys\" array";
        return std::nullopt;
    }
    std::vector<Keyframe> keys;
    keys.reserve(keysIt->size());
    for (std::size_t i = 0; i < keysIt->size(); ++i) {
        Keyframe key;
        if (!ReadKey((*keysIt)[i], i, key, error)) return std::nullopt;
        keys.push_back(key);
    }
    return AnimationCurve(std::move(keys));
}

nlohmann::json CurveToJson(const AnimationCurve& curve) {
    // Starts as an array, so a curve without keys is written as [] and not null.
    json keys = json::array();
    for (const Keyframe& k : curve.keys())
        keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    return json{{"keys", std::move(keys)}};
}

} // namespace engine
