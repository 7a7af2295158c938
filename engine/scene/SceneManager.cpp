#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <filesystem>

namespace engine {
namespace {
// The comma expression runs the registration during static initialization and gives the constant
// its value, true.
const bool registered =
    (World::AddBuiltinSystem(typeid(SceneManager), [] { return std::make_unique<SceneManager>(); }), true);

// Takes the part between the last slash and the last dot: "scenes/level.1.json" gives "level.1". A
// dot before the last slash belongs to a folder, so "a.b/level" gives "level".
std::string NameFromPath(const std::string& path) {
    auto slash = path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.rfind('.');
    std::size_t end = (dot == std::string::npos || dot < start) ? path.size() : dot;
    return path.substr(start, end - start);
}
} // namespace

bool SceneManager::LoadBuildList(const std::string& file, std::string& error) {
    auto json = ReadJsonFile(file, error);
    if (!json) return false;
    if (!json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array()) {
        error = file + ": expected {\"scenes\": [\"scenes/NAME.json\", ...]}";
        return false;
    }
    if (auto base = json->find("base"); base != json->end()) {
        if (!base->is_string()) {
            error = file + ": \"base\" must be the path of the build this one extends";
            return false;
        }
        std::filesystem::path folder = std::filesystem::path(file).parent_path() / base->get<std::string>();
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            error = file + ": base build '" + base->get<std::string>() + "' is not a folder";
            return false;
        }
        Assets::SetBase(std::filesystem::weakly_canonical(folder, ec).string());
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < (*json)["scenes"].size(); ++i) {
        const auto& entry = (*json)["scenes"][i];
        const std::filesystem::path named = entry.is_string() ? entry.get<std::string>() : std::string();
        if (named.empty() || named.is_absolute() || named.lexically_normal().begin()->string() == "..") {
            error = file + ": scenes[" + std::to_string(i) + "] must be a path inside the asset folder";
            return false;
        }
        // Inside by its text, yet refused: a link out of the folder, a permission, a name too long.
        if (!Assets::Resolve(entry.get<std::string>())) {
            error = file + ": scenes[" + std::to_string(i) +
                    "]: " + Assets::WhyUnresolved(entry.get<std::string>());
            return false;
        }
        paths.push_back(entry.get<std::string>());
    }
    if (paths.empty()) {
        error = file + ": the build lists no scenes";
        return false;
    }
    SetBuildList(std::move(paths));
    return true;
}

// A scene's position in this list is its build index. Queued requests store that index and Build
// uses it without a range check, so the list must not shrink while requests are waiting.
void SceneManager::SetBuildList(std::vector<std::string> paths) {
    build_.clear();
    for (auto& p : paths)
        build_.push_back({p, NameFromPath(p)});
}

std::string SceneManager::GetScenePathByBuildIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(build_.size())) return {};
    return build_[static_cast<std::size_t>(index)].path;
}

// Accepts a scene name or a full path, and the first match wins. With "a/Main.json" and
// "b/Main.json" in that order, "Main" finds the first, and the second needs its path.
int SceneManager::GetBuildIndexByName(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name || build_[i].path == name) return static_cast<int>(i);
    return -1;
}

int SceneManager::FindInBuild(std::string_view name, const char* action) const {
    int index = GetBuildIndexByName(name);
    if (index < 0)
        Log::Error(std::string(action) + ": scene '" + std::string(name) + "' is not in the build");
    return index;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    int index = FindInBuild(name, "LoadScene");
    if (index >= 0) pending_.push_back({index, mode});
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("LoadScene: build index " + std::to_string(buildIndex) +
                   " is out of range (the build has " + std::to_string(build_.size()) + " scenes)");
        return;
    }
    pending_.push_back({buildIndex, mode});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    int index = FindInBuild(name, "LoadSceneAsync");
    return index < 0 ? nullptr : LoadSceneAsync(index, mode);
}

// The operation is shared between the caller and async_, so dropping the returned pointer does not
// cancel the load. An index out of range gives null.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("LoadSceneAsync: build index " + std::to_string(buildIndex) + " is out of range");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    op->sceneName_ = build_[static_cast<std::size_t>(buildIndex)].name;
    op->mode_ = mode;
    async_.push_back(op);
    return op;
}

void SceneManager::UnloadSceneAsync(std::string_view name) {
    pendingUnloads_.emplace_back(name);
}

// Works on loaded scenes only: a scene that is still queued gives false.
bool SceneManager::SetActiveScene(std::string_view name) {
    Scene* scene = GetSceneByName(name);
    if (!scene) return false;
    World::Current().SetActiveScene(scene);
    return true;
}

int SceneManager::sceneCount() const {
    return static_cast<int>(World::Current().loadedScenes().size());
}

Scene* SceneManager::GetSceneAt(int index) const {
    auto& scenes = World::Current().loadedScenes();
    if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
    return scenes[static_cast<std::size_t>(index)].get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto& s : World::Current().loadedScenes())
        if (s->name() == name) return s.get();
    return nullptr;
}

// Does not touch the World, so an asynchronous load can hold the result for many frames before
// Commit. On failure the reason is logged and out is left empty.
bool SceneManager::Build(int buildIndex, std::vector<std::unique_ptr<SceneObject>>& out) {
    const BuildEntry& entry = build_[static_cast<std::size_t>(buildIndex)];
    std::string error;
    auto file = Assets::Resolve(entry.path);
    if (!file || !SceneBuilder::BuildSceneFile(*file, out, error)) {
        Log::Error("Scene '" + entry.name +
                   "' not loaded: " + (file ? error : entry.path + " leaves the asset folder"));
        out.clear();
        return false;
    }
    return true;
}

// The order matters: old scenes go before the new one is added, or the loop would remove that one
// too, and objects are attached last, when the scene is registered and the active scene is
// settled.
void SceneManager::Commit(int buildIndex, LoadSceneMode mode,
                          std::vector<std::unique_ptr<SceneObject>> roots) {
    World& world = World::Current();
    const BuildEntry& entry = build_[static_cast<std::size_t>(buildIndex)];
    // Ends only because UnloadScene takes the scene out of loadedScenes.
    if (mode == LoadSceneMode::Single)
        while (!world.loadedScenes().empty())
            world.UnloadScene(*world.loadedScenes().back());
    Scene& scene = world.AddScene(std::make_unique<Scene>(entry.name, entry.path, buildIndex));
    // An additive scene becomes active only when there is no active scene.
    if (mode == LoadSceneMode::Single || !world.activeScene()) world.SetActiveScene(&scene);
    Log::Info("Scene '" + entry.name + "' loaded (build index " + std::to_string(buildIndex) +
              (mode == LoadSceneMode::Additive ? ", additive)" : ")"));
    world.AttachAll(std::move(roots), scene);
}

void SceneManager::OnLoadsComplete() {
    World& world = World::Current();
    auto unloads = std::move(pendingUnloads_);
    pendingUnloads_.clear();
    // Unloads come first, so unloading and loading the same name in one frame replaces the old
    // scene and keeps the new one. Names that match no loaded scene are skipped.
    for (auto& name : unloads)
        if (Scene* scene = GetSceneByName(name)) world.UnloadScene(*scene);

    // The queue is emptied before the loop, so loads requested while these scenes are being
    // attached wait for the next call.
    auto requests = std::move(pending_);
    pending_.clear();
    for (auto& r : requests) {
        std::vector<std::unique_ptr<SceneObject>> roots;
        // A failed Build skips Commit, so even a Single load leaves the current scenes in place.
        if (Build(r.buildIndex, roots)) Commit(r.buildIndex, r.mode, std::move(roots));
    }

    // A copy: Awake of the new objects may start further loads.
    auto ready = async_;
    for (auto& op : ready) {
        if (!op->activating_ || op->done_) continue;
        Commit(op->buildIndex_, op->mode_, std::move(op->built_));
        op->progress_ = 1.0f;
        // Set after Commit, so code that runs during the commit still sees the operation as
        // unfinished.
        op->done_ = true;
    }
    std::erase_if(async_, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
}

void SceneManager::OnFrameEnd() {
    // Spreads the first 0.9 of the progress over asyncLoadFrames calls: 3 gives steps of 0.3. Zero
    // or less counts as 1, which avoids a division by zero.
    const float step = 0.9f / static_cast<float>(std::max(1, asyncLoadFrames));
    for (auto& op : async_) {
        if (op->done_ || op->activating_) continue;
        if (op->progress_ < 0.9f) {
            op->progress_ = std::min(0.9f, op->progress_ + step);
            // The tolerance absorbs rounding in the summed steps, which could otherwise cost one
            // more frame.
            if (op->progress_ >= 0.9f - 1e-6f) {
                // The exact value closes the branch above for later frames, so Build runs once per
                // operation.
                op->progress_ = 0.9f;
                // The whole file is read and built within this one call. A failure marks the
                // operation done as well, so it is removed below and never activated.
                if (!Build(op->buildIndex_, op->built_)) {
                    op->failed_ = true;
                    op->done_ = true;
                    continue;
                }
            }
        }
        // While allowSceneActivation is false, the operation waits at 0.9 with its objects built.
        // Once activating_ is set, the next OnLoadsComplete commits it, and clearing the flag no
        // longer holds it back.
        if (op->progress_ >= 0.9f && op->allowSceneActivation) op->activating_ = true;
    }
    std::erase_if(async_, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
}

} // namespace engine
