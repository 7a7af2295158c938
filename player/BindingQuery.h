#pragma once
// How session lines name a binding: "Type.Operation", or "Type.Operation(ARG)" for the one of
// several bindings of an operation whose argument is ARG (left, middle or right throw target).

#include "engine/scene/Binding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct BindingQuery {
    std::string name;               // "Type.Operation"
    std::optional<std::string> arg; // ARG as written, when given
};

// Empty when `text` names no binding (no '.', or an unclosed argument).
std::optional<BindingQuery> ParseBindingQuery(std::string_view text);

// A binding of the list calls the operation, with ARG when one is asked for. ARG is compared with
// the argument as checks write values; an enum argument also matches its value's name.
bool CallsBinding(const std::vector<engine::Binding>& bindings, const BindingQuery& query);

} // namespace player
