/*
 * Holds the state that outlives a scene, namely the save data, the seats used and the scene to
 * load next, and offers several ways to change scenes. Nearly all of it is static, so callers need
 * no instance; the one object that survives is there to load the save data. A load through
 * LoadScene first records the scene and writes the save data. LoadSceneWithLoadingBar instead
 * parks the target in NextScene and opens the loading scene, and LoadNextScene later loads what
 * was parked.
 */
#include "app/core/GameData.h"

#include "app/ui/UIScreen_LoadingBar.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>

engine::Ref<GameData> GameData::Instance;
engine::Ref<engine::SceneObject> GameData::GameDataGO;
SceneName GameData::NextScene = SceneName::None;
SaveGameData GameData::SaveData;
bool GameData::VR360mode = false;
SceneName GameData::SceneFullName = SceneName::None;
bool GameData::FrontBusSeatUsed = false;
bool GameData::BackBusSeatUsed = false;
// Set by asynchronous calls of LoadScene only; AsynchronousLoadLevel keeps its operation to
// itself.
std::shared_ptr<engine::AsyncOperation> GameData::LoadingSceneAsyncOp;

namespace {
engine::Ref<UIScreen_Manager> uiManagerCache;
} // namespace

UIScreen_Manager* GameData::UIManager() {
    // While the cache is empty each call searches the scene again, so a manager that appears later
    // is still found.
    if (!uiManagerCache) uiManagerCache = engine::Ref<UIScreen_Manager>(GetUIScreenManager());
    return uiManagerCache.get();
}

void GameData::SetUIManager(UIScreen_Manager* manager) {
    // Passing null empties the cache, and the next UIManager call searches again.
    uiManagerCache = engine::Ref<UIScreen_Manager>(manager);
}

UIScreen_Manager* GameData::GetUIScreenManager() {
    engine::SceneObject* object = engine::SceneObject::Find("UISCREEN_MANAGER");
    return object ? object->GetComponent<UIScreen_Manager>() : nullptr;
}

GameData* GameData::CreateInstanceOfGameData() {
    engine::SceneObject* object = engine::SceneObject::Create("GameData");
    GameDataGO = engine::Ref<engine::SceneObject>(object);
    return object->AddComponent<GameData>();
}

void GameData::LoadNextScene() {
    LoadScene(NextScene, false);
}

std::shared_ptr<engine::AsyncOperation> GameData::LoadScene(SceneName SceneToLoad, bool LoadAsync) {
    std::string name = GetSceneFileName(SceneToLoad);
    // Recorded and saved before the load begins, as a synchronous load may replace the running
    // scene.
    SetSceneToLoadInGameData(SceneToLoad);
    auto& scenes = engine::SceneManager::Get();
    if (!LoadAsync) {
        scenes.LoadScene(name);
        // A synchronous load has no operation to follow, so callers must expect null here.
        return nullptr;
    }
    LoadingSceneAsyncOp = scenes.LoadSceneAsync(name);
    return LoadingSceneAsyncOp;
}

void GameData::LoadSceneWithLoadingBar(SceneName SceneToLoad) {
    // Must be set before the loading scene opens, since that scene does not itself say where to go
    // next.
    NextScene = SceneToLoad;
    engine::SceneManager::Get().LoadScene(kVRLoadingScene);
}

void GameData::LoadNextSceneByIndexNumber() {
    auto& scenes = engine::SceneManager::Get();
    engine::Scene* active = scenes.GetActiveScene();
    // With scene 2 active this loads scene 3; with no active scene it starts from index 0.
    scenes.LoadScene(active ? active->buildIndex() + 1 : 0);
}

void GameData::LoadNextSceneByIndexNumberAsync() {
    auto& scenes = engine::SceneManager::Get();
    engine::Scene* active = scenes.GetActiveScene();
    scenes.LoadSceneAsync(active ? active->buildIndex() + 1 : 0);
}

std::string GameData::GetSceneFileName(SceneName SceneToLoad) {
    const SceneCatalogueEntry* entry = FindSceneEntry(SceneToLoad);
    // A scene that is not in the catalogue gives an empty name, not an error.
    return entry ? entry->fileName : "";
}

void GameData::SetSceneToLoadInGameData(SceneName SceneToLoad) {
    const SceneCatalogueEntry* entry = FindSceneEntry(SceneToLoad);
    // Scenes not marked in the catalogue leave the recorded scene as it was, so the save keeps
    // pointing at the last marked one.
    if (entry && entry->recordedAsCurrent) {
        SceneFullName = SceneToLoad;
        SaveData.CurrentScene = SceneToLoad;
    }
    // Written even when nothing was recorded above. Awake re-reads the store in scenes with a
    // GameData object, so changes left unsaved would be lost there.
    SaveData.SaveDataToDevice();
}

SceneName GameData::GetBusSceneToSmartLoad() {
    // The variant follows the number of seats used: none gives R1, exactly one gives R2 whichever
    // it is, and both give R3.
    if (!FrontBusSeatUsed && !BackBusSeatUsed) return SceneName::Scene5_R1;
    if (FrontBusSeatUsed != BackBusSeatUsed) return SceneName::Scene5_R2;
    return SceneName::Scene5_R3;
}

void GameData::ClearSeatsUsed() {
    FrontBusSeatUsed = false;
    BackBusSeatUsed = false;
}

bool GameData::SceneExistsInBuild(const std::string& sceneName) {
    auto& scenes = engine::SceneManager::Get();
    // Index 0, the start-up scene, is never matched.
    for (int i = 1; i < scenes.sceneCountInBuildSettings(); ++i) {
        std::string path = scenes.GetScenePathByBuildIndex(i);
        auto slash = path.rfind('/');
        // Cuts the bare name out of the path. In "Scenes/Bus.x" the slash is at 6 and the dot at
        // 10, so start is 7 and the three characters from there give "Bus".
        std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        auto dot = path.rfind('.');
        // A dot before the file name belongs to a folder: in "a.b/Bus" the dot at 1 lies before
        // start at 4, so the name runs to the end of the path.
        std::size_t end = (dot == std::string::npos || dot < start) ? path.size() : dot;
        if (path.substr(start, end - start) == sceneName) return true;
    }
    return false;
}

bool GameData::IsSceneLoaded(SceneName sceneNameEnum) {
    // A value outside the catalogue becomes an empty name, which matches only a loaded scene that
    // has no name.
    return IsSceneLoaded(GetSceneFileName(sceneNameEnum));
}

bool GameData::IsSceneLoaded(const std::string& sceneName) {
    auto& scenes = engine::SceneManager::Get();
    // Looks through all the loaded scenes, not just the active one.
    for (int i = 0; i < scenes.sceneCount(); ++i)
        if (scenes.GetSceneAt(i)->name() == sceneName) return true;
    return false;
}

// The name is taken by value, so the sequence has its own copy for as long as it runs.
engine::Sequence GameData::AsynchronousLoadLevel(std::string sceneToLoadName, LoadingBarType barType) {
    auto op = engine::SceneManager::Get().LoadSceneAsync(sceneToLoadName);
    // With no bar the load has already been started and is left to finish by itself.
    if (!op || barType == LoadingBarType::None) co_return;
    // Holds the new scene back until the bar is full. The flag must be set again below, or the
    // loop would never see the load done.
    op->allowSceneActivation = false;
    const bool screenSpace = barType == LoadingBarType::ScreenSpace;
    if (screenSpace)
        if (UIScreen_Manager* manager = UIManager()) manager->GoTo_LoadingBar(true);
    while (!op->isDone()) {
        // The loader reports 0.9 when all that is left is activation: that counts as full.
        float progress = std::clamp(op->progress() / 0.9f, 0.0f, 1.0f);
        // A raw progress of 0.45 becomes 0.5 and is logged as 50%; 0.9 and above give 100%.
        engine::Log::Info("Loading progress: " + engine::math::ToText(progress * 100.0f) + "%");
        if (screenSpace)
            if (UIScreen_Manager* manager = UIManager(); manager && manager->uiScreen_LoadingBar)
                manager->uiScreen_LoadingBar->SetFill(progress);
        // Tests the raw value, not the scaled one. The block runs on each frame from 0.9 until the
        // load is done, so End_LoadingBar can be called more than once.
        if (op->progress() >= 0.9f) {
            op->allowSceneActivation = true;
            if (screenSpace)
                if (UIScreen_Manager* manager = UIManager()) manager->End_LoadingBar(true);
        }
        co_await engine::NextFrame();
    }
}

// Puts back each static of the class and the cached manager. A new static needs its line here too,
// or its value would outlive the reset.
void GameData::ResetClassState() {
    Instance.reset();
    GameDataGO.reset();
    NextScene = SceneName::None;
    SaveData = SaveGameData();
    VR360mode = false;
    SceneFullName = SceneName::None;
    FrontBusSeatUsed = false;
    BackBusSeatUsed = false;
    LoadingSceneAsyncOp.reset();
    uiManagerCache.reset();
}

void GameData::Awake() {
    // The first object to wake becomes the instance. A later one destroys its whole object, not
    // just this component.
    if (!Instance)
        Instance = engine::Ref<GameData>(this);
    else if (Instance.get() != this)
        engine::SceneObject::Destroy(&sceneObject());
    // Every scene that carries a GameData object re-reads the store, the surviving one or not.
    SaveData.LoadSaveDataFromDevice();
}

void GameData::Start() {
    // Keeps the object through scene changes, and Instance with it.
    engine::SceneObject::DontDestroyOnLoad(&sceneObject());
}

REGISTER_TYPE(GameData) {
    type.Field("Instance", &GameData::Instance);
    type.Field("GameDataGO", &GameData::GameDataGO);
    type.Field("NextScene", &GameData::NextScene);
    type.Field("SaveData", &GameData::SaveData);
    type.Field("VR360mode", &GameData::VR360mode);
    type.Field("SceneFullName", &GameData::SceneFullName);
    type.Field("FrontBusSeatUsed", &GameData::FrontBusSeatUsed);
    type.Field("BackBusSeatUsed", &GameData::BackBusSeatUsed);
    // Bindings carry one argument: a bound LoadScene loads synchronously.
    type.Operation(
        "LoadScene", +[](SceneName scene) { GameData::LoadScene(scene, false); });
    type.Operation("LoadNextScene", &GameData::LoadNextScene);
    type.Operation("LoadSceneWithLoadingBar", &GameData::LoadSceneWithLoadingBar);
    type.Operation("LoadNextSceneByIndexNumber", &GameData::LoadNextSceneByIndexNumber);
    type.Operation("LoadNextSceneByIndexNumberAsync", &GameData::LoadNextSceneByIndexNumberAsync);
    type.Operation("SetSceneToLoadInGameData", &GameData::SetSceneToLoadInGameData);
    type.Operation("ClearSeatsUsed", &GameData::ClearSeatsUsed);
    // The scene a bound load names is its argument, which the check reads from the binding; what
    // `NextScene` holds was parked by whoever declared that load.
    type.LoadsScene(kVRLoadingScene, "LoadSceneWithLoadingBar");
    // The by-index loads are declared by operation name alone, because the scene they open depends
    // on the build order and not on an argument.
    type.LoadsNextSceneInBuild("LoadNextSceneByIndexNumber");
    type.LoadsNextSceneInBuild("LoadNextSceneByIndexNumberAsync");
}
