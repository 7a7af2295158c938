#pragma once
// Loads scenes of the build by name or build index: single or additive, at the start of the
// next frame or asynchronously with progress that holds at 0.9 until activation is allowed.

#include "engine/core/World.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LoadSceneMode { Single, Additive };

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    // The load failed (bad file); it is done and nothing changed.
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    std::string sceneName_;
    int buildIndex_ = -1;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
    bool activating_ = false;
    std::vector<std::unique_ptr<SceneObject>> built_;
};

struct BuildEntry {
    std::string path; // relative to the asset folder, e.g. "scenes/ARBook.json"
    std::string name; // between the last '/' and the last '.'
};

class SceneManager : public WorldSystem {
public:
    static SceneManager& Get() { return World::Current().scenes(); }

    // assets/build.json: {"scenes": ["scenes/Startup.json", ...]}
    bool LoadBuildList(const std::string& file, std::string& error);
    void SetBuildList(std::vector<std::string> paths);
    const std::vector<BuildEntry>& build() const { return build_; }
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    std::string GetScenePathByBuildIndex(int index) const;
    int GetBuildIndexByName(std::string_view name) const;

    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // nullptr (and one log line) when the scene is not in the build.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadSceneAsync(std::string_view name);

    Scene* GetActiveScene() const { return World::Current().activeScene(); }
    bool SetActiveScene(std::string_view name);
    int sceneCount() const;
    Scene* GetSceneAt(int index) const;
    Scene* GetSceneByName(std::string_view name) const;

    // Frames an asynchronous load takes to reach 0.9.
    int asyncLoadFrames = 10;

    void OnLoadsComplete() override;
    void OnFrameEnd() override;

private:
    struct Request {
        int buildIndex;
        LoadSceneMode mode;
    };
    bool Build(int buildIndex, std::vector<std::unique_ptr<SceneObject>>& out);
    void Commit(int buildIndex, LoadSceneMode mode, std::vector<std::unique_ptr<SceneObject>> roots);
    int FindInBuild(std::string_view name, const char* action) const;

    std::vector<BuildEntry> build_;
    std::vector<Request> pending_;
    std::vector<std::string> pendingUnloads_;
    std::vector<std::shared_ptr<AsyncOperation>> async_;
};

} // namespace engine
