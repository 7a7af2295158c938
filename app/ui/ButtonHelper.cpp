/*
 * Turns pointer events, selection and interactability into one visible state. The pointer handlers
 * and setters all go through SetButtonState, which remembers the requested state, works out the
 * one to show and drives the glow and the scale tweens. Highlighting starts the pulse and, if
 * enabled, the long look, which at full progress presses the button and invokes it. Pulse tweens
 * share pulsingTweenID, so whoever takes over the scale can cancel the current one. OnClickSelf is
 * a separate entry that tells the menu and runs the action given to SetupClick.
 */
#include "app/ui/ButtonHelper.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

using engine::Tween;

namespace {

const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
const engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Sums of single-precision frame times land a hair short of the dwell; met within 10 µs, as
// timed waits are.
constexpr double kDwellTolerance = 1e-5;

// An unassigned part is skipped, so a button may lack an icon or a scanline.
void Paint(const engine::Ref<engine::Image>& image, const engine::Color& color) {
    if (image) image->color = color;
}

} // namespace

void ButtonHelper::Start() {
    currentButtonState = ButtonState::Normal;
    // Read before SetButtonState, which needs it to choose between the normal and the disabled
    // look.
    if (auto* button = GetComponent<engine::Button>()) isInteractable = button->interactable;
    SetButtonState(ButtonState::Normal);
}

void ButtonHelper::OnDisable() {
    // Deactivation stops the long look without StopLook: the button must come back at full size
    // and with an empty ring.
    RestoreReClickScale();
    if (LongLookFill) LongLookFill->fillAmount = 0.0f;
}

void ButtonHelper::OnPointerEnter(const engine::PointerEventData&) {
    SetButtonState(ButtonState::Highlighted);
}
void ButtonHelper::OnPointerExit(const engine::PointerEventData&) {
    SetButtonState(ButtonState::Normal);
}
void ButtonHelper::OnPointerDown(const engine::PointerEventData&) {
    SetButtonState(ButtonState::Pressed);
}
void ButtonHelper::OnPointerUp(const engine::PointerEventData&) {
    // Leads to StopPulse, so on a long-look button a release also ends the look and empties the
    // ring.
    SetButtonState(ButtonState::Normal);
}

// Stores the requested state, not the one shown, so that the setters can apply it again once the
// flags change. isSelectedAndDisabled is tested first and shows Normal whatever isInteractable
// says; otherwise a non-interactable button shows Disabled. Applying the same state twice is not
// idle: it restarts the tweens and, for Highlighted, the long look.
void ButtonHelper::SetButtonState(ButtonState state) {
    currentButtonState = state;
    ButtonState effective = state;
    if (isSelectedAndDisabled)
        effective = ButtonState::Normal;
    else if (!isInteractable)
        effective = ButtonState::Disabled;

    auto glow = [this](bool on) {
        if (Glow) Glow->sceneObject().SetActive(on);
    };
    switch (effective) {
    case ButtonState::Normal:
        // A selected button keeps its glow after the pointer has left.
        glow(isSelected);
        StopPulse();
        break;
    case ButtonState::Highlighted:
        glow(true);
        StartPulse();
        break;
    case ButtonState::Pressed:
        glow(true);
        StartClick();
        break;
    case ButtonState::Disabled:
        glow(false);
        StopPulse();
        break;
    }
}

// Keeps the engine button and the local flag in step, then shows the remembered state again.
// Switched off while highlighted, the button shows Disabled but currentButtonState stays
// Highlighted, so switching it on brings back the glow and the pulse.
void ButtonHelper::SetInteractable(bool isOn) {
    if (auto* button = GetComponent<engine::Button>()) button->interactable = isOn;
    isInteractable = isOn;
    SetButtonState(currentButtonState);
}

// Updates the glow through the state; the selected colours are picked up by the next call that
// paints.
void ButtonHelper::SetSelected(bool isOn) {
    isSelected = isOn;
    SetButtonState(currentButtonState);
}

void ButtonHelper::PaintColors(const engine::Color& face, const engine::Color& text) {
    Paint(Background, face);
    Paint(Scanline, face);
    Paint(Icon, text);
    if (val_Text) val_Text->color = text;
}

// Blends from the scheme's colours at 0 to white at 1, with values outside that range clamped. At
// 0.5 a channel of 0.4 becomes 0.7.
void ButtonHelper::BrightenColors(float value) {
    const float t = std::clamp(value, 0.0f, 1.0f);
    PaintColors(glm::mix(GetPrimaryColor(), kWhite, t), glm::mix(GetLighterColor(), kWhite, t));
}

// Nine tenths grey: a channel of 1 becomes 0.55 and one of 0 becomes 0.45, leaving only a trace of
// the scheme.
void ButtonHelper::GrayoutColors() {
    PaintColors(glm::mix(GetPrimaryColor(), kGrey, 0.9f), glm::mix(GetLighterColor(), kGrey, 0.9f));
}

void ButtonHelper::ResetColors() {
    PaintColors(GetPrimaryColor(), GetLighterColor());
}

// Stopped pulse tweens are cancelled rather than paused: a paused tween would live for ever, one
// more for every highlight.
void ButtonHelper::StartPulse() {
    // The previous pulse tween must go first, or two tweens would drive the same scale. The swell
    // to maxPulseScale hands over to PulseLoop on completion, and the callback tests its Ref
    // because the button may be gone by then.
    Tween::Cancel(pulsingTweenID);
    engine::Ref<ButtonHelper> self(this);
    pulsingTweenID = Tween::Scale(&sceneObject(), maxPulseScale, 0.2f)
                         .SetEase(engine::Ease::Spring)
                         .SetOnComplete([self] {
                             if (self) self->PulseLoop();
                         })
                         .id();
    if (isLongLookClick) StartLook();
}

// Swings between the 1.15 reached by StartPulse and 1.1, half a second each way, until the tween
// is cancelled. Its id replaces that of the finished swell, so the cancels elsewhere reach the
// loop.
void ButtonHelper::PulseLoop() {
    pulsingTweenID = Tween::Scale(&sceneObject(), minPulseScale, 0.5f)
                         .SetEase(engine::Ease::InOutQuad)
                         .SetLoopPingPong()
                         .id();
}

void ButtonHelper::StopPulse() {
    Tween::Cancel(pulsingTweenID);
    // The return to full size is stored as the pulse tween too, so a new highlight can cancel it
    // halfway.
    pulsingTweenID =
        Tween::Scale(&sceneObject(), engine::math::One, 0.2f).SetEase(engine::Ease::InOutQuad).id();
    if (isLongLookClick) StopLook();
}

// Takes the scale over from the pulse, squashes to pressedScale and lets StopClick bring it back.
// The long look is left running on purpose of the flow in LongLook, which sets Pressed itself and
// must survive that call to invoke the button.
void ButtonHelper::StartClick() {
    Tween::Cancel(pulsingTweenID);
    engine::Ref<ButtonHelper> self(this);
    clickTweenID = Tween::Scale(&sceneObject(), pressedScale, 0.2f)
                       .SetEase(engine::Ease::OutBounce)
                       .SetOnComplete([self] {
                           if (self) self->StopClick();
                       })
                       .id();
}

void ButtonHelper::StopClick() {
    engine::Ref<ButtonHelper> self(this);
    clickTweenID = Tween::Scale(&sceneObject(), engine::math::One, 0.2f)
                       .SetEase(engine::Ease::InOutQuad)
                       .SetOnComplete([self] {
                           if (self) self->StopClickComplete();
                       })
                       .id();
}

void ButtonHelper::StartLook() {
    // Ends any earlier look first, so a single one fills the ring and it starts from empty.
    StopLook();
    longLook_ = StartSequence(LongLook());
}

void ButtonHelper::StopLook() {
    // Raised even when no look is running; LongLook compares the count before and after its click.
    ++lookCount_;
    if (longLook_) StopSequence(longLook_);
    RestoreReClickScale();
    if (LongLookFill) LongLookFill->fillAmount = 0.0f;
}

void ButtonHelper::RestoreReClickScale() {
    // Without this test each StopLook would snap the scale to 1 and cut short the smooth return
    // that StopPulse has just begun.
    if (!reClickHidden_) return;
    reClickHidden_ = false;
    transform().SetLocalScale(engine::math::One);
}

// Fills the ring over longLookTime in unscaled time, then clicks. The full ring is written before
// the wait, so it stands for a frame before the click follows. With a longLookTime of 2, an
// elapsed 0.5 s gives a fill of 0.25.
engine::Sequence ButtonHelper::LongLook() {
    double elapsed = 0.0;
    float progress = 0.0f;
    while (progress < 1.0f) {
        elapsed += engine::Time::unscaledDeltaTime();
        // A dwell of 0 (or less) clicks at once rather than dividing by it.
        progress = longLookTime <= 0.0f || elapsed + kDwellTolerance >= longLookTime
                       ? 1.0f
                       : std::clamp(static_cast<float>(elapsed / longLookTime), 0.0f, 1.0f);
        if (LongLookFill) LongLookFill->fillAmount = progress;
        co_await engine::NextFrame{};
    }

    SetButtonState(ButtonState::Pressed);
    auto* button = GetComponent<engine::Button>();
    // Taken right before the click, so that a difference afterwards can only come from a StopLook
    // during Invoke.
    const int look = lookCount_;
    if (button) button->Invoke();
    // The click may have stopped this look (the button disabled) and even started another one.
    if (look != lookCount_) co_return;
    // A button the click took off screen must not be left at zero size.
    if (button && isLongLookClickReClick && sceneObject().activeInHierarchy()) {
        // One frame at zero size makes the gaze pointer leave and come back, which starts the
        // highlight, the pulse and the long look afresh.
        transform().SetLocalScale({0.0f, 0.0f, 1.0f});
        // Lets StopLook or OnDisable give the size back if this sequence is stopped during the
        // wait.
        reClickHidden_ = true;
        co_await engine::NextFrame{};
        RestoreReClickScale();
    }
    // StopLook's own work; stopping this very sequence is what returning does.
    if (LongLookFill) LongLookFill->fillAmount = 0.0f;
}

// Stores what OnClickSelf will use. The owner interface is no engine object, so it is cast across
// to one to be held in a Ref; an owner that is not an engine object leaves vrui_Main empty, and
// clicks then skip the menu.
void ButtonHelper::SetupClick(ClickAction clickAction, std::string action, int depth,
                              ButtonClickOwner* owner) {
    actionClickSelf = std::move(clickAction);
    actionString = std::move(action);
    depthLevel = depth;
    vrui_Main = engine::Ref<engine::Object>(dynamic_cast<engine::Object*>(owner));
}

// A selected button with isNoReClick ignores the click before the menu hears of it. Otherwise the
// menu is told first, then the toggle selects, and the action runs last and sees both done. An
// empty action falls back to the string from SetupClick.
void ButtonHelper::OnClickSelf(const std::string& action) {
    if (isNoReClick && isSelected) return;
    if (auto* owner = dynamic_cast<ButtonClickOwner*>(vrui_Main.get()))
        owner->SetLastClickedObject(&sceneObject());
    if (isToggleOnClick) {
        isSelected = true;
        SetButtonState(currentButtonState);
    }
    // A copy: the callback may set the button up afresh or destroy it.
    if (ClickAction call = actionClickSelf) call(action.empty() ? actionString : action, depthLevel);
}

REGISTER_TYPE(ButtonColorScheme) {
    type.Enum({{"Default", 0}, {"Positive", 1}, {"Negative", 2}});
}

REGISTER_TYPE(ButtonState) {
    type.Enum({{"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2}, {"Disabled", 3}});
}

REGISTER_TYPE(ButtonHelper) {
    type.Field("Background", &ButtonHelper::Background);
    type.Field("Scanline", &ButtonHelper::Scanline);
    type.Field("Glow", &ButtonHelper::Glow);
    type.Field("Icon", &ButtonHelper::Icon);
    type.Field("val_Text", &ButtonHelper::val_Text);
    type.Field("LongLookFill", &ButtonHelper::LongLookFill);
    type.Field("longLookTime", &ButtonHelper::longLookTime);
    type.Field("colorScheme", &ButtonHelper::colorScheme);
    type.Field("isLongLookClick", &ButtonHelper::isLongLookClick);
    type.Field("isLongLookClickReClick", &ButtonHelper::isLongLookClickReClick);
    type.Field("isNoReClick", &ButtonHelper::isNoReClick);
    type.Field("isToggleOnClick", &ButtonHelper::isToggleOnClick);
    type.Field("isInteractable", &ButtonHelper::isInteractable);
    type.Field("isSelected", &ButtonHelper::isSelected);
    type.Field("isSelectedAndDisabled", &ButtonHelper::isSelectedAndDisabled);
    type.Field("currentButtonState", &ButtonHelper::currentButtonState);
    type.Field("primaryColor", &ButtonHelper::primaryColor);
    type.Field("lighterColor", &ButtonHelper::lighterColor);
    type.Field("selectedPrimaryColor", &ButtonHelper::selectedPrimaryColor);
    type.Field("selectedLighterColor", &ButtonHelper::selectedLighterColor);
    type.Field("pulsingTweenID", &ButtonHelper::pulsingTweenID);
    type.Field("clickTweenID", &ButtonHelper::clickTweenID);
    type.Field("actionString", &ButtonHelper::actionString);
    type.Field("depthLevel", &ButtonHelper::depthLevel);
    // Shows the menu as its scene path, or "null" when there is none or it is not a component.
    type.Property("vrui_Main", [](const ButtonHelper& b) {
        const auto* menu = dynamic_cast<const engine::Component*>(b.vrui_Main.get());
        return menu ? engine::ObjectPathText(&menu->sceneObject()) : std::string("null");
    });
    type.Operation("SetButtonState", &ButtonHelper::SetButtonState);
    type.Operation("SetInteractable", &ButtonHelper::SetInteractable);
    type.Operation("SetSelected", &ButtonHelper::SetSelected);
    type.Operation("BrightenColors", &ButtonHelper::BrightenColors);
    type.Operation("GrayoutColors", &ButtonHelper::GrayoutColors);
    type.Operation("ResetColors", &ButtonHelper::ResetColors);
    type.Operation("StartPulse", &ButtonHelper::StartPulse);
    type.Operation("PulseLoop", &ButtonHelper::PulseLoop);
    type.Operation("StopPulse", &ButtonHelper::StopPulse);
    type.Operation("StartClick", &ButtonHelper::StartClick);
    type.Operation("StopClick", &ButtonHelper::StopClick);
    type.Operation("StopClickComplete", &ButtonHelper::StopClickComplete);
    type.Operation("StartLook", &ButtonHelper::StartLook);
    type.Operation("StopLook", &ButtonHelper::StopLook);
    type.Operation("OnClickSelf", &ButtonHelper::OnClickSelf);
    type.Operation("SetupColor", &ButtonHelper::SetupColor);
}
