/*
 * Turns the members of a C++ type into tables that can be used by name at run time. Each
 * registration defines a static object whose constructor has a TypeBuilder fill the type's
 * TypeInfo and then adds it to the registry. Field entries hold closures that cast an untyped
 * pointer back to the type and hand the member to the FieldTraits chosen at compile time;
 * operation entries do the same with a carried Argument. Plain values are stored at once, while
 * references wait in the LoadContext, so the fields being loaded must not move until it has
 * resolved them.
 */
#pragma once
// Type registration: each type lists its fields and bindable operations once, next to its
// declaration:
//
//   REGISTER_TYPE(Door) {
//       type.Field("openTime", &Door::openTime);
//       type.Operation("Open", &Door::Open);
//   }
//
// The same tables load scene files, copy templates, call bindings and animation events, and
// answer field checks.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Math.h"
#include "engine/scene/LoadContext.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace engine {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

std::string JsonKind(const nlohmann::json& value);
std::string VecText(const float* values, int count);
bool ReadFloats(const nlohmann::json& value, float* out, int count);
// "#RRGGBB" or "#RRGGBBAA"
bool ReadHexColor(const nlohmann::json& value, glm::vec4& out);
std::string RecordFromJson(const TypeInfo& type, void* self, const nlohmann::json& value,
                           LoadContext& context);
std::string RecordText(const TypeInfo& type, const void* self);
std::string ObjectPathText(const SceneObject* object);

// Reads and writes one field type. The primary template handles registered records.
template <class M, class Enable = void>
struct FieldTraits {
    // A field type without a specialization of its own ends up here; RecordFromJson refuses it at
    // load time unless its TypeInfo is marked as a record.
    static std::string Load(M& field, const nlohmann::json& value, LoadContext& context) {
        return RecordFromJson(TypeOf<M>(), &field, value, context);
    }
    static std::string Text(const M& field) { return RecordText(TypeOf<M>(), &field); }
    // The specializations leave this member out, and IsRecordField goes by its presence. A
    // specialization that adds it would be treated as a record with a field table.
    static constexpr bool isRecord = true;
};

template <>
struct FieldTraits<bool> {
    static std::string Load(bool& field, const nlohmann::json& value, LoadContext&) {
        if (!value.is_boolean()) return "expected true or false, got " + JsonKind(value);
        field = value.get<bool>();
        return {};
    }
    static std::string Text(bool field) { return field ? "true" : "false"; }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static std::string Load(M& field, const nlohmann::json& value, LoadContext&) {
        // The parser keeps 2 and 2.0 apart: 2 passes, while 2.0 counts as a float and is refused.
        if (!value.is_number_integer()) return "expected an integer, got " + JsonKind(value);
        field = value.get<M>();
        return {};
    }
    static std::string Text(M field) { return std::to_string(field); }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static std::string Load(M& field, const nlohmann::json& value, LoadContext&) {
        // Integers pass as well, so 1 and 1.0 load alike.
        if (!value.is_number()) return "expected a number, got " + JsonKind(value);
        field = value.get<M>();
        return {};
    }
    static std::string Text(M field) { return math::ToText(field); }
};

template <>
struct FieldTraits<std::string> {
    static std::string Load(std::string& field, const nlohmann::json& value, LoadContext&) {
        if (!value.is_string()) return "expected a string, got " + JsonKind(value);
        field = value.get<std::string>();
        return {};
    }
    static std::string Text(const std::string& field) { return field; }
};

// Enums are written by name (or as their number).
template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    static std::string Load(M& field, const nlohmann::json& value, LoadContext&) {
        const TypeInfo& type = TypeOf<M>();
        // A number is taken as it stands, without looking for an entry that has that value; only
        // names go through the entries.
        if (value.is_number_integer()) {
            field = static_cast<M>(value.get<std::int64_t>());
            return {};
        }
        if (!value.is_string()) return "expected a name of " + type.name + ", got " + JsonKind(value);
        const EnumEntry* e = type.FindEnum(value.get<std::string>());
        if (!e) return "'" + value.get<std::string>() + "' is not a value of " + type.name;
        field = static_cast<M>(e->value);
        return {};
    }
    static std::string Text(M field) { return EnumName(field); }
};

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string Load(V& field, const nlohmann::json& value, LoadContext&) {
        // ReadHexColor returns false for anything but a string without touching field, so an array
        // falls through to ReadFloats. Only four-component vectors take the hex form.
        if constexpr (N == 4)
            if (ReadHexColor(value, field)) return {};
        if (!ReadFloats(value, &field[0], N)) return "expected an array of " + std::to_string(N) + " numbers";
        return {};
    }
    static std::string Text(const V& field) { return VecText(&field[0], N); }
};

// Rotations are written as Euler degrees [x, y, z] or as a quaternion [x, y, z, w].
template <>
struct FieldTraits<glm::quat> {
    static std::string Load(glm::quat& field, const nlohmann::json& value, LoadContext&) {
        // ReadFloats insists on the exact length, so an array of three can only be Euler degrees
        // and one of four only a quaternion. The file puts w last but the glm constructor takes it
        // first: [0, 0, 0, 1] becomes quat(1, 0, 0, 0), no rotation. Normalizing lets rounded
        // numbers in a file still give a unit quaternion.
        float v[4];
        if (ReadFloats(value, v, 3)) {
            field = math::Euler(v[0], v[1], v[2]);
            return {};
        }
        if (ReadFloats(value, v, 4)) {
            field = glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
            return {};
        }
        return "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]";
    }
    static std::string Text(const glm::quat& field) {
        return FieldTraits<glm::vec3>::Text(math::EulerAngles(field));
    }
};

template <>
struct FieldTraits<AnimationCurve> {
    static std::string Load(AnimationCurve& field, const nlohmann::json& value, LoadContext&);
    static std::string Text(const AnimationCurve& field) { return std::to_string(field.length()) + " keys"; }
};

// A reference names an object path in the same file, or {"path": ..., "type": ...}; a
// component reference takes the first component of its type (or of the named type) on that object.
template <class T>
struct FieldTraits<Ref<T>> {
    // Works in two steps. The form of the value and the type name are checked now, so those errors
    // come back from Load itself; the object is looked up in a deferred resolver, because it may
    // stand later in the file and not exist yet. Until then the field keeps its old value.
    static std::string Load(Ref<T>& field, const nlohmann::json& value, LoadContext& context) {
        if (value.is_null()) {
            field.reset();
            return {};
        }
        std::string path;
        const TypeInfo* named = nullptr;
        if (value.is_string()) {
            path = value.get<std::string>();
        } else if (value.is_object() && value.contains("path") && value["path"].is_string()) {
            path = value["path"].get<std::string>();
            if (auto type = value.find("type"); type != value.end()) {
                if (!type->is_string()) return "\"type\" must be a component type name";
                named = TypeRegistry::Find(type->template get<std::string>());
                if (!named || named->kind != TypeInfo::Kind::Component)
                    return "no component type named '" + type->template get<std::string>() + "'";
                // Catches a named type that can't fit the field before any object is looked up. It
                // applies only when T itself is registered as a component; for another T, such as
                // an interface, the dynamic_cast in the resolver decides.
                if constexpr (!std::is_same_v<T, SceneObject>) {
                    const TypeInfo& wanted = TypeOf<T>();
                    if (wanted.kind == TypeInfo::Kind::Component && !named->IsA(wanted))
                        return named->name + " is not a " + wanted.name;
                }
            }
        } else {
            return "expected an object path, got " + JsonKind(value);
        }
        // The resolver keeps the address of the field, not a copy. The object or list that holds
        // the field must therefore not move or be freed between Load and ResolveDeferred.
        Ref<T>* target = &field;
        context.Defer([target, path, named](LoadContext& ctx) -> std::string {
            SceneObject* object = ctx.FindPath(path);
            // Must come before the error below: a template checked alone may point at something
            // outside it that is found only once it is placed, and such a reference passes.
            if (!object && ctx.MayLeaveEmpty(path)) return {};
            if (!object) return ctx.Error("no object at path '" + path + "'");
            if constexpr (std::is_same_v<T, SceneObject>) {
                (void)named; // objects need no component type
                *target = Ref<T>(object);
            } else {
                // GetComponent with a TypeInfo returns a plain component, which the cast brings to
                // T; a failed cast gives null and so the same error as a missing component.
                T* component =
                    named ? dynamic_cast<T*>(object->GetComponent(*named)) : object->GetComponent<T>();
                if (!component)
                    return ctx.Error("object '" + path + "' has no " + (named ? named : &TypeOf<T>())->name +
                                     " component");
                *target = Ref<T>(component);
            }
            return {};
        });
        return {};
    }
    static std::string Text(const Ref<T>& field) {
        // A component reference prints the path of its object, so references to two components of
        // one object read the same.
        if (!field) return "null";
        if constexpr (std::is_same_v<T, SceneObject>)
            return ObjectPathText(field.get());
        else
            return ObjectPathText(&field->sceneObject());
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static std::string Load(std::vector<E>& field, const nlohmann::json& value, LoadContext& context) {
        if (!value.is_array()) return "expected an array, got " + JsonKind(value);
        field.clear();
        // The list gets its full size before any element loads, because references inside the
        // elements hand their addresses to deferred resolvers. Appending one by one could move
        // earlier elements and leave those addresses dangling. The list in the file replaces the
        // old content and is not added to it.
        field.resize(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            std::string error = FieldTraits<E>::Load(field[i], value[i], context);
            if (!error.empty()) return "element " + std::to_string(i) + ": " + error;
        }
        return {};
    }
    static std::string Text(const std::vector<E>& field) {
        std::string out = "[";
        for (std::size_t i = 0; i < field.size(); ++i)
            out += (i ? ", " : "") + FieldTraits<E>::Text(field[i]);
        return out + "]";
    }
};

// Tells whether a field can be stepped into with "record.field". The second form is viable only if
// FieldTraits<M>::isRecord exists and is true; otherwise the choice falls back to this one.
template <class M, class = void>
struct IsRecordField : std::false_type {};
template <class M>
struct IsRecordField<M, std::enable_if_t<FieldTraits<M>::isRecord>> : std::true_type {};

// Undoes the cast to void*. For components the pointer was a Component* before, so it must go back
// to exactly that type first and then down to T; a direct cast would skip the address adjustment
// needed when Component is not T's first base. Records are passed by their own address and need no
// detour.
template <class T>
void* SelfAs(void* self) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(self));
    else
        return static_cast<T*>(self);
}

template <class A>
struct ArgumentTraits;
template <>
struct ArgumentTraits<void> {
    static constexpr ArgumentKind kind = ArgumentKind::None;
};

// Converts a carried argument to a parameter type; numbers convert among themselves and enum
// parameters also take value names.
template <class P>
std::decay_t<P> ConvertArgument(const Argument& argument) {
    using D = std::decay_t<P>;
    // Each branch tries the alternative that fits best and then the ones that convert. An argument
    // that fits none gives the empty value of the type (false, 0, an empty string, null) rather
    // than an error, so mismatches have to be caught when the call is loaded.
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&argument)) return *b;
        if (auto* i = std::get_if<int>(&argument)) return *i != 0;
        return false;
    } else if constexpr (std::is_enum_v<D>) {
        if (auto* i = std::get_if<int>(&argument)) return static_cast<D>(*i);
        if (auto* s = std::get_if<std::string>(&argument))
            if (const EnumEntry* e = TypeOf<D>().FindEnum(*s)) return static_cast<D>(e->value);
        return D{};
    } else if constexpr (std::is_integral_v<D>) {
        if (auto* i = std::get_if<int>(&argument)) return static_cast<D>(*i);
        // Cuts off the fraction, so 2.7 becomes 2, unlike CallWithNumbers, which rounds it to 3.
        if (auto* f = std::get_if<float>(&argument)) return static_cast<D>(*f);
        if (auto* b = std::get_if<bool>(&argument)) return static_cast<D>(*b);
        return D{};
    } else if constexpr (std::is_floating_point_v<D>) {
        if (auto* f = std::get_if<float>(&argument)) return static_cast<D>(*f);
        if (auto* i = std::get_if<int>(&argument)) return static_cast<D>(*i);
        return D{};
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        // A string_view parameter looks into the argument's own string, so an operation that keeps
        // the text beyond the call must copy it.
        if (auto* s = std::get_if<std::string>(&argument)) return D(*s);
        return D{};
    } else if constexpr (std::is_same_v<D, SceneObject*>) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&argument)) return r->get();
        return nullptr;
    } else if constexpr (std::is_same_v<D, Ref<SceneObject>>) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&argument)) return *r;
        return {};
    } else {
        // The condition depends on D, so it fails only when a type that reached this branch is
        // really used, not when the template is merely read.
        static_assert(sizeof(D) == 0, "unsupported operation parameter type");
    }
}

template <class P>
constexpr ArgumentKind ArgumentKindOf() {
    using D = std::decay_t<P>;
    // bool is tested first because it also counts as integral. Enums travel as Int, with their
    // TypeInfo stored beside the kind so that names can be looked up. Other types are labelled
    // Object; ConvertArgument is what rejects unsupported ones at compile time.
    if constexpr (std::is_same_v<D, bool>)
        return ArgumentKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return ArgumentKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return ArgumentKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgumentKind::String;
    else
        return ArgumentKind::Object;
}

// Calls f with each number converted to its parameter type (whole numbers round).
template <class... A, class F>
void CallWithNumbers(const std::vector<float>& numbers, F f) {
    // i is shared by the calls to next, so each parameter takes the following number. For
    // parameters (float, int) and numbers {0.5, 2.6} the call receives 0.5 and 3. There is no
    // bounds check here: the caller must pass at least as many numbers as there are parameters.
    std::size_t i = 0;
    auto next = [&]<class P>() -> std::decay_t<P> {
        const float value = numbers[i++];
        if constexpr (std::is_same_v<std::decay_t<P>, bool>)
            return value != 0.0f;
        else if constexpr (std::is_integral_v<std::decay_t<P>>)
            return static_cast<std::decay_t<P>>(std::lround(value));
        else
            return static_cast<std::decay_t<P>>(value);
    };
    // Braced initialisation evaluates left to right.
    std::tuple<std::decay_t<A>...> values{next.template operator()<A>()...};
    std::apply(f, values);
}

// Fills one TypeInfo through chained calls. It holds only a reference, so the TypeInfo must
// outlive it, and each entry goes to the end of its list in the order written.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Only the address of the base's TypeInfo is taken, so the base may be registered later, from
    // another source file. There is one base per type: a second call replaces the first.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base = &TypeOf<B>();
        return *this;
    }

    // U is deduced apart from T because a pointer to an inherited member names the base that
    // declares it. With a fixed T, such a member could not be deduced and listed.
    template <class M, class U = T>
    TypeBuilder& Field(std::string name, M U::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.load = [member](void* self, const nlohmann::json& value, LoadContext& context) {
            return FieldTraits<M>::Load(static_cast<T*>(SelfAs<T>(self))->*member, value, context);
        };
        f.text = [member](const void* self) {
            return FieldTraits<M>::Text(static_cast<const T*>(SelfAs<T>(const_cast<void*>(self)))->*member);
        };
        // Gives ReadFieldText what it needs to step into the field: the record's table and its
        // address inside the object. For other fields recordType is not set, and a longer
        // reference fails there.
        if constexpr (IsRecordField<M>::value) {
            f.recordType = &TypeOf<M>();
            f.address = [member](void* self) -> void* {
                return &(static_cast<T*>(SelfAs<T>(self))->*member);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Class-level state.
    template <class M>
    TypeBuilder& Field(std::string name, M* variable) {
        FieldInfo f;
        f.name = std::move(name);
        f.isStatic = true;
        // The closures hold the variable's address and ignore the object pointer, which may be
        // null. The variable must live as long as the registry does.
        f.load = [variable](void*, const nlohmann::json& value, LoadContext& context) {
            return FieldTraits<M>::Load(*variable, value, context);
        };
        f.text = [variable](const void*) { return FieldTraits<M>::Text(*variable); };
        if constexpr (IsRecordField<M>::value) {
            f.recordType = &TypeOf<M>();
            f.address = [variable](void*) -> void* { return variable; };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only value computed from the object, for checks.
    template <class Getter>
    TypeBuilder& Property(std::string name, Getter getter) {
        FieldInfo f;
        f.name = std::move(name);
        f.readOnly = true;
        // Returned as an error like any other, so a file that sets this name fails with the name
        // in front: "name: is read-only".
        f.load = [](void*, const nlohmann::json&, LoadContext&) { return std::string("is read-only"); };
        f.text = [getter](const void* self) {
            const T& object = *static_cast<const T*>(SelfAs<T>(const_cast<void*>(self)));
            using R = std::decay_t<decltype(getter(object))>;
            // The getter's result is a temporary with no address to offer, so a property is
            // printed whole and can't be stepped into.
            return FieldTraits<R>::Text(getter(object));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only value of class-level state, for checks ("XRSettings.loadedDeviceName").
    template <class Getter>
    TypeBuilder& ClassProperty(std::string name, Getter getter) {
        FieldInfo f;
        f.name = std::move(name);
        // Marked static so that ReadFieldText can read it without finding an instance.
        f.isStatic = true;
        f.readOnly = true;
        f.load = [](void*, const nlohmann::json&, LoadContext&) { return std::string("is read-only"); };
        f.text = [getter](const void*) {
            return FieldTraits<std::decay_t<decltype(getter())>>::Text(getter());
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The method's return value is dropped, so methods of any return type can be bound. U is
    // deduced as in Field, which lets inherited methods be listed.
    template <class R, class U = T>
    TypeBuilder& Operation(std::string name, R (U::*method)()) {
        return AddOperation(
            std::move(name), ArgumentKind::None, nullptr,
            [method](void* self, const Argument&) { (static_cast<T*>(SelfAs<T>(self))->*method)(); });
    }

    template <class R, class A, class U = T>
    TypeBuilder& Operation(std::string name, R (U::*method)(A)) {
        // Kept beside the Int kind so that an enum parameter's value names can be checked; null
        // for every other parameter type.
        const TypeInfo* enumType = nullptr;
        if constexpr (std::is_enum_v<std::decay_t<A>>) enumType = &TypeOf<std::decay_t<A>>();
        return AddOperation(std::move(name), ArgumentKindOf<A>(), enumType,
                            [method](void* self, const Argument& argument) {
                                (static_cast<T*>(SelfAs<T>(self))->*method)(ConvertArgument<A>(argument));
                            });
    }

    // Two or three number parameters, carried as one list of numbers.
    template <class R, class... A, class U = T>
    requires(sizeof...(A) >= 2 && (std::is_arithmetic_v<std::decay_t<A>> &&
                                   ...)) TypeBuilder& Operation(std::string name, R (U::*method)(A...)) {
        AddOperation(std::move(name), ArgumentKind::Numbers, nullptr,
                     [method](void* self, const Argument& argument) {
                         // The count must match exactly, since CallWithNumbers reads one number
                         // per parameter. With any other count, or another kind of argument, the
                         // method is not called.
                         const auto* numbers = std::get_if<std::vector<float>>(&argument);
                         if (!numbers || numbers->size() != sizeof...(A))
                             return; // checked when the call was loaded
                         CallWithNumbers<A...>(*numbers, [&](auto... values) {
                             (static_cast<T*>(SelfAs<T>(self))->*method)(values...);
                         });
                     });
        // back() is the entry AddOperation has just pushed, so this must follow it directly. The
        // count lets a loader compare the list in the file with the parameters.
        info_.operations.back().numberCount = static_cast<int>(sizeof...(A));
        return *this;
    }

    // Class-level operations: a binding to one needs a target object but no instance on it.
    template <class R>
    TypeBuilder& Operation(std::string name, R (*function)()) {
        AddOperation(std::move(name), ArgumentKind::None, nullptr,
                     [function](void*, const Argument&) { function(); });
        // Says that the function needs no instance; its closure ignores the pointer, which is why
        // InvokeOperation may be given a null self.
        info_.operations.back().isStatic = true;
        return *this;
    }

    template <class R, class A>
    TypeBuilder& Operation(std::string name, R (*function)(A)) {
        const TypeInfo* enumType = nullptr;
        if constexpr (std::is_enum_v<std::decay_t<A>>) enumType = &TypeOf<std::decay_t<A>>();
        AddOperation(std::move(name), ArgumentKindOf<A>(), enumType,
                     [function](void*, const Argument& argument) { function(ConvertArgument<A>(argument)); });
        info_.operations.back().isStatic = true;
        return *this;
    }

    TypeBuilder& Enum(std::initializer_list<EnumEntry> entries) {
        // Replaces the whole list, so one call must give every entry.
        info_.enumEntries.assign(entries.begin(), entries.end());
        return *this;
    }

    // Scene links made from code, for `storybook check`: the type's code loads `scene` (a scene's
    // name or a value of an enum that names scenes); given an operation, only a binding that calls
    // it does.
    TypeBuilder& LoadsScene(std::string scene, std::string operation = "") {
        // A named scene is stored as text, with no enum type and the value 0 left without meaning.
        info_.sceneLoads.push_back(
            {SceneLoadInfo::Kind::Named, std::move(scene), nullptr, 0, std::move(operation)});
        return *this;
    }
    template <class E>
    requires std::is_enum_v<E> TypeBuilder& LoadsScene(E value, std::string operation = "") {
        // Here the scene text stays empty and the enum's TypeInfo and value stand for it. The
        // scene's name comes from the function that enum gave to NamesScenes, which may be
        // registered after this, as only the address is stored.
        info_.sceneLoads.push_back({SceneLoadInfo::Kind::Named, "", &TypeOf<E>(),
                                    static_cast<std::int64_t>(value), std::move(operation)});
        return *this;
    }
    // The scene after the one that holds the type (or whose binding calls the operation), in build order.
    TypeBuilder& LoadsNextSceneInBuild(std::string operation = "") {
        info_.sceneLoads.push_back({SceneLoadInfo::Kind::NextInBuild, "", nullptr, 0, std::move(operation)});
        return *this;
    }
    // For an enum: the values stand for scenes, `scene(value)` naming each one's scene ("" for none).
    TypeBuilder& NamesScenes(std::function<std::string(std::int64_t)> scene) {
        // Kept on the enum's own TypeInfo, so types that load scenes by value don't repeat the
        // mapping.
        info_.sceneOfValue = std::move(scene);
        return *this;
    }

private:
    TypeBuilder& AddOperation(std::string name, ArgumentKind kind, const TypeInfo* enumType,
                              std::function<void(void*, const Argument&)> invoke) {
        // Fills only the first four members; callers that need isStatic or numberCount set them on
        // the new last entry right afterwards.
        info_.operations.push_back({std::move(name), kind, enumType, std::move(invoke)});
        return *this;
    }
    TypeInfo& info_;
};

template <class T>
struct TypeRegistrar {
    // Runs during static initialisation, in no fixed order between source files, so a fill
    // function must not rely on another type's entries being there already. Taking the address of
    // another TypeInfo is fine.
    TypeRegistrar(const char* name, void (*fill)(TypeBuilder<T>&)) {
        TypeInfo& info = TypeOf<T>();
        info.name = name;
        // The kind follows from T itself, so a registration can't state a wrong one. What is
        // neither an enum nor derived from Component is a record.
        if constexpr (std::is_enum_v<T>) {
            info.kind = TypeInfo::Kind::Enum;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            info.kind = TypeInfo::Kind::Component;
            info.hookMask = HookMaskOf<T>();
            // Abstract types and those without a default constructor get no create function. They
            // can still be registered, to serve as a base or as the type of a reference.
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        } else {
            info.kind = TypeInfo::Kind::Record;
        }
        TypeBuilder<T> builder(info);
        // The name and kind are set before the entries are filled in, and the registry gets the
        // type last, when its table is complete.
        fill(builder);
        TypeRegistry::Add(info);
    }
};

// Calls the named operation on every component of object that has it; false when none had it.
bool InvokeOnObject(SceneObject& object, std::string_view operation, const Argument& argument);
// Invokes an operation on one component (nullptr self for class-level operations).
void InvokeOperation(const OperationInfo& operation, Component* self, const Argument& argument);

// Reads "Type.field", "Type.record.field" or "Object/Path:Type.field" as text.
bool ReadFieldText(std::string_view reference, std::string& text, std::string& error);

} // namespace engine

// Two steps are needed because ## pastes its operands unexpanded. The outer macro expands its
// arguments first, so typeRegistrar_ and a counter of 7 give typeRegistrar_7 and not the text of
// the macro's name.
#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

// The names are numbered by __COUNTER__, not __LINE__: a unity build puts several files into one
// translation unit, where two registrations may sit on the same line number.
#define REGISTER_TYPE_NAMED(T, NAME) ENGINE_REGISTER_TYPE_AT(T, NAME, __COUNTER__)
// Takes the counter as a parameter so that it is expanded once and all names below share the same
// number. The function is declared first, because the registrar needs its address before the body
// appears; the macro ends in the function's head, and the braces written after REGISTER_TYPE
// become its body.
#define ENGINE_REGISTER_TYPE_AT(T, NAME, ID)                                                                 \
    static void ENGINE_CONCAT(RegisterType_, ID)(::engine::TypeBuilder<T> & type);                           \
    static const ::engine::TypeRegistrar<T> ENGINE_CONCAT(typeRegistrar_,                                    \
                                                          ID){NAME, &ENGINE_CONCAT(RegisterType_, ID)};      \
    static void ENGINE_CONCAT(RegisterType_, ID)([[maybe_unused]] ::engine::TypeBuilder<T> & type)

// The name is the type exactly as written, so a type registered as a::Door is looked up as
// "a::Door". REGISTER_TYPE_NAMED gives it another one.
#define REGISTER_TYPE(T) REGISTER_TYPE_NAMED(T, #T)
