#pragma once
// A binding: one call set in a scene file, "on this object's component of this type, call this
// operation with this argument". Buttons, gaze targets and event triggers hold lists of them.
//
//   {"target": "Canvas/Panel", "type": "UIScreen_Manager", "operation": "TriggerUIEvent",
//    "arg": "SelectVRMode"}
//
// `type` may be left out: the call then goes to every component of the target that has the
// operation. The argument is checked against the operation (against each one, without a type)
// when the scene loads, and an operation with a parameter needs its "arg", so a binding that
// loaded always calls something real with a value it takes.

#include "engine/scene/Registry.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

struct Binding {
    Ref<SceneObject> target;
    std::string type; // component type name; empty: every component with the operation
    std::string operation;
    Argument argument;

    // Calls the operation; false (and one log line) when the target is gone or lacks it.
    bool Invoke() const;
    // "Type.Operation", as session scripts name a binding; the operation alone without a type.
    std::string Name() const { return type.empty() ? operation : type + "." + operation; }
};

// Calls each binding in order; one whose target is gone logs and is skipped.
void InvokeAll(const std::vector<Binding>& bindings);
// True when a binding of the list calls "Type.Operation": named so, or through a base type or
// without a type landing on a component of that type.
bool CallsOperation(const std::vector<Binding>& bindings, std::string_view typeDotOperation);

std::string LoadBinding(Binding& binding, const nlohmann::json& value, LoadContext& context);
std::string BindingText(const Binding& binding);

template <>
struct FieldTraits<Binding> {
    static std::string Load(Binding& field, const nlohmann::json& value, LoadContext& context) {
        return LoadBinding(field, value, context);
    }
    static std::string Text(const Binding& field) { return BindingText(field); }
};

} // namespace engine
