#include "engine/scene/Binding.h"

#include "engine/core/Log.h"

#include <cmath>

namespace engine {
namespace {

using nlohmann::json;

// The argument as the operation takes it; enum operations also take value names.
std::string ReadArgument(const OperationInfo& op, const json& value, Argument& out) {
    switch (op.argument) {
    case ArgumentKind::None:
        return "operation '" + op.name + "' takes no argument";
    case ArgumentKind::Bool:
        if (!value.is_boolean()) return "operation '" + op.name + "' takes true or false, got " + JsonKind(value);
        out = value.get<bool>();
        return {};
    case ArgumentKind::Int:
        if (value.is_number_integer()) {
            out = value.get<int>();
            return {};
        }
        if (op.enumType && value.is_string()) {
            const EnumEntry* entry = op.enumType->FindEnum(value.get<std::string>());
            if (!entry) return std::string("'").append(value.get<std::string>()).append("' is not a value of ").append(op.enumType->name);
            out = static_cast<int>(entry->value);
            return {};
        }
        return "operation '" + op.name + "' takes a whole number, got " + JsonKind(value);
    case ArgumentKind::Float:
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            return "operation '" + op.name + "' takes a number, got " + JsonKind(value);
        out = value.get<float>();
        return {};
    case ArgumentKind::String:
        if (!value.is_string()) return "operation '" + op.name + "' takes a text, got " + JsonKind(value);
        out = value.get<std::string>();
        return {};
    case ArgumentKind::Object:
        return "operation '" + op.name + "' takes an object, which bindings cannot carry";
    }
    return "unknown argument kind";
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

    const TypeInfo* type = nullptr;
    if (auto t = value.find("type"); t != value.end()) {
        if (!t->is_string()) return "\"type\" must be a component type name";
        binding.type = t->get<std::string>();
        type = TypeRegistry::Find(binding.type);
        if (!type || type->kind != TypeInfo::Kind::Component) return "no component type named '" + binding.type + "'";
        const OperationInfo* op = type->FindOperation(binding.operation);
        if (!op) return binding.type + " has no operation '" + binding.operation + "'";
        if (auto arg = value.find("arg"); arg != value.end()) {
            if (std::string e = ReadArgument(*op, *arg, binding.argument); !e.empty()) return e;
        }
    } else if (auto arg = value.find("arg"); arg != value.end()) {
        // Without a type the argument travels as written, like an animation event's.
        if (arg->is_boolean())
            binding.argument = arg->get<bool>();
        else if (arg->is_number_integer())
            binding.argument = arg->get<int>();
        else if (arg->is_number() && std::isfinite(arg->get<double>()))
            binding.argument = arg->get<float>();
        else if (arg->is_string())
            binding.argument = arg->get<std::string>();
        else
            return "\"arg\" must be a boolean, a number or a text, got " + JsonKind(*arg);
    }

    std::string path = target->get<std::string>();
    Binding* self = &binding;
    const bool classLevel = type && type->FindOperation(binding.operation)->isStatic;
    context.Defer([self, path, type, classLevel](LoadContext& ctx) -> std::string {
        SceneObject* object = ctx.FindPath(path);
        if (!object) return ctx.Error("binding: no object at path '" + path + "'");
        if (type && !classLevel && !object->GetComponent(*type))
            return ctx.Error("binding: object '" + path + "' has no " + type->name + " component");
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
    if (!object || object->destroyRequested()) {
        Log::Warning("binding " + Name() + ": its target is gone");
        return false;
    }
    if (type.empty()) {
        if (InvokeOnObject(*object, operation, argument)) return true;
        Log::Warning("binding " + Name() + ": nothing on '" + object->name() + "' has it");
        return false;
    }
    const TypeInfo* info = TypeRegistry::Find(type);
    const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    Component* component = info ? object->GetComponent(*info) : nullptr;
    if (!op || (!component && !op->isStatic)) {
        Log::Warning("binding " + Name() + ": '" + object->name() + "' has no such component");
        return false;
    }
    InvokeOperation(*op, component, argument);
    return true;
}

void InvokeAll(const std::vector<Binding>& bindings) {
    // Copy: a call may rebuild the list (a screen swapping its buttons' bindings).
    std::vector<Binding> calls = bindings;
    for (const Binding& binding : calls)
        binding.Invoke();
}

bool CallsOperation(const std::vector<Binding>& bindings, std::string_view typeDotOperation) {
    for (const Binding& binding : bindings)
        if (binding.Name() == typeDotOperation) return true;
    return false;
}

} // namespace engine
