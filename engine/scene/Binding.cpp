#include "engine/scene/Binding.h"

#include "engine/core/Log.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace engine {
namespace {

using nlohmann::json;

// Expects an integer value. Unsigned ones are compared as such, because one above the int64 range
// would turn negative if read as signed: 2^64 - 1 would become -1 and pass.
bool FitsInt(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<int>::max();
    const auto v = value.get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Checks as a double before narrowing: 1e39 is a fine double but exceeds float's maximum of about
// 3.4e38.
bool FitsFloat(const json& value) {
    const double v = value.get<double>();
    return std::isfinite(v) && std::abs(v) <= std::numeric_limits<float>::max();
}

// The argument as the operation takes it; enum operations also take value names.
std::string ReadArgument(const OperationInfo& op, const json& value, Argument& out) {
    switch (op.argument) {
    case ArgumentKind::None:
        return "operation '" + op.name + "' takes no argument";
    case ArgumentKind::Bool:
        if (!value.is_boolean())
            return "operation '" + op.name + "' takes true or false, got " + JsonKind(value);
        out = value.get<bool>();
        return {};
    case ArgumentKind::Int:
        if (value.is_number_integer()) {
            if (!FitsInt(value)) return "operation '" + op.name + "' takes a whole number in int range";
            out = value.get<int>();
            return {};
        }
        if (op.enumType && value.is_string()) {
            const EnumEntry* entry = op.enumType->FindEnum(value.get<std::string>());
            if (!entry) return "'" + value.get<std::string>() + "' is not a value of " + op.enumType->name;
            out = static_cast<int>(entry->value);
            return {};
        }
        return "operation '" + op.name + "' takes a whole number, got " + JsonKind(value);
    case ArgumentKind::Float:
        if (!value.is_number() || !FitsFloat(value))
            return "operation '" + op.name + "' takes a number, got " + JsonKind(value);
        out = value.get<float>();
        return {};
    case ArgumentKind::String:
        if (!value.is_string()) return "operation '" + op.name + "' takes a text, got " + JsonKind(value);
        out = value.get<std::string>();
        return {};
    case ArgumentKind::Object:
        // Only the path is read here; it names an object of the scene, found once all exist.
        if (!value.is_string())
            return "operation '" + op.name + "' takes an object path, got " + JsonKind(value);
        return {};
    case ArgumentKind::Numbers: {
        const std::string wanted =
            "operation '" + op.name + "' takes a list of " + std::to_string(op.numberCount) + " numbers";
        if (!value.is_array() || value.size() != static_cast<std::size_t>(op.numberCount)) return wanted;
        std::vector<float> numbers;
        for (const json& item : value) {
            if (!item.is_number() || !FitsFloat(item)) return wanted;
            numbers.push_back(item.get<float>());
        }
        out = std::move(numbers);
        return {};
    }
    }
    return "unknown argument kind";
}

// A missing "arg" is only right for an operation without a parameter.
std::string CheckArgument(const OperationInfo& op, const json* arg, Argument& out) {
    // An "arg" of null still counts as given, so it goes to ReadArgument and is refused even by an
    // operation without a parameter.
    if (arg) return ReadArgument(op, *arg, out);
    if (op.argument != ArgumentKind::None) return "operation '" + op.name + "' needs an \"arg\"";
    out = std::monostate{};
    return {};
}

} // namespace

std::string LoadBinding(Binding& binding, const json& value, LoadContext& context) {
    if (!value.is_object()) return "a binding is an object, got " + JsonKind(value);
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "target" && it.key() != "type" && it.key() != "operation" && it.key() != "arg")
            return "unknown binding key '" + it.key() + "'";
    auto target = value.find("target");
    auto operation = value.find("operation");
    if (target == value.end() || !target->is_string()) return "a binding needs a \"target\" object path";
    if (operation == value.end() || !operation->is_string()) return "a binding needs an \"operation\" name";
    binding = Binding{};
    binding.operation = operation->get<std::string>();
    auto argIt = value.find("arg");
    const json* arg = argIt == value.end() ? nullptr : &*argIt;

    const TypeInfo* type = nullptr;
    if (auto t = value.find("type"); t != value.end()) {
        if (!t->is_string()) return "\"type\" must be a component type name";
        binding.type = t->get<std::string>();
        type = TypeRegistry::Find(binding.type);
        if (!type || type->kind == TypeInfo::Kind::Enum || type->kind == TypeInfo::Kind::Unregistered)
            return "no type named '" + binding.type + "'";
        const OperationInfo* op = type->FindOperation(binding.operation);
        if (!op) return binding.type + " has no operation '" + binding.operation + "'";
        // Of a type that is not a component, only class-level operations can be called.
        if (type->kind != TypeInfo::Kind::Component && !op->isStatic)
            return binding.type + " is not a component type";
        if (std::string e = CheckArgument(*op, arg, binding.argument); !e.empty()) return e;
    }

    std::string path = target->get<std::string>();
    Binding* self = &binding;
    // Without a type, the operations are those of the target's components, known once it exists.
    std::optional<json> untypedArg;
    if (!type && arg) untypedArg = *arg;
    // A class-level operation needs a target object but no instance on it.
    const bool classLevel = type && type->FindOperation(binding.operation)->isStatic;
    std::optional<std::string> argumentPath;
    if (type && type->FindOperation(binding.operation)->argument == ArgumentKind::Object)
        argumentPath = arg->get<std::string>();
    context.Defer([self, path, type, classLevel, untypedArg, argumentPath](LoadContext& ctx) -> std::string {
        if (argumentPath) {
            SceneObject* argument = ctx.FindPath(*argumentPath);
            if (!argument)
                return ctx.Error("binding: no object at path '" + *argumentPath + "' for its argument");
            self->argument = Ref<SceneObject>(argument);
        }
        SceneObject* object = ctx.FindPath(path);
        if (!object && ctx.MayLeaveEmpty(path)) return {};
        if (!object) return ctx.Error("binding: no object at path '" + path + "'");
        if (type && !classLevel && !object->GetComponent(*type))
            return ctx.Error("binding: object '" + path + "' has no " + type->name + " component");
        if (!type) {
            bool any = false;
            for (auto& c : object->components()) {
                const OperationInfo* op = c->type().FindOperation(self->operation);
                if (!op) continue;
                if (op->argument == ArgumentKind::Object)
                    return ctx.Error("binding: " + c->type().name + "." + self->operation +
                                     " takes an object: name the binding's type");
                Argument argument;
                std::string e = CheckArgument(*op, untypedArg ? &*untypedArg : nullptr, argument);
                if (!e.empty())
                    return ctx.Error("binding: " + c->type().name + "." + self->operation + ": " + e);
                if (!any) self->argument = std::move(argument);
                any = true;
            }
            if (!any)
                return ctx.Error("binding: nothing on '" + path + "' has operation '" + self->operation +
                                 "'");
        }
        self->target = Ref<SceneObject>(object);
        return {};
    });
    return {};
}

std::string BindingText(const Binding& binding) {
    std::string target = binding.target ? ObjectPathText(binding.target.get()) : "null";
    return target + ":" + binding.Name();
}

bool Binding::Invoke() const {
    SceneObject* object = target.get();
    // An object already marked for destruction counts as gone, though the reference still reaches
    // it.
    if (!object || object->destroyRequested()) {
        Log::Warning("binding " + Name() + ": its target is gone");
        return false;
    }
    if (type.empty()) {
        if (InvokeOnObject(*object, operation, argument)) return true;
        Log::Warning("binding " + Name() + ": nothing on '" + object->name() + "' has it");
        return false;
    }
    // The binding stores just the type's name, so the type and operation are looked up at each
    // call. A missing type leaves both pointers null and ends in the warning below.
    const TypeInfo* info = TypeRegistry::Find(type);
    const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    Component* component = info ? object->GetComponent(*info) : nullptr;
    if (!op || (!component && !op->isStatic)) {
        Log::Warning("binding " + Name() + ": '" + object->name() + "' has no such component");
        return false;
    }
    // `component` may be null here, but then the operation is a class-level one.
    InvokeOperation(*op, component, argument);
    return true;
}

void InvokeAll(const std::vector<Binding>& bindings) {
    // Copy: a call may rebuild the list (a screen swapping its buttons' bindings).
    std::vector<Binding> calls = bindings;
    // The result is ignored, so a binding that fails does not keep the later ones from running.
    for (const Binding& binding : calls)
        binding.Invoke();
}

// Splits at the last dot: "Door.Open" asks for operation "Open" of type "Door". Text without a dot
// matches nothing.
bool CallsOperation(const std::vector<Binding>& bindings, std::string_view typeDotOperation) {
    const auto dot = typeDotOperation.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view typeName = typeDotOperation.substr(0, dot);
    const std::string_view operation = typeDotOperation.substr(dot + 1);
    const TypeInfo* asked = nullptr;
    for (const Binding& binding : bindings) {
        if (binding.operation != operation) continue;
        // The same type name is enough, even with a null target; the looser matches below need the
        // object.
        if (binding.type == typeName) return true;
        // Also a call through a base type, or without one, that lands on a component of the
        // asked type.
        SceneObject* object = binding.target.get();
        if (!object) continue;
        if (!asked) asked = TypeRegistry::Find(typeName);
        if (!asked) return false;
        // Say ShopPanel derives from Panel and "ShopPanel.Open" is asked for: a binding to
        // Panel.Open matches if the component found on its target is in fact a ShopPanel.
        const TypeInfo* named = binding.type.empty() ? nullptr : TypeRegistry::Find(binding.type);
        if (!binding.type.empty()) {
            Component* c = named ? object->GetComponent(*named) : nullptr;
            if (c && c->type().IsA(*asked)) return true;
            continue;
        }
        // Without a type the call goes by operation name, so a component has to be of the asked
        // type, have the operation and not be marked for destruction.
        for (auto& c : object->components())
            if (!c->destroyRequested() && c->type().IsA(*asked) && c->type().FindOperation(operation))
                return true;
    }
    return false;
}

} // namespace engine
