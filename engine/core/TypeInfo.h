#pragma once
// Run-time description of a registered type: its name, base, factory, fields and operations.
// The tables are filled next to each type's declaration (see engine/scene/Registry.h).

#include "engine/core/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Component;
class SceneObject;
class LoadContext;

// An operation's argument as bindings and animation events carry it. Operations of two or three
// number parameters take them as one list ("arg": [0.15, 2]).
using Argument =
    std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>, std::vector<float>>;

enum class ArgumentKind { None, Bool, Int, Float, String, Object, Numbers };

// Accessors take the object as void*: for component types a Component*, for records the record
// itself, and nullptr for class-level state.
struct FieldInfo {
    std::string name;
    bool isStatic = false;
    bool readOnly = false;
    const struct TypeInfo* recordType = nullptr;
    std::function<std::string(void* self, const nlohmann::json& value, LoadContext& context)> load;
    std::function<std::string(const void* self)> text;
    std::function<void*(void* self)> address; // records: where the nested record lives
};

struct OperationInfo {
    std::string name;
    ArgumentKind argument = ArgumentKind::None;
    const struct TypeInfo* enumType = nullptr; // int arguments that name enum values
    std::function<void(void* self, const Argument& argument)> invoke;
    bool isStatic = false; // class-level: needs no instance
    int numberCount = 0;   // ArgumentKind::Numbers: how many numbers the list holds
};

struct EnumEntry {
    std::string name;
    std::int64_t value;
};

// A scene that a type's code loads by name, declared next to the type so that a check of the build
// can follow links it cannot read from the scene files. The scene is a scene's name, or a value of
// an enum whose values stand for scenes (see TypeInfo::sceneOfValue).
struct SceneLoadInfo {
    enum class Kind { Named, NextInBuild };
    Kind kind = Kind::Named;
    std::string scene;
    const struct TypeInfo* enumType = nullptr; // set: `value` of this enum names the scene
    std::int64_t value = 0;
    // Empty: the load may happen whenever a scene holds the type. Else only when a binding in the
    // scene calls this operation of the type.
    std::string operation;
};

struct TypeInfo {
    enum class Kind { Unregistered, Component, Record, Enum };

    std::string name;
    Kind kind = Kind::Unregistered;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::uint32_t hookMask = 0;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<EnumEntry> enumEntries;
    std::vector<SceneLoadInfo> sceneLoads;
    // Enums whose values stand for scenes: the name of the scene a value stands for ("" for none).
    std::function<std::string(std::int64_t value)> sceneOfValue;

    // Whether components of this type are of a queried C++ type, by query id (see SceneObject's
    // GetComponent): -1 not asked yet. Filled on the main thread, where components are found.
    mutable std::vector<std::int8_t> componentCasts;

    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view operationName) const;
    const EnumEntry* FindEnum(std::string_view entryName) const;
    const EnumEntry* FindEnum(std::int64_t value) const;
};

// One TypeInfo per C++ type, filled in when the type registers.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo info;
    return info;
}

// The name of an enum value as registered; the number when the value has no name.
template <class E>
std::string EnumName(E value) {
    if (const EnumEntry* e = TypeOf<E>().FindEnum(static_cast<std::int64_t>(value))) return e->name;
    return std::to_string(static_cast<std::int64_t>(value));
}

class TypeRegistry {
public:
    static void Add(TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

} // namespace engine
