/*
 * Maps type names to their descriptions for the whole process and resolves member names through
 * the chain of bases. The map holds pointers, so a registered TypeInfo must stay alive.
 */
#include "engine/core/TypeInfo.h"

#include <map>

namespace engine {
namespace {
// A function-local static is built on first use, so types can register during static
// initialization in any order.
std::map<std::string, TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, TypeInfo*, std::less<>> types;
    return types;
}
} // namespace

// Searches the most derived type first, so its field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->operations)
            if (o.name == operationName) return &o;
    return nullptr;
}

const EnumEntry* TypeInfo::FindEnum(std::string_view entryName) const {
    for (auto& e : enumEntries)
        if (e.name == entryName) return &e;
    return nullptr;
}

// If several names share a value, the first one listed wins.
const EnumEntry* TypeInfo::FindEnum(std::int64_t value) const {
    for (auto& e : enumEntries)
        if (e.value == value) return &e;
    return nullptr;
}

void TypeRegistry::Add(TypeInfo& type) {
    // A later type with the same name replaces the earlier one.
    Types()[type.name] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, type] : Types())
        out.push_back(type);
    return out;
}

} // namespace engine
