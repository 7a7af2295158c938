#include "app/ar/ARSceneDirector.h"

#include "app/core/GameData.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/ui/CharacterPictures.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/xr/XRSettings.h"

#include <functional>

namespace {

// In seconds. If a second choice comes two seconds after the first, the wait already under way
// loads the second scene when its five seconds are up.
constexpr float kWaitBeforeLoad = 5.0f;

// The first UIScreen_Manager on an active object of the loaded scenes.
UIScreen_Manager* FindActiveUIManager() {
    // The loop returns on its first pass; the cast holds because the search is by that same type.
    for (engine::Component* component :
         engine::World::Current().FindComponents(engine::TypeOf<UIScreen_Manager>(), false))
        return static_cast<UIScreen_Manager*>(component);
    return nullptr;
}

// The manager may outlive the director (it can sit in another loaded scene): its actions must
// not call a director that is gone.
std::function<void()> Call(ARSceneDirector* director, void (ARSceneDirector::*operation)()) {
    return [self = engine::Ref<ARSceneDirector>(director), operation] {
        if (ARSceneDirector* d = self.get()) (d->*operation)();
    };
}

// Who the child sees on each printed page: the scrim's character when the page offers VR.
const char* PageCharacterPicture(AR_Target target) {
    switch (target) {
    case AR_Target::ZV4_FoodFight:
    case AR_Target::ZV4_FoodFightBook:
    case AR_Target::ZV4_VolleyballBook:
    case AR_Target::ZV4_FireWorks:
    case AR_Target::ZV4_FireWorksBook:
        return pictures::kGrom;
    case AR_Target::ZV4_Bramble:
    case AR_Target::ZV4_BrambleBook:
        return pictures::kBramble;
    default:
        return pictures::kSelka;
    }
}

} // namespace

void ARSceneDirector::SetCurrentARTarget(AR_Target target) {
    // Saved before the overwrite. Setting the same target twice leaves both fields equal, so
    // PriorARTarget is the value before the last call, not the last different page.
    PriorARTarget = currentARTarget_;
    currentARTarget_ = target;
}

void ARSceneDirector::Awake() {
    engine::TrackerRuntime::Start();
    engine::Log::Info(engine::XRSettings::loadedDeviceName());
    engine::Log::Info("IN AWAKE!");
    engine::Log::Info("IS ZV4 FULLBOOK!");
}

void ARSceneDirector::Start() {
    StartSequence(InitSequence());
    arCamera_ = engine::Ref<engine::SceneObject>(engine::SceneObject::Find("ARCamera"));
    if (engine::SceneObject* voice = engine::SceneObject::Find("SelkaVOAudioSource"))
        SelkaAR_VO =
            engine::Ref<PlayAudioSoundGroupOnAnimCall>(voice->GetComponent<PlayAudioSoundGroupOnAnimCall>());
}

void ARSceneDirector::Update() {
    // Compares with the value at the previous Update, so the flag is up for one round and a target
    // changed and changed back between two updates goes unnoticed. A page that sets the target in
    // its own Update sees the flag on its next one, whichever of the two objects updates first.
    SceneChangedThisFrame = CurrentARTarget() != LastFrameARTarget;
    LastFrameARTarget = CurrentARTarget();
}

engine::Sequence ARSceneDirector::InitSequence() {
    // Tries once a frame until a manager turns up, with no limit. A manager already set skips the
    // loop; one found here is tested again a frame later, before Init uses it.
    while (!UIManager) {
        UIScreen_Manager* found = FindActiveUIManager();
        UIManager = engine::Ref<UIScreen_Manager>(found);
        engine::Log::Info("Trying to get UI_Screen_Manager: " +
                          (found ? found->name() + " (UIScreen_Manager)" : std::string()));
        co_await engine::NextFrame();
    }
    Init();
}

void ARSceneDirector::Init() {
    GameData::SaveData.LoadSaveDataFromDevice();
    if (UIScreen_Manager* manager = UIManager.get()) {
        manager->onActionAcceptTerms = Call(this, &ARSceneDirector::TermsAccepted);
        manager->onActionStopARTracking = Call(this, &ARSceneDirector::StopARTracking);
        manager->onActionEnterVR = Call(this, &ARSceneDirector::EnterVRTriggered);
        manager->onActionEnter360Mode = Call(this, &ARSceneDirector::Enter360Triggered);
        manager->TriggerUIEvent(UIEventTrigger::ShowInfoButton);
    }
    TermsAccepted();
    // A page already in view when the scene began (the book left open while the child was in
    // VR) was found before AR mode began and already plays: the banner asking for the book goes,
    // as it goes when a page is found later.
    if (IsBookTarget(CurrentARTarget()) && UIManager)
        UIManager->TriggerUIEvent(UIEventTrigger::ClearUIScreen);
}

void ARSceneDirector::EnterArModeFor(AR_Target target) {
    if (!IsBookTarget(target)) return;
    if (UIManager) {
        UIManager->TriggerUIEvent(UIEventTrigger::ClearUIScreen);
        UIManager->pageCharacter = PageCharacterPicture(target);
    }
    SetCurrentARTarget(target);
}

void ARSceneDirector::TermsAccepted() {
    engine::Log::Info("Whoot! Terms Accepted");
    GameData::SaveData.SetEULAAccepted(1);
    if (UIManager) UIManager->TriggerUIEvent(UIEventTrigger::AR_Begins);
}

void ARSceneDirector::EnterVRTriggered() {
    LoadSceneInCorrectViewingMode(false);
}

void ARSceneDirector::Enter360Triggered() {
    LoadSceneInCorrectViewingMode(true);
}

void ARSceneDirector::PlayWithoutBookTriggered() {
    if (UIManager) UIManager->TriggerUIEvent(UIEventTrigger::Enter_VR);
    // With no page involved the choice rests on IsFullBook: volleyball for the full book, cruising
    // otherwise. GameData::VR360mode keeps its earlier value on this path.
    NextSceneToLaod = VRSceneFor(AR_Target::None, IsFullBook);
    StartSequence(WaitThenLoad());
}

void ARSceneDirector::StopARTracking() {
    engine::TrackerRuntime::StopImageTracker();
}

void ARSceneDirector::LoadSceneInCorrectViewingMode(bool is360) {
    if (UIManager) UIManager->TriggerUIEvent(UIEventTrigger::ClearUIScreen);
    // The voice line and the Enter_VR event belong to VR; 360 mode just clears the screen.
    if (!is360) {
        if (SelkaAR_VO) SelkaAR_VO->PlayCharAudioEevent(1);
        if (UIManager) UIManager->TriggerUIEvent(UIEventTrigger::Enter_VR);
    }
    GameData::VR360mode = is360;
    // Replaces whatever NextSceneToLaod held, including a scene parked there by a page's show.
    NextSceneToLaod = VRSceneFor(CurrentARTarget(), IsFullBook);
    StartSequence(WaitThenLoad());
}

engine::Sequence ARSceneDirector::WaitThenLoad() {
    co_await engine::Wait(kWaitBeforeLoad);
    // Read when the wait ends: a later choice within the wait wins.
    GameData::LoadSceneWithLoadingBar(NextSceneToLaod);
}

SceneName ARSceneDirector::VRSceneFor(AR_Target target, bool isFullBook) {
    // isFullBook matters for None alone. Pages without a case of their own, such as the ship and
    // the food fight, fall through to cruising.
    switch (target) {
    case AR_Target::None:
        return isFullBook ? SceneName::ZV4_MonsterVolleyball : SceneName::ZV4_LetsGetCruising;
    case AR_Target::ZV4_Bramble:
        return SceneName::ZV4_SailAway;
    case AR_Target::ZV4_DJ:
    case AR_Target::ZV4_DJBook: // the activity its show offers
        return SceneName::ZV4_DJ;
    case AR_Target::ZV4_FireWorks:
        return SceneName::ZV4_FireWorks;
    case AR_Target::ZV4_CoverBook:
    case AR_Target::ZV4_VolleyballBook:
        return SceneName::ZV4_MonsterVolleyball;
    case AR_Target::ZV4_DolphinBook:
        return SceneName::ZV4_DolphinSurfing;
    default:
        return SceneName::ZV4_LetsGetCruising;
    }
}

REGISTER_TYPE(ARSceneDirector) {
    using D = ARSceneDirector;
    type.Field("UIManager", &D::UIManager);
    type.Field("LastFrameARTarget", &D::LastFrameARTarget);
    // Given as a getter, since changes go through SetCurrentARTarget to keep PriorARTarget in
    // step.
    type.Property("CurrentARTarget", [](const D& d) { return d.CurrentARTarget(); });
    type.Field("PriorARTarget", &D::PriorARTarget);
    type.Field("NextSceneToLaod", &D::NextSceneToLaod);
    type.Field("SceneChangedThisFrame", &D::SceneChangedThisFrame);
    type.Field("SelkaAR_VO", &D::SelkaAR_VO);
    type.Field("IsFullBook", &D::IsFullBook);
    type.Operation("EnterArModeFor", &D::EnterArModeFor);
    type.Operation("TermsAccepted", &D::TermsAccepted);
    type.Operation("EnterVRTriggered", &D::EnterVRTriggered);
    type.Operation("Enter360Triggered", &D::Enter360Triggered);
    type.Operation("PlayWithoutBookTriggered", &D::PlayWithoutBookTriggered);
    type.Operation("StopARTracking", &D::StopARTracking);
    type.Operation("LoadSceneInCorrectViewingMode", &D::LoadSceneInCorrectViewingMode);
    // Every activity VRSceneFor gives (the pages' shows park theirs in NextSceneToLaod too).
    for (SceneName scene :
         {SceneName::ZV4_LetsGetCruising, SceneName::ZV4_MonsterVolleyball, SceneName::ZV4_SailAway,
          SceneName::ZV4_DJ, SceneName::ZV4_FireWorks, SceneName::ZV4_DolphinSurfing})
        LoadsSceneWithLoadingBar(type, scene);
}
