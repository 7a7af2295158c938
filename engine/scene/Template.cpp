/*
 * Turns a template's JSON into a shared, cached asset, then builds a new object tree from that
 * JSON for each copy. TemplateRef::Load parses the file and builds it once as a trial before
 * caching it. Instantiate builds the tree again, places it if a pose is given and only then
 * attaches it to a scene. ApplyTemplateOverrides works on a tree that is already built, writing
 * single fields through the type registry.
 */
#include "engine/scene/Template.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <map>

namespace engine {
namespace {
// The one cache, keyed by resolved file path. The second static runs its initializer once, so the
// unload hook is added a single time however often this is called.
std::map<std::string, std::shared_ptr<const TemplateAsset>>& LoadedTemplates() {
    static std::map<std::string, std::shared_ptr<const TemplateAsset>> cache;
    [[maybe_unused]] static const bool hooked =
        (Assets::AddUnloadHook([] { TemplateRef::UnloadUnused(); }), true);
    return cache;
}

// The name is pasted between "templates/" and ".json" and must stay one file name in that folder:
// "Page" passes, "../Page" does not.
bool ValidName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// The validating build of a template, refused when the template is already being validated
// further up: a template-typed field naming its own template, directly or through others, would
// otherwise load it again without end.
bool ProbeOnce(const std::string& file, const nlohmann::json& root, LoadContext& context,
               std::unique_ptr<SceneObject>& probe, std::string& error) {
    // The files being validated right now, outermost first. If A has a field naming B and B one
    // naming A, the list holds A and B when A comes up again, and that inner load fails.
    static std::vector<std::string> probing;
    if (std::find(probing.begin(), probing.end(), file) != probing.end()) {
        error = file + ": the template refers to itself through a template field";
        return false;
    }
    probing.push_back(file);
    const bool built = SceneBuilder::BuildTree(root, context, probe, error);
    // Popped on failure too, or a later attempt at the same file would be taken for a cycle.
    probing.pop_back();
    return built;
}
} // namespace

TemplateRef TemplateRef::Load(const std::string& name, std::string* errorOut) {
    auto fail = [&](const std::string& message) {
        if (errorOut)
            *errorOut = message;
        else
            Log::Error(message);
        return TemplateRef();
    };
    if (!ValidName(name)) return fail("Template name '" + name + "' is not a plain name");
    auto& cache = LoadedTemplates();
    std::string file = Assets::Resolve("templates/" + name + ".json").value_or(std::string());
    if (auto it = cache.find(file); it != cache.end()) return TemplateRef(it->second);
    std::string error;
    auto json = ReadJsonFile(file, error);
    if (!json) return fail(error);
    auto asset = std::make_shared<TemplateAsset>();
    asset->name = name;
    asset->file = file;
    asset->root = std::move(*json);
    // Build once to validate; a bad template fails where it is referenced, not where it is used.
    LoadContext context(file);
    context.checkingAlone = true;
    std::unique_ptr<SceneObject> probe;
    if (!ProbeOnce(file, asset->root, context, probe, error)) return fail(error);
    // Stored only after the trial build, so a template that failed is read and checked afresh at
    // the next Load.
    cache[file] = asset;
    return TemplateRef(asset);
}

void TemplateRef::UnloadUnused() {
    auto& cache = LoadedTemplates();
    // A use count of 1 is the cache's own pointer; a live TemplateRef makes it 2 or more. erase
    // returns the next entry, so the loop never steps from an erased one.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.use_count() == 1 ? cache.erase(it) : std::next(it);
}

namespace {
std::unique_ptr<SceneObject> BuildCopy(const TemplateRef& source) {
    if (!source) {
        Log::Error("Instantiate: the template is empty");
        return nullptr;
    }
    const TemplateAsset& asset = *source.asset();
    LoadContext context(asset.file);
    std::unique_ptr<SceneObject> built;
    std::string error;
    if (!SceneBuilder::BuildTree(asset.root, context, built, error)) {
        Log::Error(error);
        return nullptr;
    }
    return built;
}

SceneObject* AttachCopy(std::unique_ptr<SceneObject> copy, SceneObject* parent) {
    World& world = World::Current();
    // A child goes into its parent's scene and a root into the active one; the persistent scene
    // takes the copy when that gives none.
    Scene* scene = parent ? parent->scene() : world.activeScene();
    if (!scene) scene = &world.persistentScene();
    return world.Attach(std::move(copy), *scene, parent);
}
} // namespace

SceneObject* Instantiate(const TemplateRef& source, SceneObject* parent) {
    auto copy = BuildCopy(source);
    return copy ? AttachCopy(std::move(copy), parent) : nullptr;
}

SceneObject* Instantiate(const TemplateRef& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent) {
    auto copy = BuildCopy(source);
    if (!copy) return nullptr;
    // Placed before it wakes, so Awake already sees the pose.
    Transform& t = copy->transform();
    // The given pose is in world space, so under a parent it is converted to local: if parent and
    // copy are both to be turned 90 degrees about Y, the local rotation comes out as identity.
    if (parent) {
        t.SetLocalPosition(parent->transform().InverseTransformPoint(position));
        t.SetLocalRotation(glm::inverse(parent->transform().rotation()) * rotation);
    } else {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
    }
    return AttachCopy(std::move(copy), parent);
}

// Null clears the field. A plain name and an object with a "template" name load alike; a failed
// load leaves the field empty and returns the message instead of logging it.
std::string FieldTraits<TemplateRef>::Load(TemplateRef& field, const nlohmann::json& value, LoadContext&) {
    if (value.is_null()) {
        field = TemplateRef();
        return {};
    }
    std::string name;
    if (value.is_string())
        name = value.get<std::string>();
    else if (value.is_object() && value.contains("template") && value["template"].is_string())
        name = value["template"].get<std::string>();
    else
        return "expected a template name";
    std::string error;
    field = TemplateRef::Load(name, &error);
    return error;
}

std::string ApplyTemplateOverrides(SceneObject& copy, const nlohmann::json& overrides, LoadContext& context) {
    const std::string copyPath = context.objectPath;
    // context.Error is called before the reset, while the context still names the object,
    // component and field at fault. The caller's object path is put back on success and failure
    // alike.
    auto fail = [&](const std::string& message) {
        std::string error = context.Error(message);
        context.objectPath = copyPath;
        context.component.clear();
        context.field.clear();
        return error;
    };
    if (!overrides.is_array()) return fail("\"overrides\" must be an array");
    // Overrides apply in order: a later one for the same field wins, and one that fails leaves
    // those before it in place.
    for (const auto& entry : overrides) {
        context.objectPath = copyPath;
        context.component.clear();
        context.field.clear();
        if (!entry.is_object()) return fail("an override must be an object");
        for (auto& [key, value] : entry.items())
            if (key != "path" && key != "type" && key != "fields")
                return fail("unknown key '" + key + "' on an override");
        std::string path;
        if (auto at = entry.find("path"); at != entry.end()) {
            if (!at->is_string()) return fail("an override's \"path\" must be a string");
            path = at->get<std::string>();
        }
        SceneObject* target = path.empty() ? &copy : copy.FindChild(path);
        if (!path.empty()) context.objectPath = copyPath + "/" + path;
        if (!target) return fail("an override names no object below the copy");
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) return fail("an override needs a \"type\" string");
        context.component = type->get<std::string>();
        const TypeInfo* info = TypeRegistry::Find(context.component);
        if (!info || info->kind != TypeInfo::Kind::Component) return fail("unknown component type");
        Component* component = target->GetComponent(*info);
        if (!component) return fail("the object has no such component to override");
        auto fields = entry.find("fields");
        if (fields == entry.end() || !fields->is_object())
            return fail("an override needs a \"fields\" object");
        for (auto& [fieldName, fieldValue] : fields->items()) {
            context.field = fieldName;
            const FieldInfo* field = info->FindField(fieldName);
            // Static and read-only fields are refused with the same message as a misspelt name.
            if (!field || field->isStatic || field->readOnly) return fail("unknown field");
            std::string error = field->load(static_cast<void*>(component), fieldValue, context);
            if (!error.empty()) return fail(error);
        }
    }
    context.objectPath = copyPath;
    context.component.clear();
    context.field.clear();
    return {};
}

} // namespace engine
