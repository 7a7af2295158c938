/*
 * Parses the text form of a binding query and tests lists of bindings against it.
 * ParseBindingQuery splits the name from the optional argument; CallsBinding matches the name
 * first and then leaves the argument to ArgumentIs, which compares by the type the binding holds.
 */
#include "player/BindingQuery.h"

#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

namespace player {
namespace {

const engine::OperationInfo* FindOperation(const engine::TypeInfo* type, std::string_view operation) {
    // The type itself is tried before its bases, so the nearest declaration wins. A null type
    // gives nullptr, which lets EnumOf pass on a failed lookup.
    for (; type; type = type->base)
        if (const engine::OperationInfo* op = type->FindOperation(operation)) return op;
    return nullptr;
}

// The enum a bound int argument names values of, if any: through the binding's own type, else
// the asked type.
const engine::TypeInfo* EnumOf(const engine::Binding& binding, const BindingQuery& query) {
    const std::string asked = query.name.substr(0, query.name.rfind('.'));
    for (const std::string& typeName : {binding.type, asked}) {
        if (typeName.empty()) continue;
        if (const engine::OperationInfo* op =
                FindOperation(engine::TypeRegistry::Find(typeName), binding.operation))
            if (op->enumType) return op->enumType;
    }
    return nullptr;
}

bool ArgumentIs(const engine::Binding& binding, const BindingQuery& query) {
    // The argument must be present; CallsBinding answers queries without one before coming here.
    const std::string& wanted = *query.arg;
    const engine::Argument& argument = binding.argument;
    if (auto* b = std::get_if<bool>(&argument)) return wanted == (*b ? "true" : "false");
    if (auto* s = std::get_if<std::string>(&argument)) return wanted == *s;
    // Compared as text, so the number must be spelled the way ToText writes it.
    if (auto* f = std::get_if<float>(&argument)) return wanted == engine::math::ToText(*f);
    if (auto* i = std::get_if<int>(&argument)) {
        // The plain number matches first; only then is the text looked up as an enum name.
        if (wanted == std::to_string(*i)) return true;
        const engine::TypeInfo* enumType = EnumOf(binding, query);
        const engine::EnumEntry* entry = enumType ? enumType->FindEnum(wanted) : nullptr;
        return entry && entry->value == *i;
    }
    // "Type.Operation()" asks for a binding without an argument, while "Type.Operation" accepts
    // any.
    if (std::holds_alternative<std::monostate>(argument)) return wanted.empty();
    return false;
}

} // namespace

std::optional<BindingQuery> ParseBindingQuery(std::string_view text) {
    BindingQuery query;
    const auto open = text.find('(');
    if (open != std::string_view::npos) {
        if (text.back() != ')') return std::nullopt;
        // For "Dj.Throw(left)" the bracket is at 8 and the size is 14, so 4 characters from 9 give
        // "left".
        query.arg = std::string(text.substr(open + 1, text.size() - open - 2));
        text = text.substr(0, open);
    }
    // Checked after the argument is cut off, so the dot in "Throw(1.5)" does not pass for a type
    // separator.
    if (text.find('.') == std::string_view::npos) return std::nullopt;
    query.name = std::string(text);
    return query;
}

bool CallsBinding(const std::vector<engine::Binding>& bindings, const BindingQuery& query) {
    if (!query.arg) return engine::CallsOperation(bindings, query.name);
    // Bindings are tested one by one, so that name and argument must match in the same binding.
    for (const engine::Binding& binding : bindings)
        if (engine::CallsOperation({binding}, query.name) && ArgumentIs(binding, query)) return true;
    return false;
}

} // namespace player
