#pragma once
// The VR shell's navigation centre in every activity scene (object "WSUI_ZV4_UI_Manager"): the
// look-down main menu driven by head pitch and gaze alone, its sub-screens, the help panel, the
// next-activity button, full-view fades and flashes, and every scene change out of an activity.
// All menu timing runs on unscaled time.

#include "app/core/SceneName.h"

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/math/AnimationCurve.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Canvas;
class CanvasGroup;
class Image;
class TextLabel;
template <class T>
class TypeBuilder;
} // namespace engine

class TweenAnimDirector;
class WSUIScreen;
class WSUIScreen_Confirm;
class WSUIScreen_SceneSelect;
class WSUIScreen_LoadingBar;
class WSUILookAtCloser;

enum class MainMenuStates : std::int32_t { Closed = 0, Open = 1, Openning = 2, Closing = 3 };

class WorldSpace_UIManager : public engine::Behaviour {
public:
    static constexpr const char* kObjectName = "WSUI_ZV4_UI_Manager";

    // 0 Let's Get Cruising, 1 Sail Away, 2 DJ Battle, 3 Fireworks Finale, 4 Monster Volleyball,
    // 5 Dolphin Surfing.
    int KnownSceneIndex = -1;
    engine::Ref<engine::Camera> MainCamera;
    engine::Ref<engine::Camera> UICamera;
    engine::Ref<engine::Canvas> WorldSpaceCanvas;
    engine::Ref<engine::SceneObject> RotOffset;
    engine::Ref<engine::CanvasGroup> faderCanvasGroup;
    engine::Ref<engine::Image> fader;
    engine::Ref<engine::SceneObject> menuReticle;
    engine::Ref<TweenAnimDirector> MainMenuTween;
    engine::Ref<WSUIScreen_Confirm> wsuiScreen_Confrim;
    engine::Ref<WSUIScreen_SceneSelect> wsuiScreen_SceneSelect;
    engine::Ref<WSUIScreen_SceneSelect> wsuiScreen_SceneSelect_FullBook;
    engine::Ref<WSUIScreen_LoadingBar> wsuiScreen_LoadingBar;
    engine::Ref<TweenAnimDirector> ARHelpTween;
    engine::Ref<TweenAnimDirector> VRHelpTween;
    engine::Ref<engine::TextLabel> val_VRHelpText;
    engine::Ref<engine::CanvasGroup> vrHelpCG;
    engine::Ref<TweenAnimDirector> VRButtonTween;
    engine::Ref<engine::TextLabel> val_VRButton_Info;
    engine::Ref<engine::Image> val_VRButton_Image;
    engine::Ref<engine::CanvasGroup> MainMenuAtomFadeRoot;
    engine::Ref<engine::CanvasGroup> MainMenuAtom;
    engine::Ref<engine::Image> atomFill;
    // Where the atom was, while the menu is up: arrows pointing up to it, for a child who keeps
    // looking down. Optional.
    engine::Ref<engine::CanvasGroup> menuAboveCue;
    std::vector<engine::Ref<WSUILookAtCloser>> lookAtClosers;
    engine::AnimationCurve cameraFlashAlphaCurve;
    bool showNextSceneButton = false;
    bool isForcedOpen = false;
    bool TEST_ShowVRHelp = false;
    bool TEST_HideVRHelp = false;
    bool TEST_GoTo_ExitConfirm = false;
    bool TEST_GoTo_SceneSelect = false;
    bool TEST_LoadingBar = false;
    bool TEST_CameraFlash = false;

    std::vector<engine::Ref<WSUIScreen>> allScreens;
    float uiTopFadeAngle = 25.0f;
    float uiBottomFadeAngle = 40.0f;
    float uiRevealAngle = 43.5f;
    float uiHideAngle = -5.0f;
    float uiMainAngle = 0.0f;
    float uiMenuTopAngle = -5.0f;
    float uiMenuBottomAngle = 10.0f;
    float menuOpenTimePassed = 0.0f;
    float menuOpenTimeMax = 1.0f;
    float timeOutTimePassed = 0.0f;
    float timeOutTimeMax = 5.0f;
    float menuClosingTimePassed = 0.0f;
    float menuClosingTimeMax = 5.0f;
    float blendTime = 0.35f;
    float percentClosed = 0.0f;
    int lastKnownSceneIndex = -1;
    bool newScenenLoading = false;
    bool isFullBook = false;
    std::function<void()> onExitVR;
    std::function<void(int)> onSetSceneIndex;
    MainMenuStates mainMenuState = MainMenuStates::Closed;

    void Start() override;
    void Update() override;

    void Init(int sceneIndex);
    void ReorientUI();
    void ShowVRHelp(const std::string& helpText);
    void HideVRHelp();
    void GoTo_ExitConfirm();
    void GoTo_SceneSelect();
    void ForceGoTo_SubMenu(const std::string& subMenuKey);
    void OnAction_ExitVR();
    void OnAction_SceneSelect(int newSceneIndex);
    void OnClickNextScene();
    void OnCloseMenu();
    void HideAllScreens(bool immediate);
    std::vector<WSUIScreen*> GetVisibleScreens() const;
    bool isSubMenuOpen();
    bool isSubMenuAnimating() const;
    bool canGoToSubscreen();
    void LookedAtCloser();
    void GoTo_LoadingBar(bool instant);
    void SetLoadingBarFill(float fillPct);
    void Hide_LoadingBar(bool instant);
    void FadeOutScreen(bool isWhiteout);
    void CameraFlashScreen();
    void PopulateVRButton();
    engine::Sequence LoadScenerAfterDelayCo(float delay, SceneName scene);

    // Full-book index of a scene index (0 → 0, 1 → 4, 2 → 5, 3 → 3, 4 → 1, 5 → 2): the button
    // marked as the current activity; -1 for none.
    static int FullBookSceneIndex(int index);
    // The destination of a full-book index; None outside 0..5.
    static SceneName FullBookScene(int fullBookIndex);
    // The scene's manager, found by its object's name; null without one.
    static WorldSpace_UIManager* Find();
    // The loading bar's field and operations (kept beside the bar's own type).
    static void RegisterLoadingBarFields(engine::TypeBuilder<WorldSpace_UIManager>& type);

private:
    // One log line per missing part of the rig.
    void ReportBrokenRig() const;
    void OpenMainMenu();
    void CloseMainMenu();
    void ShowLookAtClosers(bool isOn);
    // Brings the menu pivot from the head's look-down pitch up to the horizon.
    void RiseFromTheGaze();
    // Keeps the open menu's reticle where the gaze meets the menu; off the menu it is hidden.
    void PlaceMenuReticle();
    // Swings the canvas, level, under the head's heading: a sub-screen opens where the child looks.
    void FaceTheGaze();
    // Brings the arrows in where the atom was as the menu opens, and out as it closes; they bob up.
    void ShowMenuAboveCue(bool isOn);
    void BobMenuAboveCue();
    engine::Sequence OpenSequence();
    engine::Sequence CloseSequence();
    engine::Sequence ForcedOpenSequence(std::string subMenuKey);
    engine::Sequence CameraFlashSequence();

    engine::SequenceHandle menuSequence;
    engine::SequenceHandle forcedOpenSequence;
    engine::SequenceHandle flashSequence;
    int riseTweenID = 0;
    int faceTweenID = 0;
};
