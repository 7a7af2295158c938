#pragma once
// Animator controllers: assets/animators/NAME.json, loaded once and shared by every animator
// that names them. The file:
//
// {
//   "parameters": [                                   optional
//     {"name": "isWalking", "type": "bool", "default": false},
//     {"name": "Throw", "type": "trigger"}            bool | int | float | trigger
//   ],
//   "layers": [                                       at least one; the first is the base layer
//     {"name": "Base",
//      "weight": 1,                                   optional, 0..1, default 1; always 1 on the first
//      "defaultState": "Idle",                        optional, default the first state
//      "ikPass": true,                                optional; the look-at pass runs for this layer
//                                                     (default: on for the first layer only)
//      "states": [                                    at least one
//        {"name": "Idle", "length": 2, "loop": true}, length in seconds (> 0, default 1)
//        {"name": "Throw", "length": 1.5, "loop": false, "speed": 1,
//         "events": [{"time": 0.4, "operation": "ThrowRose", "arg": 1}]}
//      ],
//      "transitions": [
//        {"from": "Idle", "to": "Throw",
//         "conditions": [{"parameter": "Throw", "mode": "trigger"}], "duration": 0.1},
//        {"from": "Throw", "to": "Idle", "exitTime": 1.0, "duration": 0.25, "fixedDuration": true},
//        {"from": "any", "to": "Hit", "conditions": [{"parameter": "hits", "mode": "greater", "value": 0}]}
//      ]}
//   ]
// }
//
// States: "loop" (default false), "speed" (default 1, multiplies the animator's speed) and
// "clip" (an animation clip, see AnimationClip.h, played in the state's own seconds; a state
// without "length" takes the clip's; a clip that cannot be read is warned about once and the
// state plays without it).
// Events: "time" is normalised (0..1), "operation" is called on every behaviour of the
// animator's object that has it, with "arg" (an int, a float, a string, or a list of two or
// three numbers for operations that take that many; optional). An event
// fires when the state's time passes it: on a looping state once each pass (an event at 1 ends
// a pass, one at 0 starts it), on a one-shot state once. A state entered at a time fires the
// events at that time; running backwards fires none. No receiver on the object is warned once.
// Transitions: "from" names a state of the same layer, or "any" (any state but the target
// itself, unless "toSelf": true). All "conditions" must hold; a transition needs conditions or
// an "exitTime" (normalised time of the source state; on a looping state it is met each time
// the state passes that point, on a one-shot state from that point on). "duration" (default 0)
// is a fraction of the source state's length, or seconds with "fixedDuration": true; "offset"
// is where the destination starts (normalised, default 0). Transitions are checked after each
// step while no blend is under way: those from "any" first, then the state's own, in file
// order; the first that holds fires.
// Condition modes: "true" / "false" (bool), "greater" / "less" / "equals" / "notEqual" with a
// "value" (int or float parameter; an integer value for an int), "trigger" (trigger; the
// transition that fires consumes it).
// A state may not be called "any". Any other key is an error, as is a name that is declared
// twice or a reference to a state or parameter that does not exist.

#include "engine/core/TypeInfo.h"
#include "engine/scene/Registry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };
const char* ParameterTypeName(AnimatorParameterType type); // "bool", "int", ...

// The value of one parameter; bool and trigger parameters use b.
struct AnimatorParameterValue {
    bool b = false;
    int i = 0;
    float f = 0.0f;
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    AnimatorParameterValue defaultValue;
};

enum class AnimatorConditionMode { True, False, Greater, Less, Equals, NotEqual, Trigger };

struct AnimatorCondition {
    int parameter = -1;
    AnimatorConditionMode mode = AnimatorConditionMode::True;
    float threshold = 0.0f; // float parameters
    int intThreshold = 0;   // int parameters
};

struct AnimatorEvent {
    float time = 0.0f; // normalised, 0..1
    std::string operation;
    Argument argument;
};

struct AnimationClip;

struct AnimatorState {
    std::string name;
    float length = 1.0f; // seconds at speed 1
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimatorEvent> events;         // sorted by time, the clip's among them
    std::shared_ptr<const AnimationClip> clip; // what it moves; none: it moves nothing
};

// Reads a list of events (the form above) into events, sorted by time; the message names file
// and where.
std::string ReadAnimatorEvents(const nlohmann::json& list, const std::string& file, const std::string& where,
                               std::vector<AnimatorEvent>& events);

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    float duration = 0.0f;
    bool fixedDuration = false;
    float offset = 0.0f;
    bool toSelf = false;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = 0;
    bool ikPass = false;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    // Indices into transitions, in file order: from any state, and from each state.
    std::vector<int> anyStateTransitions;
    std::vector<std::vector<int>> stateTransitions;

    int FindState(std::string_view stateName) const;
};

struct AnimatorController {
    std::string name; // the file name without ".json"
    std::string file; // where it was read from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view parameterName) const;

    // Builds a controller from its JSON form. On failure returns null and error names file
    // and the place inside it.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& json, std::string name,
                                                              std::string file, std::string& error);
};

// The handle an animator holds; scene files name the controller by file name.
class AnimatorControllerRef {
public:
    AnimatorControllerRef() = default;
    explicit AnimatorControllerRef(std::shared_ptr<const AnimatorController> controller)
        : controller_(std::move(controller)) {}

    // Loads (once, then cached) assets/animators/NAME.json; NAME may end in ".json". Empty on
    // failure, with the message in *error or, without error, in the log.
    static AnimatorControllerRef Load(const std::string& name, std::string* error = nullptr);
    // A controller from JSON in memory (tests, tools); not cached.
    static AnimatorControllerRef FromJson(const nlohmann::json& json, const std::string& name,
                                          std::string* error = nullptr);
    // Drops cached controllers no animator holds (Assets::UnloadUnusedAssets calls it).
    static void UnloadUnused();
    static std::size_t cachedCount();

    explicit operator bool() const { return controller_ != nullptr; }
    const AnimatorController* get() const { return controller_.get(); }
    const AnimatorController* operator->() const { return controller_.get(); }
    const std::shared_ptr<const AnimatorController>& shared() const { return controller_; }
    std::string name() const { return controller_ ? controller_->name : std::string(); }

private:
    std::shared_ptr<const AnimatorController> controller_;
};

template <>
struct FieldTraits<AnimatorControllerRef> {
    static std::string Load(AnimatorControllerRef& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const AnimatorControllerRef& field) { return field ? field.name() : "null"; }
};

} // namespace engine
