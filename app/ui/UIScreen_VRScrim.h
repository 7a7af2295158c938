/*
 * Declares a screen made of three separately faded canvas groups, a tongue and a delayed button,
 * with its progress kept in flags. Populate starts it, and HideScreen and OnClickButton both lead
 * to HideScreenComplete. Each strand that can run beside the others has its own sequence handle,
 * so one can be restarted alone.
 */
#pragma once
// The scrim that comes up when a portal point has been found: the view is washed with a colour,
// optionally with splats and an animated tongue, and an "ENTER VR" button with a character
// comes up over it.

#include "app/ui/UIScreen.h"

#include "engine/math/AnimationCurve.h"
#include "engine/math/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Image;
class TextLabel;
} // namespace engine

class UIScreen_VRScrim : public UIScreen {
public:
    engine::Ref<engine::CanvasGroup> ScrimBGCanvasGroup;
    engine::Ref<engine::CanvasGroup> ScrimBGBlackoutCanvasGroup;
    engine::Ref<engine::CanvasGroup> SplatsCanvasGroup;
    engine::Ref<engine::Image> ScrimBG;
    engine::Ref<engine::Image> ScrimBGBlackout;
    std::vector<engine::Ref<engine::Image>> Splats;
    engine::Ref<engine::Image> CharacterImage;
    engine::Ref<engine::TextLabel> val_Button_Text;
    engine::Ref<engine::CanvasGroup> tongueCG;
    engine::Ref<engine::SceneObject> tonguePosY;
    engine::Ref<engine::SceneObject> tongueScaleX;
    engine::Ref<engine::SceneObject> tongueScaleY;
    // In the three ToFrom pairs x is the value where the curve gives 0 and y the value where it
    // gives 1, so the defaults below grow the tongue from scale 0 to 1.
    glm::vec2 tonguePosYToFrom{0.0f, 0.0f};
    glm::vec2 tongueScaleXToFrom{0.0f, 1.0f};
    glm::vec2 tongueScaleYToFrom{0.0f, 1.0f};
    engine::AnimationCurve tongueCGCurve;
    engine::AnimationCurve tonguePosYCurve;
    engine::AnimationCurve tongueScaleXCurve;
    engine::AnimationCurve tongueScaleYCurve;
    float tongueAnimTime = 1.0f;
    // Seconds into the tongue animation after which the scrim and splats go on. A value at or past
    // tongueAnimTime holds them until the tongue has finished.
    float tongueAnimSplatTime = 0.5f;
    engine::Ref<engine::SceneObject> ButtonHolderRoot;
    engine::Ref<engine::SceneObject> CharacterHolderRoot;
    engine::Ref<TweenAnimDirector> TweenShowButtonAndChar;
    engine::Ref<TweenAnimDirector> TweenShowSplats;
    bool isButtonShown = false;
    // Goes up in ShowScrim and comes down only when a fade-out has run its full time.
    bool isScrimShown = false;
    // Called at the end of the hide and only after a click. It may be left empty.
    std::function<void()> onActionButton;
    bool isButtonClicked = false;
    // While this is true ScrimSequence waits before the splats and the colour.
    bool isShowingTongueAnimFirstPart = false;

    // An instant hide completes within the call. Otherwise completion comes from Hiding, once the
    // exits are done.
    void HideScreen(bool instant) override;
    void HideScreenComplete() override;

    void Populate(const std::string& buttonText, float showButtonDelay, bool showScrim, bool showSplats,
                  engine::Color scrimColor, bool showTongue, float fadeTime);
    void ShowScrim(bool isFadeOut, engine::Color flatColor, bool showSplats, bool showTongue, float fadeTime);
    void HideScrim();
    void OnClickButton();
    void OnHideButtonAndCharacterComplete();

private:
    engine::Sequence ShowButton(float showButtonDelay);
    engine::Sequence ScrimSequence(bool isFadeOut, bool showSplats, bool showTongue, float fadeTime);
    engine::Sequence TongueSequence();
    engine::Sequence Hiding();
    void Restart(engine::SequenceHandle& handle, engine::Sequence sequence);
    void Stop(engine::SequenceHandle& handle);

    engine::SequenceHandle buttonSequence;
    engine::SequenceHandle hidingSequence;
    engine::SequenceHandle scrimSequence;
    engine::SequenceHandle tongueSequence;
    // Still 0 on the first run, when there is no earlier drift to cancel.
    int driftTween = 0;
};
