#pragma once
// The life of a styled button: glow and a breathing pulse while the pointer (a finger or the gaze)
// is over it, a squash when pressed, a gaze long look that fills a ring and clicks by itself, a
// selected look, and the click routing of the VR column menus.

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/ui/PointerEvents.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Image;
class TextLabel;
} // namespace engine

enum class ButtonColorScheme : std::int32_t { Default = 0, Positive = 1, Negative = 2 };
enum class ButtonState : std::int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };

// A menu that keeps the button clicked last (the column menus of the VR shell). The screens stand
// on nothing of the VR shell, so a button knows its menu only through this.
class ButtonClickOwner {
public:
    virtual void SetLastClickedObject(engine::SceneObject* object) = 0;

protected:
    ~ButtonClickOwner() = default;
};

class ButtonHelper : public engine::Behaviour,
                     public engine::PointerEnterHandler,
                     public engine::PointerExitHandler,
                     public engine::PointerDownHandler,
                     public engine::PointerUpHandler {
public:
    using ClickAction = std::function<void(const std::string& actionString, int depthLevel)>;

    static inline const engine::Color ButtonColor_Default{0.39f, 0.76f, 1.0f, 1.0f};
    static inline const engine::Color ButtonColor_Positive{0.39f, 0.76f, 1.0f, 1.0f};
    static inline const engine::Color ButtonColor_Negative{1.0f, 0.31f, 0.31f, 1.0f};
    static inline const engine::Color ButtonColor_Selected{1.0f, 0.93f, 0.42f, 1.0f};
    static inline const engine::Color ButtonTextColor_Default{0.13f, 0.09f, 0.18f, 1.0f};
    static inline const engine::Color ButtonTextColor_Negative{0.66f, 0.18f, 0.18f, 1.0f};
    static inline const engine::Vector3 minPulseScale{1.1f, 1.1f, 1.0f};
    static inline const engine::Vector3 maxPulseScale{1.15f, 1.15f, 1.0f};
    static inline const engine::Vector3 pressedScale{0.8f, 0.8f, 1.0f};

    engine::Ref<engine::Image> Background;
    engine::Ref<engine::Image> Scanline;
    engine::Ref<engine::Image> Glow;
    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::TextLabel> val_Text;
    engine::Ref<engine::Image> LongLookFill;
    float longLookTime = 1.0f;
    ButtonColorScheme colorScheme = ButtonColorScheme::Default;
    bool isLongLookClick = false;
    bool isLongLookClickReClick = false;
    bool isNoReClick = false;
    bool isToggleOnClick = false;
    // Taken from the engine button on start; a button without one keeps this value.
    bool isInteractable = true;
    bool isSelected = false;
    bool isSelectedAndDisabled = false;
    ButtonState currentButtonState = ButtonState::Normal;
    engine::Color primaryColor{1.0f};
    engine::Color lighterColor{1.0f};
    engine::Color selectedPrimaryColor{1.0f};
    engine::Color selectedLighterColor{1.0f};
    int pulsingTweenID = 0;
    int clickTweenID = 0;
    ClickAction actionClickSelf;
    std::string actionString;
    int depthLevel = 0;
    engine::Ref<engine::Object> vrui_Main; // a ButtonClickOwner

    void Start() override;
    void OnDisable() override;

    void OnPointerEnter(const engine::PointerEventData& event) override;
    void OnPointerExit(const engine::PointerEventData& event) override;
    void OnPointerDown(const engine::PointerEventData& event) override;
    void OnPointerUp(const engine::PointerEventData& event) override;

    void SetButtonState(ButtonState state);
    void SetInteractable(bool isOn);
    bool GetSelected() const { return isSelected; }
    void SetSelected(bool isOn);
    engine::Color GetPrimaryColor() const { return isSelected ? selectedPrimaryColor : primaryColor; }
    engine::Color GetLighterColor() const { return isSelected ? selectedLighterColor : lighterColor; }

    void BrightenColors(float value);
    void GrayoutColors();
    void ResetColors();

    void StartPulse();
    void PulseLoop();
    void StopPulse();
    void StartClick();
    void StopClick();
    void StopClickComplete() {}
    void StartLook();
    void StopLook();

    void SetupClick(ClickAction clickAction, std::string actionString, int depthLevel,
                    ButtonClickOwner* vrui_Main);
    void OnClickSelf(const std::string& actionString);
    void SetupColor(ButtonColorScheme /*buttonColor*/) {}

private:
    engine::Sequence LongLook();
    // Face parts get `face`, text parts `text`.
    void PaintColors(const engine::Color& face, const engine::Color& text);
    // Undoes the one frame at zero size of a re-click when the look ends early.
    void RestoreReClickScale();

    engine::SequenceHandle longLook_;
    bool reClickHidden_ = false;
    int lookCount_ = 0; // counts StopLook calls, so a look can tell it was stopped
};
