#pragma once
// Global state of the app and its only way of naming and loading scenes. Everything is
// class-level; the component keeps one GameData object alive across loads.

#include "app/core/SaveGameData.h"
#include "app/core/SceneName.h"

#include "engine/core/Component.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"

#include <memory>
#include <string>

class UIScreen_Manager;

// The scene every scene change into or out of an activity goes through.
inline constexpr const char* kVRLoadingScene = "VRLoading";

// Declares, for the build check, that the type's code (or, given one, its operation) loads `scene`
// with the loading bar: through the VR loading scene, which then loads it.
template <class T>
void LoadsSceneWithLoadingBar(engine::TypeBuilder<T>& type, SceneName scene,
                              const std::string& operation = "") {
    type.LoadsScene(kVRLoadingScene, operation);
    type.LoadsScene(scene, operation);
}

class GameData : public engine::Behaviour {
public:
    static engine::Ref<GameData> Instance;
    static engine::Ref<engine::SceneObject> GameDataGO;
    static SceneName NextScene;
    static SaveGameData SaveData;
    static bool VR360mode;
    static SceneName SceneFullName;
    static bool FrontBusSeatUsed;
    static bool BackBusSeatUsed;
    static std::shared_ptr<engine::AsyncOperation> LoadingSceneAsyncOp;

    // The screen-space UI manager of the current scene, cached; looked up again once its object
    // is gone.
    static UIScreen_Manager* UIManager();
    static void SetUIManager(UIScreen_Manager* manager);
    static UIScreen_Manager* GetUIScreenManager();

    static GameData* CreateInstanceOfGameData();
    static void LoadNextScene();
    static std::shared_ptr<engine::AsyncOperation> LoadScene(SceneName SceneToLoad, bool LoadAsync);
    static void LoadSceneWithLoadingBar(SceneName SceneToLoad);
    static void LoadNextSceneByIndexNumber();
    static void LoadNextSceneByIndexNumberAsync();
    static std::string GetSceneFileName(SceneName SceneToLoad);
    static void SetSceneToLoadInGameData(SceneName SceneToLoad);
    static SceneName GetBusSceneToSmartLoad();
    static void ClearSeatsUsed();
    static bool SceneExistsInBuild(const std::string& sceneName);
    static bool IsSceneLoaded(SceneName sceneNameEnum);
    static bool IsSceneLoaded(const std::string& sceneName);
    // A timed sequence; the caller starts it on one of its components.
    static engine::Sequence AsynchronousLoadLevel(std::string sceneToLoadName, LoadingBarType barType);

    // Back to the state of a fresh process (tests).
    static void ResetClassState();

    void Awake() override;
    void Start() override;
};
