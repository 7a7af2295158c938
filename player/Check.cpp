#include "player/Check.h"
#include "player/TrackingCommands.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace player {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// The files of one kind, by name, from the build's folder and the build it extends (its own win).
std::map<std::string, std::string> FilesOf(const std::string& folder,
                                           std::initializer_list<const char*> extensions) {
    std::map<std::string, std::string> files;
    for (const std::string& root : {engine::Assets::root(), engine::Assets::base()}) {
        if (root.empty()) continue;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(root) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string extension = it->path().extension().string();
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
            const std::string relative =
                (fs::path(folder) / fs::relative(it->path(), fs::path(root) / folder)).string();
            files.emplace(relative, it->path().string());
        }
    }
    return files;
}

class Checker {
public:
    explicit Checker(std::ostream& out) : out_(out) {}

    void Problem(const std::string& line) {
        out_ << line << '\n';
        ++problems_;
    }
    int problems() const { return problems_; }

    // Curves of the clips an animator in the tree plays that name parts it does not have.
    void MissingClipParts(const engine::SceneObject& root) {
        for (const engine::Animator* animator : root.GetComponentsInChildren<engine::Animator>(true))
            for (const std::string& line : animator->MissingClipParts())
                Problem(line);
    }

    // Each picture an Image's sprite or a RawImage's texture names with a folder in it
    // ("portraits/Grom") is a picture file of the build (pictures/NAME.png) or a printed page
    // ("pages/TARGET"); a name without a folder may be a plain rectangle's and is left alone.
    void CheckPictureNames(const std::string& file, const json& value,
                           const std::set<std::string>& pictures) {
        if (value.is_array()) {
            for (const json& item : value)
                CheckPictureNames(file, item, pictures);
            return;
        }
        if (!value.is_object()) return;
        const auto type = value.find("type");
        const auto fields = value.find("fields");
        if (type != value.end() && type->is_string() && fields != value.end() && fields->is_object()) {
            const std::string kind = type->get<std::string>();
            const char* field = kind == "Image" ? "sprite" : kind == "RawImage" ? "texture" : nullptr;
            const auto name = field ? fields->find(field) : fields->end();
            if (name != fields->end() && name->is_string()) {
                const std::string picture = name->get<std::string>();
                if (picture.find('/') != std::string::npos && !picture.starts_with("pages/") &&
                    !pictures.contains("pictures/" + picture + ".png"))
                    Problem(file + ": " + kind + " " + field + " '" + picture + "': no picture pictures/" +
                            picture + ".png");
            }
        }
        for (const auto& [key, item] : value.items())
            if (item.is_structured()) CheckPictureNames(file, item, pictures);
    }

    // Every string value of a JSON tree.
    static void Strings(const json& value, std::set<std::string>& out) {
        if (value.is_string()) {
            out.insert(value.get<std::string>());
        } else if (value.is_structured()) {
            for (const auto& item : value)
                Strings(item, out);
        }
    }

    // Bindings that call an animator operation name a trigger, parameter or state of the
    // controller on their target: each name must be there.
    void CheckAnimatorNames(const std::string& file, const json& doc) {
        std::map<std::string, std::string> controllers; // object path -> controller name
        Controllers(doc, "", controllers);
        Walk(file, doc, "", controllers);
    }

private:
    static void Controllers(const json& entry, const std::string& path,
                            std::map<std::string, std::string>& out) {
        if (entry.is_array()) {
            for (const auto& item : entry)
                Controllers(item, path, out);
            return;
        }
        if (!entry.is_object()) return;
        if (entry.contains("objects")) return Controllers(entry["objects"], path, out);
        const std::string name =
            entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "";
        const std::string here = path.empty() ? name : path + "/" + name;
        if (auto components = entry.find("components"); components != entry.end() && components->is_array())
            for (const auto& component : *components)
                if (component.is_object() && component.value("type", "") == "Animator" &&
                    component.contains("fields") && component["fields"].is_object() &&
                    component["fields"].contains("controller") &&
                    component["fields"]["controller"].is_string())
                    out[here] = component["fields"]["controller"].get<std::string>();
        if (auto children = entry.find("children"); children != entry.end())
            Controllers(*children, here, out);
    }

    void Walk(const std::string& file, const json& value, const std::string& where,
              const std::map<std::string, std::string>& controllers) {
        if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                Walk(file, value[i], where, controllers);
            return;
        }
        if (!value.is_object()) return;
        if (value.contains("target") && value.contains("operation") && value["target"].is_string() &&
            value["operation"].is_string() && value.contains("arg") && value["arg"].is_string())
            CheckBinding(file, value, controllers);
        for (const auto& [key, item] : value.items())
            Walk(file, item, where, controllers);
    }

    void CheckBinding(const std::string& file, const json& binding,
                      const std::map<std::string, std::string>& controllers) {
        const std::string operation = binding["operation"].get<std::string>();
        const std::string type = binding.value("type", "");
        static const std::set<std::string> kParameterOps{"SetTrigger", "ResetTrigger", "SetBool", "SetFloat",
                                                         "SetInteger"};
        const bool names = kParameterOps.contains(operation) || operation == "Play";
        if (!names || (!type.empty() && type != "Animator")) return;
        auto found = controllers.find(binding["target"].get<std::string>());
        if (found == controllers.end()) return;
        std::string error;
        engine::AnimatorControllerRef ref = engine::AnimatorControllerRef::Load(found->second, &error);
        if (!ref) return; // reported with the controllers
        const std::string arg = binding["arg"].get<std::string>();
        const bool known = operation == "Play"
                               ? std::any_of(ref->layers.begin(), ref->layers.end(),
                                             [&](const auto& layer) { return layer.FindState(arg) >= 0; })
                               : ref->FindParameter(arg) >= 0;
        if (!known)
            Problem(file + ": binding " + binding["target"].get<std::string>() + " " + operation + "(\"" +
                    arg + "\"): controller '" + found->second + "' has no " +
                    (operation == "Play" ? "state" : "parameter") + " '" + arg + "'");
    }

    std::ostream& out_;
    int problems_ = 0;
};

// What a string of a scene or template may name: a scene, or a value of an enum whose values
// stand for scenes.
void AddSceneNames(const std::string& text, std::set<std::string>& names) {
    names.insert(text);
    static const std::vector<const engine::TypeInfo*> naming = [] {
        std::vector<const engine::TypeInfo*> types;
        for (const engine::TypeInfo* type : engine::TypeRegistry::All())
            if (type->sceneOfValue) types.push_back(type);
        return types;
    }();
    for (const engine::TypeInfo* type : naming)
        if (const engine::EnumEntry* value = type->FindEnum(text))
            if (std::string scene = type->sceneOfValue(value->value); !scene.empty()) names.insert(scene);
}

// What a scene file or template holds that can make code load a scene: its components' types
// and the operations its bindings call ("Type.Operation", ".Operation" without a type).
struct CodeUses {
    std::set<std::string> components;
    std::set<std::string> calls;
};

void CollectUses(const json& value, CodeUses& uses) {
    if (value.is_array()) {
        for (const auto& item : value)
            CollectUses(item, uses);
        return;
    }
    if (!value.is_object()) return;
    if (auto components = value.find("components"); components != value.end() && components->is_array())
        for (const auto& component : *components)
            if (component.is_object() && component.contains("type") && component["type"].is_string())
                uses.components.insert(component["type"].get<std::string>());
    if (value.contains("target") && value.contains("operation") && value["operation"].is_string())
        uses.calls.insert(value.value("type", "") + "." + value["operation"].get<std::string>());
    for (const auto& [key, item] : value.items())
        CollectUses(item, uses);
}

// The scenes the code of what `uses` names declares it loads (see TypeBuilder::LoadsScene), the
// scene after `next` standing for "the next one in the build".
void AddCodeLoads(const CodeUses& uses, const std::string& next, std::set<std::string>& names) {
    auto add = [&](const engine::SceneLoadInfo& load) {
        if (load.kind == engine::SceneLoadInfo::Kind::NextInBuild) {
            if (!next.empty()) names.insert(next);
        } else if (load.enumType) {
            if (load.enumType->sceneOfValue)
                if (std::string scene = load.enumType->sceneOfValue(load.value); !scene.empty())
                    names.insert(scene);
        } else {
            AddSceneNames(load.scene, names);
        }
    };
    for (const engine::TypeInfo* type : engine::TypeRegistry::All()) {
        for (const engine::SceneLoadInfo& load : type->sceneLoads) {
            bool used = false;
            // A component of the type, or of one derived from it; a binding that calls the
            // operation on the type (or, untyped, on whatever has it).
            if (load.operation.empty()) {
                for (const std::string& component : uses.components)
                    if (const engine::TypeInfo* held = engine::TypeRegistry::Find(component);
                        held && held->IsA(*type))
                        used = true;
            } else {
                used = uses.calls.contains("." + load.operation);
                for (const std::string& call : uses.calls) {
                    const std::size_t dot = call.rfind('.');
                    if (call.substr(dot + 1) != load.operation || dot == 0) continue;
                    if (const engine::TypeInfo* named = engine::TypeRegistry::Find(call.substr(0, dot));
                        named && named->IsA(*type))
                        used = true;
                }
            }
            if (used) add(load);
        }
    }
}

} // namespace

int RunCheck(const std::string& assets, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (!fs::is_directory(assets, ec)) {
        err << "check: " << assets << " is not a folder\n";
        return 2;
    }
    engine::Assets::SetRoot(assets);
    engine::World world;
    // What loading logs is said again in the problems; keep the output to one line per problem.
    auto quiet = std::make_shared<engine::MemorySink>();
    engine::Log::ClearSinks();
    engine::Log::AddSink(quiet);

    std::string error;
    const std::string buildFile = (fs::path(assets) / "build.json").string();
    if (!world.scenes().LoadBuildList(buildFile, error)) {
        err << error << '\n';
        return 2;
    }
    Checker check(out);
    std::string readError;
    std::map<std::string, json> docs; // relative path -> content, of scenes and templates that read
    std::vector<std::unique_ptr<engine::SceneObject>> builtScenes;

    // Every scene of the build and every template loads, with every reference resolved.
    for (const engine::BuildEntry& entry : world.scenes().build()) {
        std::vector<std::unique_ptr<engine::SceneObject>> built;
        const std::string file = engine::Assets::Resolve(entry.path).value_or(entry.path);
        if (!engine::SceneBuilder::BuildSceneFile(file, built, error)) check.Problem(error);
        for (auto& root : built)
            builtScenes.push_back(std::move(root));
        if (auto doc = engine::ReadJsonFile(file, readError)) docs[entry.path] = std::move(*doc);
    }
    for (const auto& [relative, file] : FilesOf("templates", {".json"})) {
        const std::string name = fs::path(relative).stem().string();
        if (!engine::TemplateRef::Load(name, &error)) check.Problem(error);
        if (auto doc = engine::ReadJsonFile(file, readError)) docs[relative] = std::move(*doc);
    }
    for (const auto& [relative, file] : FilesOf("animators", {".json"}))
        if (!engine::AnimatorControllerRef::Load(fs::path(relative).stem().string(), &error))
            check.Problem(error);
    // Every animation clip reads cleanly, and names parts its animators' objects have.
    for (const auto& [relative, file] : FilesOf("animations", {".json"})) {
        std::vector<std::string> warnings;
        auto doc = engine::ReadJsonFile(file, error);
        if (!doc ||
            !engine::AnimationClip::FromJson(*doc, fs::path(relative).stem().string(), file, error, warnings))
            check.Problem(error);
        for (const std::string& w : warnings)
            check.Problem(w);
    }
    for (const auto& [relative, file] : FilesOf("templates", {".json"})) {
        engine::TemplateRef source = engine::TemplateRef::Load(fs::path(relative).stem().string(), &error);
        if (!source) continue;
        engine::LoadContext context(file);
        std::unique_ptr<engine::SceneObject> copy;
        if (engine::SceneBuilder::BuildTree(source.asset()->root, context, copy, error))
            check.MissingClipParts(*copy);
    }
    for (const std::unique_ptr<engine::SceneObject>& root : builtScenes)
        check.MissingClipParts(*root);
    // Every clip decodes.
    for (const auto& [relative, file] : FilesOf("clips", {".wav", ".flac", ".ogg"})) {
        engine::ClipLoadResult loaded = engine::AudioClip::TryLoad(relative);
        if (!loaded.clip) check.Problem(loaded.error);
    }
    for (const auto& [relative, doc] : docs)
        check.CheckAnimatorNames(engine::Assets::Resolve(relative).value_or(relative), doc);
    const std::map<std::string, std::string> pictureFiles = FilesOf("pictures", {".png"});
    std::set<std::string> pictures;
    for (const auto& [relative, file] : pictureFiles)
        pictures.insert(relative);
    for (const auto& [relative, doc] : docs)
        check.CheckPictureNames(engine::Assets::Resolve(relative).value_or(relative), doc, pictures);

    // Every scene can be reached from the first: named (as a string anywhere, or as a value of an
    // enum that names scenes) by a scene that can be or by a template such a scene names, or loaded
    // by code that such a scene holds or calls, as the types declare.
    const auto& build = world.scenes().build();
    std::vector<std::size_t> pending{0};
    std::set<std::size_t> reached{0};
    // The app picks some templates by name at run time (a page per tracked target): what any
    // template names counts as named by the first scene, and the code that a template no file
    // names holds or calls counts as held or called by it.
    std::set<std::string> fromTemplates;
    for (const auto& [relative, doc] : docs)
        if (relative.starts_with("templates/")) Checker::Strings(doc, fromTemplates);
    std::set<std::string> namedAnywhere;
    for (const auto& [relative, doc] : docs) {
        std::set<std::string> strings;
        Checker::Strings(doc, strings);
        const std::string own = fs::path(relative).stem().string();
        for (const std::string& text : strings)
            if (text != own) namedAnywhere.insert(text);
    }
    CodeUses usesInTemplates;
    for (const auto& [relative, doc] : docs)
        if (relative.starts_with("templates/") && !namedAnywhere.contains(fs::path(relative).stem().string()))
            CollectUses(doc, usesInTemplates);
    // Looked up by name, and each template read once: the pass is linear in scenes and templates
    // named, not scenes times scenes.
    std::multimap<std::string, std::size_t> sceneByName;
    for (std::size_t index = 0; index < build.size(); ++index)
        sceneByName.emplace(build[index].name, index);
    struct TemplateText {
        std::set<std::string> strings;
        CodeUses uses;
    };
    std::map<std::string, TemplateText, std::less<>> templateTexts;
    auto templateText = [&](const std::string& name) -> const TemplateText* {
        if (auto it = templateTexts.find(name); it != templateTexts.end()) return &it->second;
        auto doc = docs.find("templates/" + name + ".json");
        if (doc == docs.end()) return nullptr;
        TemplateText& text = templateTexts[name];
        Checker::Strings(doc->second, text.strings);
        CollectUses(doc->second, text.uses);
        return &text;
    };
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        std::set<std::string> strings;
        CodeUses uses;
        if (auto doc = docs.find(build[index].path); doc != docs.end()) {
            Checker::Strings(doc->second, strings);
            CollectUses(doc->second, uses);
        }
        if (index == 0) {
            strings.insert(fromTemplates.begin(), fromTemplates.end());
            uses.components.insert(usesInTemplates.components.begin(), usesInTemplates.components.end());
            uses.calls.insert(usesInTemplates.calls.begin(), usesInTemplates.calls.end());
        }
        // The templates it places or names, and theirs in turn.
        std::set<std::string> seenTemplates;
        std::vector<std::string> templates(strings.begin(), strings.end());
        while (!templates.empty()) {
            const std::string name = templates.back();
            templates.pop_back();
            const TemplateText* text = templateText(name);
            if (!text || !seenTemplates.insert(name).second) continue;
            uses.components.insert(text->uses.components.begin(), text->uses.components.end());
            uses.calls.insert(text->uses.calls.begin(), text->uses.calls.end());
            for (const std::string& s : text->strings)
                if (strings.insert(s).second) templates.push_back(s);
        }
        std::set<std::string> names;
        for (const std::string& text : strings)
            AddSceneNames(text, names);
        AddCodeLoads(uses, index + 1 < build.size() ? build[index + 1].name : "", names);
        for (const std::string& name : names) {
            const auto [first, last] = sceneByName.equal_range(name);
            for (auto it = first; it != last; ++it)
                if (reached.insert(it->second).second) pending.push_back(it->second);
        }
    }
    for (std::size_t index = 0; index < build.size(); ++index)
        if (!reached.contains(index))
            check.Problem(buildFile + ": scenes[" + std::to_string(index) + "] '" + build[index].name +
                          "' is named by no scene reachable from '" + build[0].name +
                          "', nor loaded by the code of one");

    // Every printed page has texture enough for the tracker to find it.
    for (const std::string& problem : PageTextureProblems(assets))
        check.Problem(problem);

    engine::Log::RemoveSink(quiet);
    out << "check: " << check.problems() << (check.problems() == 1 ? " problem" : " problems") << " in "
        << build.size() << " scenes, " << FilesOf("templates", {".json"}).size() << " templates, "
        << FilesOf("animators", {".json"}).size() << " controllers, "
        << FilesOf("animations", {".json"}).size() << " animations, "
        << FilesOf("clips", {".wav", ".flac", ".ogg"}).size() << " clips, " << pictures.size()
        << " pictures\n";
    return check.problems() == 0 ? 0 : 1;
}

} // namespace player
