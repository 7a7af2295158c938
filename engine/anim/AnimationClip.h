#pragma once
// Animation clips: assets/animations/NAME.json, loaded once and shared by every controller state
// that plays them. A clip holds curves over time for named parts under the animator's object:
//
// {
//   "length": 2,                        seconds (> 0; 0 or none: the last key's time)
//   "wrap": "loop",                     once (default) | loop | pingPong
//   "curves": [
//     {"part": "Body/Tail", "property": "rotation.y", "keys": [[0, 0], [1, 25], [2, 0]]},
//     {"part": "", "property": "position.z", "keys": [[0, 0, 0, 1.5], [2, 3, 1.5, 0]]}
//   ],
//   "events": [{"time": 0.5, "operation": "Bark"}]   as in controller states, normalised
// }
//
// "part" is a path of child names below the animator's object ("" is the object itself). Keys
// are those of engine/math's curves: [time, value] or [time, value, in, out] (slopes per second).
// Properties, all over the part's rest pose (its local pose when the animator first posed it, or
// whatever other code last set it to):
//   position.x|y|z   offset added to the rest position, in the parent's space
//   rotation.x|y|z   Euler degrees turned after the rest rotation
//   scale.x|y|z      factor on the rest scale (1: as at rest)
//   active           the part is active while the value is at least 0.5
//   color.r|g|b|a    the colour of the part's renderer's first material
//
// Bad content does not stop a clip: a curve with no keys or an unknown property is left out and a
// length of 0 is taken from the keys, each with one warning naming the file and the place; a part
// that does not exist is warned about by the animator that plays the clip.

#include "engine/anim/AnimatorController.h"
#include "engine/math/AnimationCurve.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class ClipWrap { Once, Loop, PingPong };

// What a curve drives; the order is the layout of a part's channels in a pose.
enum class ClipChannel : std::uint8_t {
    PositionX,
    PositionY,
    PositionZ,
    RotationX,
    RotationY,
    RotationZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    Active,
    ColorR,
    ColorG,
    ColorB,
    ColorA,
};
inline constexpr int kClipChannelCount = 14;

struct ClipCurve {
    std::string part;
    ClipChannel channel = ClipChannel::PositionX;
    AnimationCurve curve;
    std::string place; // "curve 3 (Body/Tail rotation.y)", for messages
};

struct AnimationClip {
    std::string name;
    std::string file;
    float length = 1.0f;
    ClipWrap wrap = ClipWrap::Once;
    std::vector<ClipCurve> curves;
    std::vector<AnimatorEvent> events; // normalised times, sorted

    // Where in the clip a time since its start falls, by the wrap mode.
    float WrapTime(double seconds) const;

    // Reads a clip; problems that leave the rest playable go to warnings (one line each, naming
    // the file and the place). Null with error set when the file is not a clip at all.
    static std::shared_ptr<const AnimationClip> FromJson(const nlohmann::json& json, std::string name,
                                                         std::string file, std::string& error,
                                                         std::vector<std::string>& warnings);
    // Loads (once, then cached) assets/animations/NAME.json, logging its warnings once.
    static std::shared_ptr<const AnimationClip> Load(const std::string& name, std::string& error);
    static void UnloadUnused();
};

// "rotation.y" -> RotationY; false for an unknown property.
bool ClipChannelFromName(const std::string& property, ClipChannel& channel);

} // namespace engine
