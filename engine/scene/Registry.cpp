/*
 * Does the part of field loading and checking that needs no templates: it fills records from JSON
 * through a type's field table, prints values as text, calls operations by name and follows dotted
 * references into live objects. Loaders return an error string, empty for success, and callers put
 * their key or index in front, so a nested error reads from the outside in. An untyped self
 * pointer holds a Component* for components and the record's own address for records; the closures
 * in the field tables rely on that.
 */
#include "engine/scene/Registry.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <cstdio>
#include <optional>
#include <set>

namespace engine {

std::string JsonKind(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "an integer";
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "a value";
    }
}

std::string VecText(const float* values, int count) {
    std::string out = "(";
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + math::ToText(values[i]);
    return out + ")";
}

// The length must match exactly, so a caller can tell two forms apart by trying one count after
// the other. A wrong length leaves out untouched; a non-number further in fails after earlier
// elements were written.
bool ReadFloats(const nlohmann::json& value, float* out, int count) {
    if (!value.is_array() || value.size() != static_cast<std::size_t>(count)) return false;
    for (int i = 0; i < count; ++i) {
        if (!value[i].is_number()) return false;
        out[i] = value[i].get<float>();
    }
    return true;
}

bool ReadHexColor(const nlohmann::json& value, glm::vec4& out) {
    if (!value.is_string()) return false;
    const std::string& s = value.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned parts[4] = {0, 0, 0, 255};
    // i counts digits after the '#', two per channel: "#FF8000" reads at 0, 2 and 4, giving 255,
    // 128 and 0 while alpha stays 255. Nine characters add a fourth turn for alpha.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned byte = 0;
        if (std::sscanf(s.c_str() + 1 + i, "%2x", &byte) != 1) return false;
        parts[i / 2] = byte;
    }
    out = glm::vec4(parts[0], parts[1], parts[2], parts[3]) / 255.0f;
    return true;
}

std::string RecordFromJson(const TypeInfo& type, void* self, const nlohmann::json& value,
                           LoadContext& context) {
    if (type.kind != TypeInfo::Kind::Record) return "field type is not registered";
    if (!value.is_object()) return "expected an object for " + type.name + ", got " + JsonKind(value);
    // Fields without a key in the JSON keep what self already holds. Class-level fields are
    // refused, as they belong to no single record. The first error stops the loop with earlier
    // keys already stored.
    for (auto& [key, item] : value.items()) {
        const FieldInfo* field = type.FindField(key);
        if (!field || field->isStatic) return type.name + " has no field '" + key + "'";
        std::string error = field->load(self, item, context);
        if (!error.empty()) return key + ": " + error;
    }
    return {};
}

std::string RecordText(const TypeInfo& type, const void* self) {
    std::string out = "{";
    bool first = true;
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields) {
            if (f.isStatic) continue;
            out += (first ? "" : ", ") + f.name + ": " + f.text(self);
            first = false;
        }
    return out + "}";
}

std::string ObjectPathText(const SceneObject* object) {
    return object ? object->path() : "null";
}

std::string FieldTraits<AnimationCurve>::Load(AnimationCurve& field, const nlohmann::json& value,
                                              LoadContext& context) {
    std::string error;
    auto curve = CurveFromJson(value, error);
    if (!curve) return error;
    field = std::move(*curve);
    // Legal but seldom meant: it evaluates to 0 everywhere. Said once per place, not per copy of
    // a template.
    if (field.length() == 0) {
        // The set lasts for the whole run and the message holds the full location, so loading the
        // same place again stays quiet too.
        static std::set<std::string> reported;
        std::string message = context.Error("curve has no keys; it evaluates to 0");
        if (reported.insert(message).second) Log::Warning(message);
    }
    return {};
}

void InvokeOperation(const OperationInfo& operation, Component* self, const Argument& argument) {
    operation.invoke(self, argument);
}

bool InvokeOnObject(SceneObject& object, std::string_view operation, const Argument& argument) {
    bool any = false;
    // Copy: an operation may add or remove components.
    std::vector<Ref<Component>> targets;
    for (auto& c : object.components())
        targets.emplace_back(c.get());
    // Each target is checked again right before its call, because an earlier operation may have
    // removed it. Components added meanwhile are not in the copy and get no call.
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c || c->destroyRequested()) continue;
        if (const OperationInfo* op = c->type().FindOperation(operation)) {
            op->invoke(c, argument);
            any = true;
        }
    }
    return any;
}

namespace {
// An object's transform is no component: checks read its values straight off the object.
bool ReadTransformText(std::string_view objectPath, std::string_view field, std::string& text,
                       std::string& error) {
    if (objectPath.empty()) {
        error = "a Transform is read on an object: Object/Path:Transform." + std::string(field);
        return false;
    }
    SceneObject* object = World::Current().FindObject(objectPath, true);
    if (!object) {
        error = "no object '" + std::string(objectPath) + "'";
        return false;
    }
    const Transform& t = object->transform();
    if (field == "parent") {
        text = object->parent() ? object->parent()->path() : "null";
        return true;
    }
    // A vector, or one of its axes: "position.y".
    std::string_view vector = field.substr(0, field.find('.'));
    std::optional<glm::vec3> value;
    if (vector == "position")
        value = t.position();
    else if (vector == "localPosition")
        value = t.localPosition();
    else if (vector == "eulerAngles")
        value = t.eulerAngles();
    else if (vector == "localEulerAngles")
        value = t.localEulerAngles();
    else if (vector == "localScale")
        value = t.localScale();
    if (!value) {
        error = "Transform has no field '" + std::string(field) + "'";
        return false;
    }
    // Without a dot, vector is the whole field and all three axes are printed. For "position.y"
    // vector has 8 characters, so the axis starts at 9 and "y" picks index 1.
    if (vector.size() == field.size()) {
        text = FieldTraits<glm::vec3>::Text(*value);
        return true;
    }
    const std::string_view axis = field.substr(vector.size() + 1);
    const int index = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
    if (index < 0) {
        error = "Transform." + std::string(vector) + " has no axis '" + std::string(axis) + "'";
        return false;
    }
    text = FieldTraits<float>::Text((*value)[index]);
    return true;
}
} // namespace

// Works in two stages: find where to start, then walk the dotted names from there. text is written
// only on success and error only on failure.
bool ReadFieldText(std::string_view reference, std::string& text, std::string& error) {
    std::string_view objectPath;
    std::string_view chain = reference;
    if (auto colon = reference.find(':'); colon != std::string_view::npos) {
        objectPath = reference.substr(0, colon);
        chain = reference.substr(colon + 1);
    }
    auto dot = chain.find('.');
    if (dot == std::string_view::npos) {
        error = "expected Type.field in '" + std::string(reference) + "'";
        return false;
    }
    std::string typeName(chain.substr(0, dot));
    if (typeName == "Transform") return ReadTransformText(objectPath, chain.substr(dot + 1), text, error);
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
        error = "no type named '" + typeName + "'";
        return false;
    }
    chain = chain.substr(dot + 1);
    std::string firstField(chain.substr(0, chain.find('.')));
    const FieldInfo* first = type->FindField(firstField);
    if (!first) {
        error = type->name + " has no field '" + firstField + "'";
        return false;
    }

    // Stays null for a class-level field named without an object, since its closures ignore the
    // pointer. With an object path the component must be on that object even for a class-level
    // field.
    void* self = nullptr;
    World& world = World::Current();
    if (!objectPath.empty()) {
        SceneObject* object = world.FindObject(objectPath, true);
        if (!object) {
            error = "no object '" + std::string(objectPath) + "'";
            return false;
        }
        Component* c = object->GetComponent(*type);
        if (!c) {
            error = "'" + std::string(objectPath) + "' has no " + type->name;
            return false;
        }
        self = c;
    } else if (!first->isStatic) {
        auto found = world.FindComponents(*type, true);
        if (found.empty()) {
            error = "no " + type->name + " in the loaded scenes";
            return false;
        }
        // Without an object path the first match answers, so a type with several instances needs
        // the path to pick one.
        self = found.front();
    }

    const TypeInfo* current = type;
    // Each turn takes one name. For "Type.record.field" the first turn moves self to the record's
    // address and current to its type, and cuts chain to "field"; the second reads the text. A
    // name before the last must be a record.
    while (true) {
        auto next = chain.find('.');
        std::string name(chain.substr(0, next));
        const FieldInfo* field = current->FindField(name);
        if (!field) {
            error = current->name + " has no field '" + name + "'";
            return false;
        }
        if (next == std::string_view::npos) {
            text = field->text(self);
            return true;
        }
        if (!field->recordType) {
            error = "'" + name + "' is not a record";
            return false;
        }
        self = field->address(self);
        current = field->recordType;
        chain = chain.substr(next + 1);
    }
}

} // namespace engine
