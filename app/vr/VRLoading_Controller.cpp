#include "app/vr/VRLoading_Controller.h"

#include "app/core/GameData.h"
#include "app/ui/TweenAnimDirector.h"
#include "app/vr/WSUIScreen_LoadingBar.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/xr/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCardCyclePerSecond = 0.25f; // one card cycle lasts 4 s
constexpr float kBarStepWithoutLoad = 0.01f; // 100 frames to full

// An index outside the list gives null, so a splashIndex of -1 and a list that is too short are
// both handled by the callers' null tests.
template <class T>
T* At(const std::vector<engine::Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

} // namespace

// The numbers must keep step with the order of the full-book lists: moving an entry there means
// changing its case here. A destination not listed gets -1, and Init decides what to do with it.
int VRLoading_Controller::SplashIndexOf(SceneName destination) {
    switch (destination) {
    case SceneName::ZV4_LetsGetCruising:
        return 0;
    case SceneName::ZV4_MonsterVolleyball:
        return 1;
    case SceneName::ZV4_DolphinSurfing:
        return 2;
    case SceneName::ZV4_FireWorks:
        return 3;
    case SceneName::ZV4_SailAway:
        return 4;
    case SceneName::ZV4_DJ:
        return 5;
    case SceneName::ZV4_Booklet_AR:
        return 6;
    default:
        return -1;
    }
}

std::string VRLoading_Controller::Where() const {
    return "VRLoading_Controller on '" + sceneObject().path() + "'";
}

void VRLoading_Controller::Start() {
    Init();
}

void VRLoading_Controller::Init() {
    isFullBook = true;
    if (Splash) Splash->sceneObject().SetActive(true);
    if (loadingBar) loadingBar->SetFill(0.0f);
    if (!MainCamera)
        engine::Log::Error(Where() + ": no MainCamera; the loading card is not turned to the viewer");
    if (TestLoadScene != SceneName::None) GameData::NextScene = TestLoadScene;
    // A destination whose scene the build lacks would never load: the child goes back to the
    // book, as from a destination that names no scene.
    const std::string file = GameData::GetSceneFileName(GameData::NextScene);
    if (!file.empty() && GameData::NextScene != SceneName::ZV4_Booklet_AR &&
        engine::SceneManager::Get().GetBuildIndexByName(file) < 0) {
        engine::Log::Error(Where() + ": the scene '" + file + "' of destination " +
                           engine::EnumName(GameData::NextScene) +
                           " is not in the build; returning to the AR book");
        GameData::NextScene = SceneName::ZV4_Booklet_AR;
    }
    splashIndex = SplashIndexOf(GameData::NextScene);
    if (TEST_SplashIndex != -1) splashIndex = TEST_SplashIndex;
    LoadingAudio = LoadingAudio_FullBook;
    SplashSprites = SplashSprites_FullBook;

    if (splashIndex == -1) {
        // Without a card the scene would wait for ever: a destination that names a scene is
        // loaded without one, and one that names none leads back to the book.
        if (GameData::GetSceneFileName(GameData::NextScene).empty()) {
            engine::Log::Error(Where() + ": destination " + engine::EnumName(GameData::NextScene) +
                               " names no scene; returning to the AR book");
            GameData::NextScene = SceneName::ZV4_Booklet_AR;
            splashIndex = SplashIndexOf(GameData::NextScene);
        } else {
            StartShowSequence();
            return;
        }
    }

    if (splashIndex < static_cast<int>(SplashSprites.size())) {
        if (Splash) Splash->sprite = SplashSprites[static_cast<std::size_t>(splashIndex)];
    } else {
        engine::Log::Error(Where() + ": no splash picture for splash index " + std::to_string(splashIndex) +
                           " (SplashSprites_FullBook holds " + std::to_string(SplashSprites.size()) + ")");
    }
    if (engine::AudioSource* voice = VoiceOver()) {
        isPlayignAudio = true;
        voice->Play();
    }
    StartShowSequence();
}

engine::AudioSource* VRLoading_Controller::VoiceOver() const {
    return At(LoadingAudio, splashIndex);
}

// Finds nothing from the full-book list until ShowSequence has copied it into
// LevelNameCanvasGroups.
engine::CanvasGroup* VRLoading_Controller::Card() const {
    return At(LevelNameCanvasGroups, splashIndex);
}

TweenAnimDirector* VRLoading_Controller::CardTweens() const {
    return At(LevelNameShowAnimDirectors, splashIndex);
}

void VRLoading_Controller::Update() {
    // Done once, as soon as both references are there. A second pass would turn the already turned
    // offset again and move the canvas further round.
    if (!knowStartingAngle && WorldSpaceCanvas && MainCamera) {
        // A canvas is drawn in its own plane, so it swings round the eye with its turn: it stays
        // as far ahead of the viewer as it was placed ahead of the camera at rest.
        engine::Transform& canvas = WorldSpaceCanvas->transform();
        const engine::Vector3 eye = MainCamera->transform().position();
        // Only the yaw is used, so the card stays level when the viewer looks up or down. With a
        // yaw of 90 degrees, a canvas 3 units ahead of the eye ends up 3 units to its side, turned
        // by the same angle.
        const engine::Quaternion turn =
            engine::math::Euler(0.0f, MainCamera->transform().eulerAngles().y, 0.0f);
        canvas.SetPosition(eye + turn * (canvas.position() - eye));
        canvas.SetRotation(turn);
        knowStartingAngle = true;
    }
    if (isPlayignAudio) {
        engine::AudioSource* voice = VoiceOver();
        // A voice-over that has gone missing counts as finished, so the loading scene cannot hang
        // on it.
        if (!voice || !voice->isPlaying()) isPlayignAudio = false;
    }
}

// Replaces a sequence that is still running, so a repeated Init does not leave two of them driving
// the same card and bar.
void VRLoading_Controller::StartShowSequence() {
    if (showSequence_) StopSequence(showSequence_);
    showSequence_ = StartSequence(ShowSequence());
}

engine::Sequence VRLoading_Controller::ShowSequence() {
    const std::string sceneName = GameData::GetSceneFileName(GameData::NextScene);
    std::shared_ptr<engine::AsyncOperation> load;
    float timePassed = 0.0f;
    float animFraction = 0.0f;
    float loadingFraction = 0.0f;
    bool firstPlay = true;

    if (faderCG) faderCG->alpha = 0.0f;
    if (loadingBar) loadingBar->ShowScreen(true);
    // The outgoing scene's memory is given back before the next one loads.
    engine::Assets::UnloadUnusedAssets();
    co_await engine::NextFrame();
    engine::Assets::CollectGarbage();
    co_await engine::Wait(0.1f);

    if (!sceneName.empty()) {
        load = engine::SceneManager::Get().LoadSceneAsync(sceneName);
        // Keeps the loaded scene from appearing until CompleteSequence allows it.
        if (load) load->allowSceneActivation = false;
        LevelNameShowAnimDirectors = LevelNameShowAnimDirectors_FullBook;
        LevelNameCanvasGroups = LevelNameCanvasGroups_FullBook;
        // An index of -1 is a destination without a card by design, so only a missing card for a
        // real index is reported.
        if (splashIndex >= 0 && !Card())
            engine::Log::Error(Where() + ": no level-name card for splash index " +
                               std::to_string(splashIndex) + " (LevelNameCanvasGroups_FullBook holds " +
                               std::to_string(LevelNameCanvasGroups.size()) + ")");
    }

    while (true) {
        // True at the start of each card cycle. Exact comparison works because the fraction is
        // reset to 0 below, and the first cycle shows the card without replaying its tweens.
        if (animFraction == 0.0f) {
            if (engine::CanvasGroup* card = Card()) card->alpha = 1.0f;
            if (!firstPlay)
                if (TweenAnimDirector* tweens = CardTweens()) tweens->PlayShowTweens();
        }
        timePassed += engine::Time::deltaTime();
        animFraction = std::clamp(timePassed * kCardCyclePerSecond, 0.0f, 1.0f);
        // The last quarter of the cycle fades the card out: at 3 s the fraction is 0.75 and alpha
        // 1, at 3.5 s it is 0.875 and alpha 0.5, and at 4 s the cycle restarts.
        if (animFraction >= 0.75f && animFraction < 1.0f)
            if (engine::CanvasGroup* card = Card())
                card->alpha = std::lerp(1.0f, 0.0f, (animFraction - 0.75f) * 4.0f);
        // The clamp yields exactly 1 once 4 s have passed, so this test cannot be stepped over by
        // a long frame.
        if (animFraction == 1.0f) {
            firstPlay = false;
            timePassed = 0.0f;
            animFraction = 0.0f;
        }
        if (load) {
            // The loader holds at 0.9 until activation is allowed: that counts as loaded.
            loadingFraction = std::clamp(load->progress() / 0.9f, 0.0f, 1.0f);
            // The bar gets the raw progress, so it rests at 0.9 until CompleteSequence fills it;
            // the scaled fraction only decides when the load is done, for example 0.45 becomes
            // 0.5.
            if (loadingBar) loadingBar->SetFill(load->progress());
        } else {
            loadingFraction += kBarStepWithoutLoad;
            if (loadingBar) loadingBar->SetFill(loadingFraction);
        }
        // The frame wait comes before the test so that the last bar value is drawn.
        co_await engine::NextFrame();
        if (loadingFraction >= 1.0f) {
            CompleteLevelLoad(load);
            co_return;
        }
    }
}

// The operation is passed on as a shared pointer, which keeps it alive after ShowSequence has
// ended. An earlier completion is stopped so that only one fade runs.
void VRLoading_Controller::CompleteLevelLoad(std::shared_ptr<engine::AsyncOperation> asyncLoad) {
    if (showSequence_) StopSequence(showSequence_);
    if (completeSequence_) StopSequence(completeSequence_);
    completeSequence_ = StartSequence(CompleteSequence(std::move(asyncLoad)));
}

engine::Sequence VRLoading_Controller::CompleteSequence(std::shared_ptr<engine::AsyncOperation> asyncLoad) {
    // The destination waits for the voice-over to end.
    while (isPlayignAudio)
        co_await engine::NextFrame();
    // The full bar stays up while the view fades and goes once the fade has covered it: a bar
    // without hide tweens would otherwise vanish at 0.9, never seen full.
    if (loadingBar) loadingBar->SetFill(1.0f);
    if (faderCG) engine::Tween::Alpha(faderCG.get(), 1.0f, 0.25f);
    co_await engine::Wait(0.25f);
    if (loadingBar) loadingBar->HideScreen(false);
    engine::Log::Info("Loading Screen Faded out");
    co_await engine::Wait(0.1f);
    if (asyncLoad)
        asyncLoad->allowSceneActivation = true;
    else
        engine::Log::Info("LOAD SEQUENCE AND AUDIO COMPLETE");
}

REGISTER_TYPE(VRLoading_Controller) {
    using C = VRLoading_Controller;
    // It loads what GameData.NextScene names (declared by whoever parks it), or the book when that
    // names no scene.
    type.LoadsScene(SceneName::ZV4_Booklet_AR);
    type.Field("MainCamera", &C::MainCamera);
    type.Field("WorldSpaceCanvas", &C::WorldSpaceCanvas);
    type.Field("loadingBar", &C::loadingBar);
    type.Field("faderCG", &C::faderCG);
    type.Field("Splash", &C::Splash);
    // The lists without the suffix are working copies. Init and ShowSequence overwrite them from
    // the _FullBook lists, so values meant to last belong in those.
    type.Field("SplashSprites", &C::SplashSprites);
    type.Field("SplashSprites_FullBook", &C::SplashSprites_FullBook);
    type.Field("LevelNameShowAnimDirectors", &C::LevelNameShowAnimDirectors);
    type.Field("LevelNameShowAnimDirectors_FullBook", &C::LevelNameShowAnimDirectors_FullBook);
    type.Field("LevelNameCanvasGroups", &C::LevelNameCanvasGroups);
    type.Field("LevelNameCanvasGroups_FullBook", &C::LevelNameCanvasGroups_FullBook);
    type.Field("LoadingAudio", &C::LoadingAudio);
    type.Field("LoadingAudio_FullBook", &C::LoadingAudio_FullBook);
    type.Field("TestLoadScene", &C::TestLoadScene);
    type.Field("TEST_SplashIndex", &C::TEST_SplashIndex);
    type.Field("splashIndex", &C::splashIndex);
    type.Field("knowStartingAngle", &C::knowStartingAngle);
    type.Field("isPlayignAudio", &C::isPlayignAudio);
    type.Field("isFullBook", &C::isFullBook);
    type.Operation("Init", &C::Init);
    type.Operation("StartShowSequence", &C::StartShowSequence);
}
