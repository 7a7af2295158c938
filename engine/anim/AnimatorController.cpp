#include "engine/anim/AnimatorController.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

namespace engine {

// Returns the index of the first match, or -1. The reader relies on the -1 twice: to refuse a
// second state of the same name, and to refuse a default state or transition that names a state
// the layer lacks.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// A linear search by exact name, giving -1 on a miss. The index is what conditions store, so the
// order of parameters must not change once transitions have been read.
int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

const char* ParameterTypeName(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Bool:
        return "bool";
    case AnimatorParameterType::Int:
        return "int";
    case AnimatorParameterType::Float:
        return "float";
    case AnimatorParameterType::Trigger:
        return "trigger";
    }
    // Reached if the value is none of the enumerators, so a message can still be built from it.
    return "?";
}

namespace {

using nlohmann::json;

// Reads one controller file; every message starts with the file and the place inside it.
class ControllerReader {
public:
    // Takes the file name by value and moves it into the member, so the reader does not depend on
    // the caller's string staying alive.
    explicit ControllerReader(std::string file) : file_(std::move(file)) {}

    // Fills out and returns an empty string, or returns the first problem and leaves out partly
    // filled. The caller must then discard it, as AnimatorController::FromJson does.
    std::string Read(const json& root, AnimatorController& out) {
        if (!root.is_object()) return Fail("", "expected an object with \"layers\", got " + JsonKind(root));
        if (auto e = OnlyKeys(root, "", {"parameters", "layers"}); !e.empty()) return e;
        if (root.contains("parameters")) {
            const json& list = root["parameters"];
            if (!list.is_array()) return Fail("", "\"parameters\" must be an array");
            for (std::size_t i = 0; i < list.size(); ++i)
                if (auto e = ReadParameter(list[i], i, out); !e.empty()) return e;
        }
        // Layers are required and may not be empty, while parameters may be left out. The tests
        // run from left to right because operator[] on a const json object needs the key to exist.
        if (!root.contains("layers") || !root["layers"].is_array() || root["layers"].empty())
            return Fail("", "\"layers\" must be an array of at least one layer");
        const json& layers = root["layers"];
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // The layer is appended before it is read, so inside ReadLayer the last element of
            // controller.layers is the one being filled. The reference from back() stays valid
            // because ReadLayer gets the controller as const and adds no layer.
            out.layers.emplace_back();
            if (auto e = ReadLayer(layers[i], i, out, out.layers.back()); !e.empty()) return e;
        }
        return {};
    }

    std::string ReadEvents(const json& list, const std::string& where, std::vector<AnimatorEvent>& events) {
        if (!list.is_array()) return Fail(where, "\"events\" must be an array");
        AnimatorState state;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (auto e = ReadEvent(list[i], where + ", event " + std::to_string(i), state); !e.empty())
                return e;
        events.insert(events.end(), state.events.begin(), state.events.end());
        std::stable_sort(events.begin(), events.end(),
                         [](const AnimatorEvent& a, const AnimatorEvent& b) { return a.time < b.time; });
        return {};
    }

private:
    // Joins file, place and problem, leaving out the place when it is empty: "hero.json: layer
    // 'Base': declared twice", but "hero.json: \"parameters\" must be an array" for the root.
    std::string Fail(const std::string& where, const std::string& what) const {
        return file_ + ": " + (where.empty() ? "" : where + ": ") + what;
    }

    // Refuses keys outside the given list, so a misspelt optional key such as "exittime" is an
    // error and does not silently leave the default in force. A key added to the format must also
    // be added to the list its reader passes here.
    std::string OnlyKeys(const json& object, const std::string& where,
                         std::initializer_list<const char*> keys) {
        for (auto& [key, value] : object.items()) {
            const std::string& name = key; // clang 14 cannot capture a structured binding
            bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return name == k; });
            if (!known) return Fail(where, "unknown key '" + key + "'");
        }
        return {};
    }

    // A required non-empty string.
    std::string Name(const json& object, const char* key, const std::string& where, std::string& out) {
        if (!object.contains(key) || !object[key].is_string() ||
            object[key].get_ref<const std::string&>().empty())
            return Fail(where, std::string("needs a \"") + key + "\" string");
        out = object[key].get<std::string>();
        return {};
    }

    // An optional finite number within [low, high].
    std::string Number(const json& object, const char* key, const std::string& where, float low, float high,
                       const std::string& range, float& out) {
        // An absent key succeeds and leaves out as it was, so the defaults are those of the struct
        // being filled. Callers that require the key test for it themselves.
        if (!object.contains(key)) return {};
        const json& value = object[key];
        // A value that is not a number becomes NaN, so the one finiteness test below rejects it
        // along with real out-of-range values. The check is done in double: 1e39 is compared with
        // the float limits before the cast, not after it.
        double v = value.is_number() ? value.get<double>() : std::nan("");
        if (!std::isfinite(v) || v < low || v > high)
            return Fail(where, std::string("\"") + key + "\" must be a number" +
                                   (range.empty() ? "" : " " + range) + ", got " +
                                   (value.is_number() ? value.dump() : JsonKind(value)));
        out = static_cast<float>(v);
        return {};
    }

    // An absent key keeps the value the caller put in out, which lets ReadLayer choose a default
    // that depends on the layer's index.
    std::string Flag(const json& object, const char* key, const std::string& where, bool& out) {
        if (!object.contains(key)) return {};
        if (!object[key].is_boolean())
            return Fail(where, std::string("\"") + key + "\" must be true or false");
        out = object[key].get<bool>();
        return {};
    }

    // Builds the parameter in a local and appends it after the last check. Messages name it by
    // index until its name is known, and by name from then on.
    std::string ReadParameter(const json& entry, std::size_t index, AnimatorController& out) {
        std::string where = "parameter " + std::to_string(index);
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        AnimatorParameter p;
        if (auto e = Name(entry, "name", where, p.name); !e.empty()) return e;
        where = "parameter '" + p.name + "'";
        if (auto e = OnlyKeys(entry, where, {"name", "type", "default"}); !e.empty()) return e;
        // A missing or non-string type becomes the empty string, which matches none of the names
        // below and so ends in the same message as an unknown type.
        std::string type =
            entry.contains("type") && entry["type"].is_string() ? entry["type"].get<std::string>() : "";
        if (type == "bool")
            p.type = AnimatorParameterType::Bool;
        else if (type == "int")
            p.type = AnimatorParameterType::Int;
        else if (type == "float")
            p.type = AnimatorParameterType::Float;
        else if (type == "trigger")
            p.type = AnimatorParameterType::Trigger;
        else
            return Fail(where, "\"type\" must be \"bool\", \"int\", \"float\" or \"trigger\"");
        // The new parameter is not in the list yet, so a hit here is an earlier one of the same
        // name.
        if (out.FindParameter(p.name) >= 0) return Fail(where, "declared twice");
        if (entry.contains("default")) {
            const json& d = entry["default"];
            // Each case stores whether the JSON kind fits and reads the value only if it does,
            // since get on a mismatched kind throws. Without a "default" key the value stays as
            // the struct initialised it.
            bool ok = false;
            switch (p.type) {
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger:
                if ((ok = d.is_boolean())) p.defaultValue.b = d.get<bool>();
                break;
            case AnimatorParameterType::Int:
                // Whole numbers written with a decimal point do not count as int: 3 is accepted
                // here and 3.0 is not. The float case takes both.
                if ((ok = IsInt(d))) p.defaultValue.i = d.get<int>();
                break;
            case AnimatorParameterType::Float:
                if ((ok = d.is_number() && std::isfinite(d.get<double>()))) p.defaultValue.f = d.get<float>();
                break;
            }
            if (!ok)
                return Fail(where,
                            std::string("\"default\" does not suit the type ") + ParameterTypeName(p.type));
        }
        out.parameters.push_back(std::move(p));
        return {};
    }

    static bool IsNumberList(const json& value) {
        if (!value.is_array() || value.size() < 2 || value.size() > 3) return false;
        for (const json& n : value)
            if (!n.is_number() || !std::isfinite(n.get<double>())) return false;
        return true;
    }

    // True for a JSON integer that fits an int. The library reports unsigned values as integers
    // too, so they are tested first as uint64: 18446744073709551615 read as int64 would turn into
    // -1 and pass the range test. 3000000000 is refused by the first comparison.
    bool IsInt(const json& value) {
        if (!value.is_number_integer()) return false;
        if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<int>::max();
        auto v = value.get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    }

    // Reads the states first, then resolves the default state and the transitions against them.
    // The layer is already the last element of controller.layers at this point.
    std::string ReadLayer(const json& entry, std::size_t index, const AnimatorController& controller,
                          AnimatorLayer& layer) {
        std::string where = "layer " + std::to_string(index);
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        if (auto e = Name(entry, "name", where, layer.name); !e.empty()) return e;
        where = "layer '" + layer.name + "'";
        if (auto e =
                OnlyKeys(entry, where, {"name", "weight", "defaultState", "ikPass", "states", "transitions"});
            !e.empty())
            return e;
        // Stops one short of the end to skip the layer being read, which would otherwise match
        // itself. With three layers appended, only 0 and 1 are compared.
        for (std::size_t i = 0; i + 1 < controller.layers.size(); ++i)
            if (controller.layers[i].name == layer.name) return Fail(where, "declared twice");
        if (auto e = Number(entry, "weight", where, 0.0f, 1.0f, "from 0 to 1", layer.weight); !e.empty())
            return e;
        // Tested on the stored value after Number, so writing a weight of 1 for the first layer is
        // allowed and any other number is refused.
        if (index == 0 && layer.weight != 1.0f) return Fail(where, "the first layer's weight is always 1");
        // The first layer gets the look-at pass unless the file turns it off; later layers get it
        // if the file asks. This must come before Flag, which overwrites it when the key is
        // present.
        layer.ikPass = index == 0;
        if (auto e = Flag(entry, "ikPass", where, layer.ikPass); !e.empty()) return e;

        if (!entry.contains("states") || !entry["states"].is_array() || entry["states"].empty())
            return Fail(where, "\"states\" must be an array of at least one state");
        const json& states = entry["states"];
        for (std::size_t i = 0; i < states.size(); ++i)
            if (auto e = ReadState(states[i], i, where, layer); !e.empty()) return e;

        if (entry.contains("defaultState")) {
            const json& d = entry["defaultState"];
            if (!d.is_string()) return Fail(where, "\"defaultState\" must be a state name");
            // FindState's -1 goes straight into the layer, and the test below then fails the whole
            // read, so a controller that loads does not carry it. Without the key, the field keeps
            // its initial value.
            layer.defaultState = layer.FindState(d.get<std::string>());
            if (layer.defaultState < 0)
                return Fail(where, "defaultState: no state '" + d.get<std::string>() + "' in this layer");
        }

        // One list per state, empty ones included, so the lists can be indexed by state number. It
        // has to follow the states and precede ReadTransition, which indexes it without growing
        // it.
        layer.stateTransitions.assign(layer.states.size(), {});
        if (entry.contains("transitions")) {
            const json& list = entry["transitions"];
            if (!list.is_array()) return Fail(where, "\"transitions\" must be an array");
            for (std::size_t i = 0; i < list.size(); ++i)
                if (auto e = ReadTransition(list[i], i, where, controller, layer); !e.empty()) return e;
        }
        return {};
    }

    std::string ReadState(const json& entry, std::size_t index, const std::string& layerWhere,
                          AnimatorLayer& layer) {
        std::string where = layerWhere + ", state " + std::to_string(index);
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        AnimatorState state;
        if (auto e = Name(entry, "name", where, state.name); !e.empty()) return e;
        where = layerWhere + ", state '" + state.name + "'";
        if (auto e = OnlyKeys(entry, where, {"name", "length", "loop", "speed", "events", "clip"});
            !e.empty())
            return e;
        if (state.name == "any") return Fail(where, "\"any\" is reserved for transitions from any state");
        if (layer.FindState(state.name) >= 0) return Fail(where, "declared twice");
        const float huge = std::numeric_limits<float>::max();
        if (auto e = Number(entry, "length", where, 0.0f, huge, "greater than 0", state.length); !e.empty())
            return e;
        if (state.length <= 0.0f)
            return Fail(where, "\"length\" must be a number greater than 0, got " + entry["length"].dump());
        if (auto e = Number(entry, "speed", where, -huge, huge, "", state.speed); !e.empty()) return e;
        if (auto e = Flag(entry, "loop", where, state.loop); !e.empty()) return e;
        if (entry.contains("events"))
            if (auto e = ReadEvents(entry["events"], where, state.events); !e.empty()) return e;
        if (entry.contains("clip")) {
            std::string clipName, error;
            if (auto e = Name(entry, "clip", where, clipName); !e.empty()) return e;
            state.clip = AnimationClip::Load(clipName, error);
            if (!state.clip) Log::Warning(Fail(where, "clip '" + clipName + "' plays nothing: " + error));
        }
        if (state.clip) {
            if (!entry.contains("length")) state.length = state.clip->length;
            state.events.insert(state.events.end(), state.clip->events.begin(), state.clip->events.end());
            std::stable_sort(state.events.begin(), state.events.end(),
                             [](const AnimatorEvent& a, const AnimatorEvent& b) { return a.time < b.time; });
        }
        layer.states.push_back(std::move(state));
        return {};
    }

    // The event is added to the state in file order; ReadState sorts the list once it is complete.
    std::string ReadEvent(const json& entry, const std::string& where, AnimatorState& state) {
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        if (auto e = OnlyKeys(entry, where, {"time", "operation", "arg"}); !e.empty()) return e;
        AnimatorEvent event;
        // Number treats an absent key as fine, so the required time needs its own test first.
        if (!entry.contains("time")) return Fail(where, "needs a \"time\"");
        if (auto e = Number(entry, "time", where, 0.0f, 1.0f, "from 0 to 1", event.time); !e.empty())
            return e;
        if (auto e = Name(entry, "operation", where, event.operation); !e.empty()) return e;
        if (entry.contains("arg")) {
            const json& arg = entry["arg"];
            // The JSON spelling picks the type of the argument: 3 is stored as an int and 3.0 as a
            // float. An integer too large for an int is not a float to the library either, so it
            // falls through to the error. Without "arg" the argument keeps its initial value.
            if (IsInt(arg))
                event.argument = arg.get<int>();
            else if (arg.is_number_float() && std::isfinite(arg.get<double>()))
                event.argument = arg.get<float>();
            else if (arg.is_string())
                event.argument = arg.get<std::string>();
            else if (IsNumberList(arg))
                event.argument = arg.get<std::vector<float>>(); // operations of two or three numbers
            else
                return Fail(
                    where,
                    "\"arg\" must be an int, a float, a string or a list of two or three numbers, got " +
                        JsonKind(arg));
        }
        state.events.push_back(std::move(event));
        return {};
    }

    // Stores the transition with indexes in place of names and files it under its source state or
    // under the any-state list. It needs the layer's states, the sized stateTransitions and the
    // controller's parameters to be ready.
    std::string ReadTransition(const json& entry, std::size_t index, const std::string& layerWhere,
                               const AnimatorController& controller, AnimatorLayer& layer) {
        std::string where = layerWhere + ", transition " + std::to_string(index);
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        // Reads the names leniently because they are wanted for the message prefix before they
        // have been checked. An entry without "to" is reported as "transition 2 (Idle -> ?)".
        auto text = [&](const char* key) {
            return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>()
                                                                 : std::string("?");
        };
        where += " (" + text("from") + " -> " + text("to") + ")";
        if (auto e = OnlyKeys(
                entry, where,
                {"from", "to", "conditions", "exitTime", "duration", "fixedDuration", "offset", "toSelf"});
            !e.empty())
            return e;

        AnimatorTransition t;
        std::string from, to;
        if (auto e = Name(entry, "from", where, from); !e.empty()) return e;
        if (auto e = Name(entry, "to", where, to); !e.empty()) return e;
        // For "any" the field is left at its initial value, which the comparisons with kAnyState
        // further down depend on.
        if (from != "any") {
            t.from = layer.FindState(from);
            if (t.from < 0) return Fail(where, "from: no state '" + from + "' in this layer");
        }
        t.to = layer.FindState(to);
        if (t.to < 0) return Fail(where, "to: no state '" + to + "' in this layer");

        const float huge = std::numeric_limits<float>::max();
        if (entry.contains("exitTime")) {
            // The presence of the key is recorded apart from its value, so an exit time of 0
            // differs from having none.
            t.hasExitTime = true;
            if (auto e = Number(entry, "exitTime", where, 0.0f, huge, "of at least 0", t.exitTime);
                !e.empty())
                return e;
        }
        if (auto e = Number(entry, "duration", where, 0.0f, huge, "of at least 0", t.duration); !e.empty())
            return e;
        if (auto e = Flag(entry, "fixedDuration", where, t.fixedDuration); !e.empty()) return e;
        if (auto e = Number(entry, "offset", where, 0.0f, 1.0f, "from 0 to 1", t.offset); !e.empty())
            return e;
        if (auto e = Flag(entry, "toSelf", where, t.toSelf); !e.empty()) return e;
        // Judged by the key being there, not by its value: "toSelf": false on a transition from a
        // named state is refused as well.
        if (entry.contains("toSelf") && t.from != AnimatorTransition::kAnyState)
            return Fail(where, "\"toSelf\" applies only to transitions from \"any\"");

        if (entry.contains("conditions")) {
            const json& list = entry["conditions"];
            if (!list.is_array()) return Fail(where, "\"conditions\" must be an array");
            for (std::size_t i = 0; i < list.size(); ++i) {
                // The condition is appended first and filled in place; on failure the whole local
                // transition is dropped with it.
                t.conditions.emplace_back();
                if (auto e = ReadCondition(list[i], where + ", condition " + std::to_string(i), controller,
                                           t.conditions.back());
                    !e.empty())
                    return e;
            }
        }
        // With neither, nothing would say when the transition is to be taken. An empty
        // "conditions" array counts as having none.
        if (t.conditions.empty() && !t.hasExitTime) return Fail(where, "needs conditions or an \"exitTime\"");

        // Taken before the push_back below, so it is the index the transition is about to get. If
        // the file lists Idle -> Run, any -> Hit, Run -> Idle, the slots are 0, 1 and 2: Idle's
        // list holds 0, the any-state list 1 and Run's list 2. Both kinds of list therefore keep
        // file order.
        int slot = static_cast<int>(layer.transitions.size());
        if (t.from == AnimatorTransition::kAnyState)
            layer.anyStateTransitions.push_back(slot);
        else
            layer.stateTransitions[static_cast<std::size_t>(t.from)].push_back(slot);
        layer.transitions.push_back(std::move(t));
        return {};
    }

    // The parameter is resolved first because its type decides which modes fit, whether a value is
    // needed and which threshold field receives it.
    std::string ReadCondition(const json& entry, const std::string& where,
                              const AnimatorController& controller, AnimatorCondition& c) {
        if (!entry.is_object()) return Fail(where, "expected an object, got " + JsonKind(entry));
        if (auto e = OnlyKeys(entry, where, {"parameter", "mode", "value"}); !e.empty()) return e;
        std::string name, mode;
        if (auto e = Name(entry, "parameter", where, name); !e.empty()) return e;
        c.parameter = controller.FindParameter(name);
        if (c.parameter < 0) return Fail(where, "no parameter '" + name + "' is declared");
        const AnimatorParameterType type = controller.parameters[static_cast<std::size_t>(c.parameter)].type;
        if (auto e = Name(entry, "mode", where, mode); !e.empty()) return e;

        // Built on the first call and shared by later ones. A new mode needs an entry here, a
        // place in the switch below and a mention in the error text.
        static const std::map<std::string, AnimatorConditionMode, std::less<>> modes = {
            {"true", AnimatorConditionMode::True},       {"false", AnimatorConditionMode::False},
            {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
            {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual},
            {"trigger", AnimatorConditionMode::Trigger},
        };
        auto found = modes.find(mode);
        if (found == modes.end())
            return Fail(where, "unknown mode '" + mode +
                                   "' (true, false, greater, less, equals, notEqual or trigger)");
        c.mode = found->second;

        const bool numeric = type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
        // True and false go with bool parameters, trigger with triggers, and the four comparisons
        // in the default branch with int and float. A bool tested with "equals" is refused,
        // although the parameter exists.
        bool suits = false;
        switch (c.mode) {
        case AnimatorConditionMode::True:
        case AnimatorConditionMode::False:
            suits = type == AnimatorParameterType::Bool;
            break;
        case AnimatorConditionMode::Trigger:
            suits = type == AnimatorParameterType::Trigger;
            break;
        default:
            suits = numeric;
            break;
        }
        if (!suits)
            return Fail(where, "mode '" + mode + "' does not suit the " + ParameterTypeName(type) +
                                   " parameter '" + name + "'");

        // Bool and trigger conditions are complete without a threshold, so a value is refused, not
        // ignored.
        if (!numeric) {
            if (entry.contains("value")) return Fail(where, "mode '" + mode + "' takes no \"value\"");
            return {};
        }
        if (!entry.contains("value")) return Fail(where, "mode '" + mode + "' needs a \"value\"");
        const json& value = entry["value"];
        // Int parameters have their own threshold and do not pass through float, which cannot hold
        // every int: 16777217 would become 16777216 and "equals" would test the wrong number. A
        // value of 2.5 is refused, not rounded.
        if (type == AnimatorParameterType::Int) {
            if (!IsInt(value))
                return Fail(where, "the int parameter '" + name + "' needs an integer \"value\"");
            c.intThreshold = value.get<int>();
            return {};
        }
        // The key is known to be present here, so Number's silent success on an absent key cannot
        // occur. The empty range text leaves the message as plain "must be a number".
        return Number(entry, "value", where, -std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::max(), "", c.threshold);
    }

    std::string file_;
};

} // namespace

std::string ReadAnimatorEvents(const nlohmann::json& list, const std::string& file, const std::string& where,
                               std::vector<AnimatorEvent>& events) {
    return ControllerReader(file).ReadEvents(list, where, events);
}

namespace {

// Refuses separators of both styles and the two directory names, so the name cannot add a folder
// to the path built from it. Dots inside a name are fine: "hero.v2" passes.
bool PlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// The cache, keyed by resolved path. The comma expression runs AddUnloadHook for its effect and
// yields true, so the static's one-time initialisation registers the hook once however often this
// is called.
std::map<std::string, std::shared_ptr<const AnimatorController>>& LoadedControllers() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    // Registered with the first use, so a program that never loads a controller has no hook.
    [[maybe_unused]] static const bool hooked =
        (Assets::AddUnloadHook([] { AnimatorControllerRef::UnloadUnused(); }), true);
    return cache;
}

} // namespace

// Returns null and a message on failure, or the controller and an empty error on success; whatever
// error held before is overwritten. It does not touch the cache.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& json,
                                                                       std::string name, std::string file,
                                                                       std::string& error) {
    auto controller = std::make_shared<AnimatorController>();
    controller->name = std::move(name);
    controller->file = std::move(file);
    // Uses controller->file because the file argument has been moved from by now.
    error = ControllerReader(controller->file).Read(json, *controller);
    if (!error.empty()) return nullptr;
    return controller;
}

AnimatorControllerRef AnimatorControllerRef::Load(const std::string& requested, std::string* errorOut) {
    // Reports through exactly one channel: a caller that passes errorOut gets the text and nothing
    // is logged here. Either way the result is an empty reference.
    auto fail = [&](const std::string& message) {
        if (errorOut)
            *errorOut = message;
        else
            Log::Error(message);
        return AnimatorControllerRef();
    };
    std::string name = requested;
    // "hero" and "hero.json" both become "hero" and share one cache entry. The length test leaves
    // a bare ".json" alone, which would otherwise shrink to an empty name. Messages about the name
    // use the requested spelling.
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    if (!PlainName(name))
        return fail("Animator controller name '" + requested + "' is not a plain file name");
    auto path = Assets::Resolve("animators/" + name + ".json");
    if (!path) return fail("Animator controller name '" + requested + "' leaves the asset folder");

    auto& cache = LoadedControllers();
    // A hit returns the shared controller without reading the file again, so later edits to the
    // file show up only after the entry has been unloaded.
    if (auto it = cache.find(*path); it != cache.end()) return AnimatorControllerRef(it->second);
    std::string error;
    auto json = ReadJsonFile(*path, error);
    if (!json) return fail(error);
    auto controller = AnimatorController::FromJson(*json, name, *path, error);
    if (!controller) return fail(error);
    // Reached on success alone. A failed load leaves no entry, so the next request reads the file
    // again and can succeed once it is corrected.
    cache[*path] = controller;
    return AnimatorControllerRef(std::move(controller));
}

// Builds a controller from JSON in memory. The name also stands in for the file in messages, and
// the result is not cached, so two calls with the same name give two separate controllers.
AnimatorControllerRef AnimatorControllerRef::FromJson(const nlohmann::json& json, const std::string& name,
                                                      std::string* errorOut) {
    std::string error;
    auto controller = AnimatorController::FromJson(json, name, name, error);
    if (!controller) {
        if (errorOut)
            *errorOut = error;
        else
            Log::Error(error);
        return {};
    }
    return AnimatorControllerRef(std::move(controller));
}

// A count of 1 means the cache's own pointer is the last one. A controller held by two references
// counts 3 and stays; when both are gone it drops to 1 and the next call removes it.
void AnimatorControllerRef::UnloadUnused() {
    std::erase_if(LoadedControllers(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

// Counts controllers nobody uses any more as well, until UnloadUnused removes them.
std::size_t AnimatorControllerRef::cachedCount() {
    return LoadedControllers().size();
}

// Null clears the field and a string loads the controller of that name. On an error the field
// keeps its previous controller, because the new one is assigned after the load has succeeded.
std::string FieldTraits<AnimatorControllerRef>::Load(AnimatorControllerRef& field,
                                                     const nlohmann::json& value, LoadContext&) {
    if (value.is_null()) {
        field = AnimatorControllerRef();
        return {};
    }
    if (!value.is_string()) return "expected a controller file name, got " + JsonKind(value);
    std::string error;
    // Passing the error string keeps Load from logging, so the problem is reported through the
    // returned message instead.
    AnimatorControllerRef loaded = AnimatorControllerRef::Load(value.get<std::string>(), &error);
    if (!loaded) return error;
    field = std::move(loaded);
    return {};
}

} // namespace engine
