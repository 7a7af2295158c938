#include "engine/scene/SceneFile.h"
#include "engine/platform/FileSystem.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
void LineAndColumn(const std::string& text, std::size_t offset, std::size_t& line, std::size_t& column) {
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Deeper than any real tree: beyond it the recursive steps after parsing (building, copying,
// printing) would risk the stack.
constexpr std::size_t kMaxJsonDepth = 256;

// The offset of the first bracket nested deeper than kMaxJsonDepth, if any.
std::optional<std::size_t> TooDeep(const std::string& text) {
    // This runs on raw text before the parser, so it does not check that bracket kinds match; such
    // errors are left to the parser.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string and the brackets inside strings stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the test: 256 open brackets pass and the 257th returns
            // its offset.
            if (++depth > kMaxJsonDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only with depth above zero, because a stray closing bracket would otherwise
            // wrap the unsigned count to a huge value.
            --depth;
        }
    }
    return std::nullopt;
}

std::string Trimmed(std::string message) {
    // The library's messages start with "[json.exception.parse_error.101] parse error at line..."
    if (auto pos = message.rfind(": "); pos != std::string::npos) return message.substr(pos + 2);
    return message;
}
} // namespace

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string& error) {
    // Through the platform's reader: a FIFO or a device in place of the file must not hang the load.
    std::string why;
    std::optional<std::string> read = ReadWholeFile(path, why);
    if (!read) {
        error = path + ": cannot be read (" + why + ")";
        return std::nullopt;
    }
    const std::string& text = *read;
    std::size_t line, column;
    if (auto at = TooDeep(text)) {
        LineAndColumn(text, *at, line, column);
        error = path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": nested deeper than " +
                std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
        error = path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + Trimmed(e.what());
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // A number beyond double range ends up here (out_of_range), without a byte offset.
        std::string message = e.what();
        if (auto close = message.find("] "); message.starts_with('[') && close != std::string::npos)
            message.erase(0, close + 2);
        error = path + ": " + message;
        return std::nullopt;
    }
}

bool SceneBuilder::BuildSceneFile(const std::string& path, std::vector<std::unique_ptr<SceneObject>>& out,
                                  std::string& error) {
    auto json = ReadJsonFile(path, error);
    if (!json) return false;
    LoadContext context(path);
    if (!json->is_object() || !json->contains("objects")) {
        error = context.Error("expected {\"objects\": [...]}");
        return false;
    }
    // Extra top-level keys are refused, so a misspelt one is reported instead of being ignored.
    for (auto& [key, value] : json->items())
        if (key != "objects") {
            error = context.Error("unknown key '" + key + "'");
            return false;
        }
    return BuildTrees((*json)["objects"], context, out, error);
}

bool SceneBuilder::BuildTrees(const nlohmann::json& objects, LoadContext& context,
                              std::vector<std::unique_ptr<SceneObject>>& out, std::string& error) {
    if (!objects.is_array()) {
        error = context.Error("\"objects\" must be an array");
        return false;
    }
    // Pointers let BuildEntries serve both an array and a single entry without copying JSON. They
    // stay valid because the caller's JSON outlives this call.
    std::vector<const nlohmann::json*> entries;
    entries.reserve(objects.size());
    for (auto& entry : objects)
        entries.push_back(&entry);
    return BuildEntries(entries, context, out, error);
}

// Wraps the entry in an array of one pointer, so success leaves exactly one element in built and
// front() is valid. On failure out keeps its earlier value; BuildInstance relies on that, as its
// pointer then stays null.
bool SceneBuilder::BuildTree(const nlohmann::json& entry, LoadContext& context,
                             std::unique_ptr<SceneObject>& out, std::string& error) {
    const nlohmann::json* one[] = {&entry};
    std::vector<std::unique_ptr<SceneObject>> built;
    if (!BuildEntries(one, context, built, error)) return false;
    out = std::move(built.front());
    return true;
}

bool SceneBuilder::BuildEntries(std::span<const nlohmann::json* const> entries, LoadContext& context,
                                std::vector<std::unique_ptr<SceneObject>>& out, std::string& error) {
    // Objects gather here and move to out only after everything has succeeded. On failure they are
    // destroyed and out keeps what it held before.
    std::vector<std::unique_ptr<SceneObject>> built;
    for (const nlohmann::json* entry : entries) {
        auto object = BuildObject(*entry, "", context, error);
        if (!object) return false;
        // The context gets a plain pointer while ownership stays in built. Moving a unique_ptr
        // does not move its object, so the address survives the transfer to out. After a failure
        // these objects are gone, and the context must not be used to reach them.
        context.roots.push_back(object.get());
        built.push_back(std::move(object));
    }
    // Waits until all entries are built, so that objects from later entries exist too. An empty
    // string means success.
    error = context.ResolveDeferred();
    if (!error.empty()) return false;
    for (auto& object : built)
        out.push_back(std::move(object));
    return true;
}

std::unique_ptr<SceneObject> SceneBuilder::BuildObject(const nlohmann::json& entry,
                                                       const std::string& parentPath, LoadContext& context,
                                                       std::string& error) {
    // Set before the checks, so an entry without a usable name is reported under its parent. Roots
    // pass an empty path.
    context.objectPath = parentPath;
    context.component.clear();
    context.field.clear();
    if (entry.is_object() && entry.contains("template"))
        return BuildInstance(entry, parentPath, context, error);
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
        error = context.Error("an object entry needs a \"name\" string");
        return nullptr;
    }
    // The name is read ahead of the loop because the path in later errors depends on it: parent
    // "Robot" and name "Arm" give "Robot/Arm".
    auto object = std::make_unique<SceneObject>(entry["name"].get<std::string>());
    std::string path = parentPath.empty() ? object->name() : parentPath + "/" + object->name();
    context.objectPath = path;

    // nlohmann::json keeps object keys sorted by default, so "children" is handled before
    // "components" and "transform", whatever their order in the file.
    for (auto& [key, value] : entry.items()) {
        if (key == "name") continue;
        if (auto placed = LoadPlacement(*object, key, value, context)) {
            // The comma expression stores the message first and then yields the null result; the
            // returns below use the same form.
            if (!placed->empty()) return error = *placed, nullptr;
        } else if (key == "components") {
            if (!value.is_array()) return error = context.Error("\"components\" must be an array"), nullptr;
            for (auto& component : value) {
                error = LoadComponent(*object, component, context);
                if (!error.empty()) return nullptr;
                // Errors from later keys must not name a component that has already loaded.
                context.component.clear();
                context.field.clear();
            }
        } else if (key == "children") {
            if (!value.is_array()) return error = context.Error("\"children\" must be an array"), nullptr;
            for (auto& childEntry : value) {
                auto child = BuildObject(childEntry, path, context, error);
                if (!child) return nullptr;
                // children_ owns the child and parent_ only points back. The pointer stays good
                // when this object is itself moved into its parent's list, since only the
                // unique_ptr moves.
                child->parent_ = object.get();
                object->children_.push_back(std::move(child));
            }
            // The recursive calls leave objectPath at a child, such as "Robot/Arm". It has to be
            // "Robot" again for errors in the keys still to come.
            context.objectPath = path;
        } else {
            error = context.Error("unknown key '" + key + "'");
            return nullptr;
        }
    }
    return object;
}

// Builds the template first, then lays the entry's own data over it in a fixed order: name,
// placement keys, overrides. The entry therefore wins over the template, and the overrides meet an
// object that already has its final name and placement.
std::unique_ptr<SceneObject> SceneBuilder::BuildInstance(const nlohmann::json& entry,
                                                         const std::string& parentPath, LoadContext& context,
                                                         std::string& error) {
    // A template that holds itself, directly or through others, would never end.
    static std::vector<std::string> open;
    if (!entry["template"].is_string()) return error = context.Error("\"template\" must be a name"), nullptr;
    const std::string name = entry["template"].get<std::string>();
    // The list is shared by nested calls because each template is built in a new context. If A
    // holds B and B holds A, the list contains A and B when A comes up again, and the build stops
    // there. As a static without a lock, it limits building to one thread at a time.
    if (std::find(open.begin(), open.end(), name) != open.end())
        return error = context.Error("template '" + name + "' contains itself"), nullptr;
    // Keys such as "components" and "children" are refused here, since nothing below would read
    // them on a template entry.
    for (auto& [key, value] : entry.items())
        if (key != "template" && key != "name" && key != "overrides" && !IsPlacementKey(key))
            return error = context.Error("unknown key '" + key + "' on a template entry"), nullptr;
    if (entry.contains("name") && !entry["name"].is_string())
        return error = context.Error("\"name\" must be a string"), nullptr;

    // No return stands between push_back and pop_back, so a failed load or build also takes its
    // name off the list.
    open.push_back(name);
    std::string loadError;
    TemplateRef source = TemplateRef::Load(name, &loadError);
    std::unique_ptr<SceneObject> object;
    if (source) {
        // Built in the template's own context, so its references stay inside the copy.
        LoadContext inner(source.asset()->file);
        inner.outer = &context;
        // The result is not tested here: a failed build leaves object null, and the check after
        // pop_back handles it together with a failed Load.
        BuildTree(source.asset()->root, inner, object, loadError);
    }
    open.pop_back();
    if (!object) return error = context.Error("template '" + name + "': " + loadError), nullptr;

    if (entry.contains("name")) object->SetName(entry["name"].get<std::string>());
    // Follows SetName so that the path carries the final name.
    context.objectPath = parentPath.empty() ? object->name() : parentPath + "/" + object->name();
    // "template", "name" and "overrides" pass through here too, but LoadPlacement gives no value
    // for them, so they are skipped.
    for (auto& [key, value] : entry.items())
        if (auto placed = LoadPlacement(*object, key, value, context); placed && !placed->empty())
            return error = *placed, nullptr;
    if (auto overrides = entry.find("overrides"); overrides != entry.end()) {
        error = ApplyTemplateOverrides(*object, *overrides, context);
        if (!error.empty()) return nullptr;
    }
    return object;
}

// Must list the same keys as the branches of LoadPlacement. A key listed only here would be
// accepted on a template entry and then ignored; one handled only there would be refused on a
// template entry but work on an object entry.
bool SceneBuilder::IsPlacementKey(std::string_view key) {
    return key == "tag" || key == "active" || key == "transform";
}

std::optional<std::string> SceneBuilder::LoadPlacement(SceneObject& object, std::string_view key,
                                                       const nlohmann::json& value, LoadContext& context) {
    if (key == "tag") {
        if (!value.is_string()) return context.Error("\"tag\" must be a string");
        object.SetTag(value.get<std::string>());
    } else if (key == "active") {
        if (!value.is_boolean()) return context.Error("\"active\" must be true or false");
        object.activeSelf_ = value.get<bool>();
    } else if (key == "transform") {
        return LoadTransform(object, value, context);
    } else {
        return std::nullopt;
    }
    return std::string();
}

// Changes only the parts that the JSON names. A template entry that gives just "position" keeps
// the template's rotation and scale.
std::string SceneBuilder::LoadTransform(SceneObject& object, const nlohmann::json& entry,
                                        LoadContext& context) {
    context.component = "Transform";
    if (!entry.is_object()) return context.Error("\"transform\" must be an object");
    Transform& t = object.transform();
    for (auto& [key, value] : entry.items()) {
        context.field = key;
        std::string error;
        if (key == "position") {
            glm::vec3 v;
            error = FieldTraits<glm::vec3>::Load(v, value, context);
            t.SetLocalPosition(v);
        } else if (key == "rotation") {
            // glm::quat takes w first, so this starts as the identity rotation.
            glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
            error = FieldTraits<glm::quat>::Load(q, value, context);
            t.SetLocalRotation(q);
        } else if (key == "scale") {
            glm::vec3 v;
            error = FieldTraits<glm::vec3>::Load(v, value, context);
            t.SetLocalScale(v);
        } else {
            error = "unknown transform field";
        }
        if (!error.empty()) return context.Error(error);
    }
    context.component.clear();
    context.field.clear();
    return {};
}

// Creates the component from its registered type, fills it in and attaches it last. Returns an
// empty string on success.
std::string SceneBuilder::LoadComponent(SceneObject& object, const nlohmann::json& entry,
                                        LoadContext& context) {
    context.component.clear();
    context.field.clear();
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
        return context.Error("a component entry needs a \"type\" string");
    std::string typeName = entry["type"].get<std::string>();
    context.component = typeName;
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || type->kind != TypeInfo::Kind::Component) return context.Error("unknown component type");
    if (!type->create) return context.Error("type cannot be created from a file");

    std::unique_ptr<Component> component = type->create();
    // Type and owner are in place before the field loaders below run on the component.
    component->BindType(*type, type->hookMask);
    component->owner_ = &object;
    for (auto& [key, value] : entry.items()) {
        if (key == "type") continue;
        if (key == "enabled") {
            // The cast gives null for a component that is not a Behaviour, so "enabled" on one
            // gets the same message as a value that is not a boolean.
            auto* behaviour = dynamic_cast<Behaviour*>(component.get());
            if (!behaviour || !value.is_boolean())
                return context.Error("\"enabled\" must be true or false, on a behaviour");
            behaviour->enabled_ = value.get<bool>();
        } else if (key == "fields") {
            if (!value.is_object()) return context.Error("\"fields\" must be an object");
            for (auto& [fieldName, fieldValue] : value.items()) {
                // Set ahead of the lookup, so an unknown field is reported by name as well.
                context.field = fieldName;
                const FieldInfo* field = type->FindField(fieldName);
                if (!field || field->isStatic) return context.Error("unknown field");
                std::string error = field->load(static_cast<void*>(component.get()), fieldValue, context);
                if (!error.empty()) return context.Error(error);
            }
            context.field.clear();
        } else {
            return context.Error("unknown key '" + key + "'");
        }
    }
    // Only a fully loaded component gets here. The earlier returns destroy it with its unique_ptr
    // and leave the object's list unchanged.
    object.components_.push_back(std::move(component));
    return {};
}

} // namespace engine
