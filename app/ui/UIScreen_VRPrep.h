/*
 * Declares a screen that takes its texts and button delay through Populate and pairs each of its
 * three actions with a Callback method. Results go out through std::function members, and the
 * delayed reveal is a coroutine whose handle the screen holds.
 */
#pragma once
// Asks the child to put the phone in the viewer, with a viewer diagram and a play-without-viewer
// button that comes up after a delay.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>

namespace engine {
// Forward declarations are enough here, because the header names these types only inside
// engine::Ref.
class Button;
class LayoutElement;
class TextLabel;
} // namespace engine

class UIScreen_VRPrep : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_360ModeButton_Text;
    engine::Ref<engine::TextLabel> val_SwitchViewerButton_Text;
    engine::Ref<engine::Button> SwitchViewerButton;
    engine::Ref<engine::SceneObject> DiagramShowRoot;
    engine::Ref<engine::SceneObject> ButtonHolderRoot;
    engine::Ref<engine::LayoutElement> ButtonHolderLayoutElement;
    engine::Ref<TweenAnimDirector> TweenShowButton;
    bool isButtonShown = false;
    // These four start empty, and calling an empty std::function throws, so each needs a test
    // before it is called.
    std::function<void()> onTap360Mode;
    std::function<void()> onAction360Mode;
    std::function<void()> onActionSwitchViewer;
    std::function<void()> onActionEnterVR;

    void Populate(const std::string& title, const std::string& info,
                  const std::string& ThreeSixtyModeButtonText, bool isVRCompatible, float showButtonDelay);
    void OnClick360Mode();
    void OnClick360ModeCallback();
    void OnClickSwitchViewer();
    void OnClickSwitchViewerCallback();
    void OnEnterVR();
    void OnEnterVRCallback();

private:
    engine::Sequence RevealButton(float showButtonDelay);
    engine::SequenceHandle buttonSequence;
};
