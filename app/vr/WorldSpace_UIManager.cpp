#include "app/vr/WorldSpace_UIManager.h"

#include "app/core/GameData.h"
#include "app/ui/TweenAnimDirector.h"
#include "app/vr/WSUILookAtCloser.h"
#include "app/vr/WSUIScreen_Confirm.h"
#include "app/vr/WSUIScreen_SceneSelect.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"

#include <algorithm>
#include <array>

using engine::Tween;

namespace {

const engine::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const engine::Color kWhiteout{0.71f, 0.71f, 0.69f, 1.0f};

// The full-book activity order: the scene select's buttons and the loading scene's splashes.
constexpr std::array<SceneName, 6> kFullBookScenes{
    SceneName::ZV4_LetsGetCruising, SceneName::ZV4_MonsterVolleyball, SceneName::ZV4_DolphinSurfing,
    SceneName::ZV4_FireWorks,       SceneName::ZV4_SailAway,          SceneName::ZV4_DJ};

// The next-activity button of each scene. The label is what the child reads, so it holds: the
// destination is the activity it names and the picture is that activity's.
struct NextActivity {
    const char* label;
    int fullBookPicture; // -1: the first picture of the four-activity edition
    int destination;     // full-book index; -1: the button does nothing
};
// Rows are indexed by KnownSceneIndex, while the two numbers in a row are full-book indices. Scene
// 1, Sail Away, takes row 1 and gets destination 5, which kFullBookScenes turns into ZV4_DJ.
// Reordering either table means renumbering these rows.
constexpr NextActivity kNextActivities[] = {
    {"Next Activity: Go Dolphin Surfin'!", 2, 2}, {"Next Activity: Play DJ Battle", 5, 5},
    {"Next Activity: Let's Get Cruisin'!", 0, 0}, {"Next Activity: Find Bramble' Toys and Treats", 4, 4},
    {"Next Activity: Play DJ Battle", 5, 5},      {"Next Activity: Let's Get Criusing!", -1, 0},
};
// Used for any scene index outside the table, such as the default -1. The button still gets a
// label and a picture, but OnClickNextScene ignores the destination -1.
constexpr NextActivity kNoNextActivity{"Next Activity: Let's Get Criusing!", -1, -1};

const NextActivity& NextActivityOf(int sceneIndex) {
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(std::size(kNextActivities))) return kNoNextActivity;
    return kNextActivities[sceneIndex];
}

// Pitch of the head: positive looks down, folded into (-270, 90].
float FoldedPitch(float eulerX) {
    // Looking 10 degrees up reads as 350 and becomes -10, which is below the default uiHideAngle
    // of -5. Unfolded, it would count as looking far down.
    return eulerX > 90.0f ? eulerX - 360.0f : eulerX;
}

float Yaw(const engine::Transform& t) {
    return t.eulerAngles().y;
}

// Brings the different screen types to their common base, so that one array can hold them for the
// checks below.
template <class T>
UIScreen* AsScreen(const engine::Ref<T>& screen) {
    return screen.get();
}

} // namespace

// Translates the KnownSceneIndex numbering into the order of kFullBookScenes. DJ Battle is scene 2
// and gives 5, the position of ZV4_DJ there; the -1 for an unknown scene matches no position.
int WorldSpace_UIManager::FullBookSceneIndex(int index) {
    // Monster Volleyball and Dolphin Surfing mark their own buttons.
    switch (index) {
    case 0:
        return 0;
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 3;
    case 4:
        return 1;
    case 5:
        return 2;
    default:
        return -1;
    }
}

SceneName WorldSpace_UIManager::FullBookScene(int fullBookIndex) {
    if (fullBookIndex < 0 || fullBookIndex >= static_cast<int>(kFullBookScenes.size()))
        return SceneName::None;
    return kFullBookScenes[static_cast<std::size_t>(fullBookIndex)];
}

WorldSpace_UIManager* WorldSpace_UIManager::Find() {
    engine::SceneObject* object = engine::SceneObject::Find(kObjectName);
    return object ? object->GetComponent<WorldSpace_UIManager>() : nullptr;
}

void WorldSpace_UIManager::Start() {
    // Collected before Init, which can point wsuiScreen_SceneSelect at the full-book screen. The
    // screen it named until then stays in this list, so HideAllScreens can still reach it.
    allScreens = {engine::Ref<WSUIScreen>(wsuiScreen_Confrim.get()),
                  engine::Ref<WSUIScreen>(wsuiScreen_SceneSelect.get()),
                  engine::Ref<WSUIScreen>(wsuiScreen_SceneSelect_FullBook.get())};
    // The atom starts invisible and stays so until ReorientUI computes its first alpha from the
    // head pitch.
    if (MainMenuAtomFadeRoot) MainMenuAtomFadeRoot->alpha = 0.0f;
    GameData::SaveData.LoadSaveDataFromDevice();
    ReportBrokenRig();
    Init(KnownSceneIndex);
}

void WorldSpace_UIManager::ReportBrokenRig() const {
    // A broken rig says so once; the rest of the scene goes on without the part.
    const std::string where = "WorldSpace_UIManager on '" + engine::ObjectPathText(&sceneObject()) + "': ";
    // With both cameras missing, the line names MainCamera only. Update needs the two together, so
    // one missing camera is enough to stop the head-driven menu.
    if (!MainCamera || !UICamera)
        engine::Log::Warning(where + "no " + (MainCamera ? "UICamera" : "MainCamera") +
                             ", so the look-down menu is off");
    if (!wsuiScreen_Confrim) engine::Log::Warning(where + "no exit confirmation screen (wsuiScreen_Confrim)");
    // Either scene select screen is enough, since Init prefers the full-book one and otherwise
    // keeps the other.
    if (!wsuiScreen_SceneSelect && !wsuiScreen_SceneSelect_FullBook)
        engine::Log::Warning(where + "no scene select screen (wsuiScreen_SceneSelect)");
}

// Can be run again as a registered operation, and then also lifts the bar that newScenenLoading
// puts on sub-screens. The argument sets only lastKnownSceneIndex; the next-activity button goes
// by KnownSceneIndex.
void WorldSpace_UIManager::Init(int sceneIndex) {
    isFullBook = true;
    lastKnownSceneIndex = sceneIndex;
    newScenenLoading = false;
    if (RotOffset) RotOffset->transform().SetLocalRotation(engine::math::Euler(uiMainAngle, 0.0f, 0.0f));
    // Must come before PopulateVRButton, which takes its pictures from wsuiScreen_SceneSelect.
    if (wsuiScreen_SceneSelect_FullBook) wsuiScreen_SceneSelect = wsuiScreen_SceneSelect_FullBook;
    if (showNextSceneButton) {
        PopulateVRButton();
        if (VRButtonTween) VRButtonTween->PlayShowTweens();
    }
}

void WorldSpace_UIManager::Update() {
    if (MainCamera && UICamera) {
        const engine::Transform& head = MainCamera->transform();
        engine::Transform& ui = UICamera->transform();
        ui.SetPosition(head.position());
        ui.SetRotation(head.rotation());
        ReorientUI();
    }
    PlaceMenuReticle();
    BobMenuAboveCue();
    if (TEST_ShowVRHelp) {
        TEST_ShowVRHelp = false;
        ShowVRHelp("Here is some help text about a thing you should do.");
    }
    if (TEST_HideVRHelp) {
        TEST_HideVRHelp = false;
        HideVRHelp();
    }
    if (TEST_GoTo_ExitConfirm) {
        TEST_GoTo_ExitConfirm = false;
        GoTo_ExitConfirm();
    }
    if (TEST_GoTo_SceneSelect) {
        TEST_GoTo_SceneSelect = false;
        GoTo_SceneSelect();
    }
    if (TEST_LoadingBar) {
        TEST_LoadingBar = false;
        GoTo_LoadingBar(false);
        SetLoadingBarFill(engine::Random::value());
    }
    if (TEST_CameraFlash) {
        TEST_CameraFlash = false;
        CameraFlashScreen();
    }
}

void WorldSpace_UIManager::ReorientUI() {
    if (isForcedOpen || !MainCamera) return;
    const float p = FoldedPitch(MainCamera->transform().localEulerAngles().x);
    const float dt = engine::Time::unscaledDeltaTime();

    const bool inReveal = p > uiRevealAngle - 4.0f && p < uiRevealAngle + 4.0f;
    const bool inMenuBand = p > uiMenuTopAngle && p < uiMenuBottomAngle;
    const bool aboveHide = p > uiHideAngle;
    const bool open = mainMenuState == MainMenuStates::Open || mainMenuState == MainMenuStates::Openning;

    if (inReveal && mainMenuState == MainMenuStates::Closed) {
        menuOpenTimePassed += dt;
        if (menuOpenTimePassed > menuOpenTimeMax) OpenMainMenu();
    } else if (p < uiHideAngle && open) {
        if (!isSubMenuOpen()) CloseMainMenu();
    } else {
        menuOpenTimePassed = 0.0f;
    }

    if (atomFill) atomFill->fillAmount = menuOpenTimePassed / menuOpenTimeMax;

    // While it comes in the menu keeps turning with the head too, so it opens where the child
    // is looking even if the child turns on.
    if ((mainMenuState == MainMenuStates::Closed || mainMenuState == MainMenuStates::Openning) &&
        WorldSpaceCanvas)
        WorldSpaceCanvas->transform().SetRotation(
            engine::math::Euler(0.0f, Yaw(MainCamera->transform()), 0.0f));

    if (MainMenuAtomFadeRoot) {
        float value = MainMenuAtomFadeRoot->alpha;
        if (mainMenuState == MainMenuStates::Open || mainMenuState == MainMenuStates::Openning) {
            value = 1.0f;
        } else {
            const float ramp =
                std::clamp((p - uiTopFadeAngle) / (uiBottomFadeAngle - uiTopFadeAngle), 0.0f, 1.0f);
            if (p > 0.0f && p <= uiBottomFadeAngle)
                value = ramp;
            else if (p <= 0.0f)
                value = 0.0f;
            if (mainMenuState == MainMenuStates::Closing) {
                menuClosingTimePassed += dt;
                value = engine::math::Lerp(
                    1.0f, value, std::clamp(menuClosingTimePassed / menuClosingTimeMax, 0.0f, 1.0f));
            }
        }
        MainMenuAtomFadeRoot->alpha = value;
    }

    if (mainMenuState == MainMenuStates::Open && !isSubMenuOpen()) {
        if (!inReveal && aboveHide && !inMenuBand) {
            timeOutTimePassed += dt;
            if (timeOutTimePassed > timeOutTimeMax) CloseMainMenu();
        } else {
            timeOutTimePassed = 0.0f;
        }
    }
}

void WorldSpace_UIManager::OpenMainMenu() {
    timeOutTimePassed = 0.0f;
    mainMenuState = MainMenuStates::Openning;
    // A close still under way has to be stopped here, or its last step would set the state to
    // Closed under the newly opened menu.
    if (menuSequence) StopSequence(menuSequence);
    menuSequence = StartSequence(OpenSequence());
}

engine::Sequence WorldSpace_UIManager::OpenSequence() {
    if (vrHelpCG) Tween::Alpha(vrHelpCG.get(), 0.0f, 0.25f);
    if (MainMenuAtom) Tween::Alpha(MainMenuAtom.get(), 0.0f, 0.3f);
    ShowMenuAboveCue(true);
    if (MainMenuTween) MainMenuTween->PlayShowTweens();
    RiseFromTheGaze();
    co_await engine::Wait(1.0f);
    mainMenuState = MainMenuStates::Open;
    if (menuReticle) menuReticle->SetActive(true);
    ShowLookAtClosers(true);
}

void WorldSpace_UIManager::RiseFromTheGaze() {
    if (!RotOffset) return;
    Tween::Cancel(riseTweenID);
    // The panel comes in where the child looks down and rises to its place at the horizon over
    // the opening second, drawing the eyes up with it. A forced open from a level head has no
    // way to rise.
    const float from = MainCamera ? std::clamp(FoldedPitch(MainCamera->transform().localEulerAngles().x),
                                               uiMainAngle, uiRevealAngle)
                                  : uiMainAngle;
    engine::Ref<engine::SceneObject> pivot(RotOffset.get());
    const auto pitchTo = [pivot](float pitch) {
        if (pivot) pivot->transform().SetLocalRotation(engine::math::Euler(pitch, 0.0f, 0.0f));
    };
    pitchTo(from);
    if (from == uiMainAngle) return;
    // It fades in where the child looks for 0.3 s before it rises.
    riseTweenID = Tween::Value(RotOffset.get(), from, uiMainAngle, 0.7f, pitchTo)
                      .SetDelay(0.3f)
                      .SetEase(engine::Ease::InOutQuad)
                      .id();
}

void WorldSpace_UIManager::CloseMainMenu() {
    Tween::Cancel(faceTweenID);
    ShowLookAtClosers(false);
    mainMenuState = MainMenuStates::Closing;
    menuClosingTimePassed = 0.0f;
    if (menuSequence) StopSequence(menuSequence);
    menuSequence = StartSequence(CloseSequence());
}

engine::Sequence WorldSpace_UIManager::CloseSequence() {
    if (menuReticle) menuReticle->SetActive(false);
    ShowMenuAboveCue(false);
    menuClosingTimeMax = 0.6f;
    co_await engine::WaitRealtime(0.2f);
    if (MainMenuTween) MainMenuTween->PlayHideTweens();
    co_await engine::WaitRealtime(1.0f);
    if (vrHelpCG) Tween::Alpha(vrHelpCG.get(), 1.0f, 0.25f);
    if (MainMenuAtom) Tween::Alpha(MainMenuAtom.get(), 1.0f, blendTime);
    percentClosed = 0.0f;
    if (WorldSpaceCanvas && MainCamera) {
        const glm::quat start = engine::math::Euler(0.0f, Yaw(WorldSpaceCanvas->transform()), 0.0f);
        float t = 0.0f;
        while (percentClosed < 1.0f) {
            t += engine::Time::fixedDeltaTime();
            percentClosed = std::clamp(t / blendTime, 0.0f, 1.0f);
            if (!WorldSpaceCanvas || !MainCamera) break;
            const glm::quat target = engine::math::Euler(0.0f, Yaw(MainCamera->transform()), 0.0f);
            // Linear, not spherical: the canvas swings under the heading in a fixed number of steps.
            const glm::quat to = glm::dot(start, target) < 0.0f ? -target : target;
            WorldSpaceCanvas->transform().SetRotation(
                glm::normalize(start * (1.0f - percentClosed) + to * percentClosed));
            co_await engine::NextFrame{};
        }
    }
    percentClosed = 1.0f;
    mainMenuState = MainMenuStates::Closed;
}

void WorldSpace_UIManager::ShowLookAtClosers(bool isOn) {
    engine::Ref<WorldSpace_UIManager> self(this);
    for (const auto& closer : lookAtClosers) {
        if (!closer) continue;
        // Assigned only where no handler exists, so one set elsewhere is kept and repeated opening
        // does not replace it.
        if (!closer->onLookAt)
            closer->onLookAt = [self] {
                if (self) self->LookedAtCloser();
            };
        closer->sceneObject().SetActive(isOn);
    }
}

void WorldSpace_UIManager::LookedAtCloser() {
    // A gaze counts only when the menu is fully open and no sub-screen is mid-animation; otherwise
    // it is dropped, not remembered.
    if (mainMenuState != MainMenuStates::Open || isSubMenuAnimating()) return;
    HideAllScreens(false);
    CloseMainMenu();
}

bool WorldSpace_UIManager::isSubMenuOpen() {
    const bool open = std::ranges::any_of(std::array<UIScreen*, 3>{AsScreen(wsuiScreen_Confrim),
                                                                   AsScreen(wsuiScreen_SceneSelect),
                                                                   AsScreen(wsuiScreen_SceneSelect_FullBook)},
                                          [](UIScreen* s) { return s && s->IsVisible(); });
    // A question with a side effect: a visible sub-screen also restarts the idle timeout. The main
    // menu therefore gets its full time again once the sub-screen has gone.
    if (open) timeOutTimePassed = 0.0f;
    return open;
}

bool WorldSpace_UIManager::isSubMenuAnimating() const {
    return std::ranges::any_of(
        std::array<UIScreen*, 3>{AsScreen(wsuiScreen_Confrim), AsScreen(wsuiScreen_SceneSelect),
                                 AsScreen(wsuiScreen_SceneSelect_FullBook)},
        [](UIScreen* s) { return s && s->TweenDirector && s->TweenDirector->isAnimPlaying; });
}

bool WorldSpace_UIManager::canGoToSubscreen() {
    return mainMenuState == MainMenuStates::Open && !isSubMenuOpen() && !newScenenLoading;
}

void WorldSpace_UIManager::GoTo_ExitConfirm() {
    if (!canGoToSubscreen() || !wsuiScreen_Confrim) return;
    WSUIScreen_Confirm& screen = *wsuiScreen_Confrim;
    FaceTheGaze();
    // Said to a child, and true in 360 mode too, where no viewer is worn.
    screen.Populate("BACK TO THE BOOK?",
                    "Do you want to go back to your book, or STAY HERE and keep playing?", "GO BACK",
                    "STAY HERE");
    // A screen takes a click only once it has come in, however it was left last time.
    screen.isReady = false;
    engine::Ref<WSUIScreen> target(&screen);
    screen.onShowComplete = [target] {
        if (target) target->IsNowReady();
    };
    screen.ShowScreen(false);
    engine::Ref<WorldSpace_UIManager> self(this);
    screen.onActionConfirm = [self] {
        if (self) self->OnAction_ExitVR();
    };
    screen.onActionDecline = [self] {
        if (self) self->OnCloseMenu();
    };
}

void WorldSpace_UIManager::GoTo_SceneSelect() {
    if (!canGoToSubscreen() || !wsuiScreen_SceneSelect) return;
    WSUIScreen_SceneSelect& screen = *wsuiScreen_SceneSelect;
    FaceTheGaze();
    screen.isReady = false;
    screen.Populate("CHOOSE A NEW ACTIVITY",
                    "You can pick a new VR activity, restart the current one, or just stay here.",
                    "STAY HERE", FullBookSceneIndex(lastKnownSceneIndex));
    screen.ShowScreen(false);
    engine::Ref<WorldSpace_UIManager> self(this);
    screen.onSetSceneIndex = [self](int index) {
        if (self) self->OnAction_SceneSelect(index);
    };
    screen.onActionGoBack = [self] {
        if (self) self->OnCloseMenu();
    };
}

void WorldSpace_UIManager::OnCloseMenu() {
    // Hides the sub-screen but leaves mainMenuState alone, so the user is back at the main menu.
    HideAllScreens(false);
}

std::vector<WSUIScreen*> WorldSpace_UIManager::GetVisibleScreens() const {
    std::vector<WSUIScreen*> visible;
    for (const auto& screen : allScreens)
        if (screen && screen->IsVisible() && std::ranges::find(visible, screen.get()) == visible.end())
            visible.push_back(screen.get());
    return visible;
}

void WorldSpace_UIManager::HideAllScreens(bool immediate) {
    for (WSUIScreen* screen : GetVisibleScreens()) {
        // The immediate way skips HideScreen: it sets the tweened objects to 0 and switches the
        // root off directly.
        if (immediate) {
            if (screen->TweenDirector) screen->TweenDirector->SetObjects(0.0f);
            if (screen->MainRoot) screen->MainRoot->SetActive(false);
        } else {
            screen->HideScreen(false);
        }
    }
    // Gives control back to head pitch after ForceGoTo_SubMenu, even when no screen was visible.
    isForcedOpen = false;
}

void WorldSpace_UIManager::ForceGoTo_SubMenu(const std::string& subMenuKey) {
    if (subMenuKey.empty()) return;
    // A newer request replaces one still waiting for the menu, so only the last key opens its
    // screen.
    if (forcedOpenSequence) StopSequence(forcedOpenSequence);
    forcedOpenSequence = StartSequence(ForcedOpenSequence(subMenuKey));
}

// The key is taken by value because the sequence outlives the call: a reference could dangle after
// the first co_await.
engine::Sequence WorldSpace_UIManager::ForcedOpenSequence(std::string subMenuKey) {
    isForcedOpen = true;
    OpenMainMenu();
    // The GoTo_ methods refuse unless the state is Open, which OpenSequence sets only after its
    // wait.
    co_await engine::WaitWhile([this] { return mainMenuState != MainMenuStates::Open; });
    if (subMenuKey == "exitConfirm")
        GoTo_ExitConfirm();
    else if (subMenuKey == "sceneSelect")
        GoTo_SceneSelect();
}

void WorldSpace_UIManager::OnAction_ExitVR() {
    // Calls a copy, so the callback may replace or clear onExitVR while it is running.
    if (auto action = onExitVR) action();
    newScenenLoading = true;
    FadeOutScreen(false);
    if (ARHelpTween) ARHelpTween->PlayShowTweens();
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_Booklet_AR);
}

void WorldSpace_UIManager::OnAction_SceneSelect(int newSceneIndex) {
    // Only the six activities can be chosen; anything else would park an empty destination in
    // the loading scene, which would then never end.
    if (FullBookScene(newSceneIndex) == SceneName::None) {
        engine::Log::Warning("WorldSpace_UIManager: no activity has the index " +
                             std::to_string(newSceneIndex) + " (0..5); nothing is loaded");
        return;
    }
    lastKnownSceneIndex = newSceneIndex;
    if (auto action = onSetSceneIndex) action(newSceneIndex);
    newScenenLoading = true;
    FadeOutScreen(false);
    // The fade to black takes 0.5 s and the load waits 1 s, so the view has time to darken before
    // the scene changes.
    StartSequence(LoadScenerAfterDelayCo(1.0f, FullBookScene(newSceneIndex)));
}

engine::Sequence WorldSpace_UIManager::LoadScenerAfterDelayCo(float delay, SceneName scene) {
    if (WorldSpaceCanvas) WorldSpaceCanvas->sceneObject().SetActive(false);
    co_await engine::WaitRealtime(delay);
    GameData::LoadSceneWithLoadingBar(scene);
}

void WorldSpace_UIManager::OnClickNextScene() {
    // From Let's Get Cruising, scene 0, this yields 2, and OnAction_SceneSelect loads
    // ZV4_DolphinSurfing.
    const int destination = NextActivityOf(KnownSceneIndex).destination;
    if (destination >= 0) OnAction_SceneSelect(destination);
}

void WorldSpace_UIManager::PopulateVRButton() {
    const NextActivity& next = NextActivityOf(KnownSceneIndex);
    if (val_VRButton_Info) val_VRButton_Info->text = next.label;
    if (!val_VRButton_Image || !wsuiScreen_SceneSelect) return;
    const auto& pictures = next.fullBookPicture >= 0 ? wsuiScreen_SceneSelect->sceneSprites_FullBook
                                                     : wsuiScreen_SceneSelect->sceneSprites_ZV4_Bluray;
    // A picture of -1 selects the other list above and becomes index 0 here. A list too short for
    // the index leaves the button's present picture in place.
    const auto index = static_cast<std::size_t>(std::max(next.fullBookPicture, 0));
    if (index < pictures.size()) val_VRButton_Image->sprite = pictures[index];
}

void WorldSpace_UIManager::ShowVRHelp(const std::string& helpText) {
    if (val_VRHelpText) val_VRHelpText->text = helpText;
    if (VRHelpTween) VRHelpTween->PlayShowTweens();
}

void WorldSpace_UIManager::HideVRHelp() {
    if (VRHelpTween) VRHelpTween->PlayHideTweens();
}

void WorldSpace_UIManager::FadeOutScreen(bool isWhiteout) {
    // A running flash writes the same alpha every frame and would fight the fade.
    if (flashSequence) StopSequence(flashSequence);
    if (fader) fader->color = isWhiteout ? kWhiteout : kBlack;
    if (faderCanvasGroup) Tween::Alpha(faderCanvasGroup.get(), 1.0f, 0.5f);
}

void WorldSpace_UIManager::CameraFlashScreen() {
    if (flashSequence) StopSequence(flashSequence);
    flashSequence = StartSequence(CameraFlashSequence());
}

engine::Sequence WorldSpace_UIManager::CameraFlashSequence() {
    if (fader) fader->color = kWhiteout;
    float t = 0.0f;
    float fraction = 0.0f;
    // The test comes after the work, so the curve is also sampled at exactly 1 and the fader ends
    // on the curve's last value. The flash lasts 3 s; 1.5 s in, the curve is read at 0.5.
    do {
        t += engine::Time::deltaTime();
        fraction = std::clamp(t / 3.0f, 0.0f, 1.0f);
        if (faderCanvasGroup) faderCanvasGroup->alpha = cameraFlashAlphaCurve.Evaluate(fraction);
        co_await engine::NextFrame{};
    } while (fraction < 1.0f);
}

REGISTER_TYPE(MainMenuStates) {
    // These numbers must match the values of MainMenuStates in the header.
    type.Enum({{"Closed", 0}, {"Open", 1}, {"Openning", 2}, {"Closing", 3}});
}

REGISTER_TYPE(WorldSpace_UIManager) {
    using M = WorldSpace_UIManager;
    // The exit to the book, and every activity the scene select and the next-activity button offer.
    LoadsSceneWithLoadingBar(type, SceneName::ZV4_Booklet_AR);
    for (SceneName scene : kFullBookScenes)
        LoadsSceneWithLoadingBar(type, scene);
    type.Field("KnownSceneIndex", &M::KnownSceneIndex);
    type.Field("MainCamera", &M::MainCamera);
    type.Field("UICamera", &M::UICamera);
    type.Field("WorldSpaceCanvas", &M::WorldSpaceCanvas);
    type.Field("RotOffset", &M::RotOffset);
    type.Field("faderCanvasGroup", &M::faderCanvasGroup);
    type.Field("fader", &M::fader);
    type.Field("menuReticle", &M::menuReticle);
    type.Field("MainMenuTween", &M::MainMenuTween);
    type.Field("wsuiScreen_Confrim", &M::wsuiScreen_Confrim);
    type.Field("wsuiScreen_SceneSelect", &M::wsuiScreen_SceneSelect);
    type.Field("wsuiScreen_SceneSelect_FullBook", &M::wsuiScreen_SceneSelect_FullBook);
    M::RegisterLoadingBarFields(type);
    type.Field("ARHelpTween", &M::ARHelpTween);
    type.Field("VRHelpTween", &M::VRHelpTween);
    type.Field("val_VRHelpText", &M::val_VRHelpText);
    type.Field("vrHelpCG", &M::vrHelpCG);
    type.Field("VRButtonTween", &M::VRButtonTween);
    type.Field("val_VRButton_Info", &M::val_VRButton_Info);
    type.Field("val_VRButton_Image", &M::val_VRButton_Image);
    type.Field("MainMenuAtomFadeRoot", &M::MainMenuAtomFadeRoot);
    type.Field("MainMenuAtom", &M::MainMenuAtom);
    type.Field("atomFill", &M::atomFill);
    type.Field("menuAboveCue", &M::menuAboveCue);
    type.Field("lookAtClosers", &M::lookAtClosers);
    type.Field("cameraFlashAlphaCurve", &M::cameraFlashAlphaCurve);
    type.Field("showNextSceneButton", &M::showNextSceneButton);
    type.Field("isForcedOpen", &M::isForcedOpen);
    type.Field("TEST_ShowVRHelp", &M::TEST_ShowVRHelp);
    type.Field("TEST_HideVRHelp", &M::TEST_HideVRHelp);
    type.Field("TEST_GoTo_ExitConfirm", &M::TEST_GoTo_ExitConfirm);
    type.Field("TEST_GoTo_SceneSelect", &M::TEST_GoTo_SceneSelect);
    type.Field("TEST_LoadingBar", &M::TEST_LoadingBar);
    type.Field("TEST_CameraFlash", &M::TEST_CameraFlash);
    type.Field("allScreens", &M::allScreens);
    type.Field("uiTopFadeAngle", &M::uiTopFadeAngle);
    type.Field("uiBottomFadeAngle", &M::uiBottomFadeAngle);
    type.Field("uiRevealAngle", &M::uiRevealAngle);
    type.Field("uiHideAngle", &M::uiHideAngle);
    type.Field("uiMainAngle", &M::uiMainAngle);
    type.Field("uiMenuTopAngle", &M::uiMenuTopAngle);
    type.Field("uiMenuBottomAngle", &M::uiMenuBottomAngle);
    type.Field("menuOpenTimePassed", &M::menuOpenTimePassed);
    type.Field("menuOpenTimeMax", &M::menuOpenTimeMax);
    type.Field("timeOutTimePassed", &M::timeOutTimePassed);
    type.Field("timeOutTimeMax", &M::timeOutTimeMax);
    type.Field("menuClosingTimePassed", &M::menuClosingTimePassed);
    type.Field("menuClosingTimeMax", &M::menuClosingTimeMax);
    type.Field("blendTime", &M::blendTime);
    type.Field("percentClosed", &M::percentClosed);
    type.Field("lastKnownSceneIndex", &M::lastKnownSceneIndex);
    type.Field("newScenenLoading", &M::newScenenLoading);
    type.Field("isFullBook", &M::isFullBook);
    type.Field("mainMenuState", &M::mainMenuState);
    type.Property("hasExitVRCallback", [](const M& m) { return static_cast<bool>(m.onExitVR); });
    type.Property("hasSetSceneIndexCallback",
                  [](const M& m) { return static_cast<bool>(m.onSetSceneIndex); });
    type.Operation("Init", &M::Init);
    type.Operation("ReorientUI", &M::ReorientUI);
    type.Operation("ShowVRHelp", &M::ShowVRHelp);
    type.Operation("HideVRHelp", &M::HideVRHelp);
    type.Operation("GoTo_ExitConfirm", &M::GoTo_ExitConfirm);
    type.Operation("GoTo_SceneSelect", &M::GoTo_SceneSelect);
    type.Operation("ForceGoTo_SubMenu", &M::ForceGoTo_SubMenu);
    type.Operation("OnAction_ExitVR", &M::OnAction_ExitVR);
    type.Operation("OnAction_SceneSelect", &M::OnAction_SceneSelect);
    type.Operation("OnClickNextScene", &M::OnClickNextScene);
    type.Operation("OnCloseMenu", &M::OnCloseMenu);
    type.Operation("HideAllScreens", &M::HideAllScreens);
    type.Operation("LookedAtCloser", &M::LookedAtCloser);
    type.Operation("FadeOutScreen", &M::FadeOutScreen);
    type.Operation("CameraFlashScreen", &M::CameraFlashScreen);
    type.Operation("PopulateVRButton", &M::PopulateVRButton);
}
