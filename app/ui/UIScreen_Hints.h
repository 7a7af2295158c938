#pragma once
// The hints layer: an audio hint and an animated hand that taps the screen. The layer comes in
// with the first hint and goes with the last one.

#include "app/ui/UIScreen.h"

#include "engine/math/AnimationCurve.h"

#include <glm/glm.hpp>

#include <cstdint>

enum class HintType : std::int32_t { Audio = 0, Tap = 1 };

class UIScreen_Hints : public UIScreen {
public:
    engine::Ref<engine::SceneObject> AudioHint_Root;
    engine::Ref<engine::SceneObject> TapHint_Root;
    engine::Ref<TweenAnimDirector> Tween_ShowAudioHint;
    engine::Ref<TweenAnimDirector> Tween_ShowTapHint;
    engine::Ref<engine::SceneObject> HandRoot;
    engine::Ref<engine::SceneObject> FingerRoot;
    engine::Ref<engine::SceneObject> LinesRoot; // carries a canvas group
    // x = from, y = to: hand and finger angles in degrees, line scale.
    glm::vec2 HandRotLimit{0.0f};
    glm::vec2 FingerRotLimit{0.0f};
    glm::vec2 LinesScaleLimit{0.0f};
    // Shapes over one tap, 0..1.
    engine::AnimationCurve HandRotCurve;
    engine::AnimationCurve FingerRotCurve;
    engine::AnimationCurve LinesScaleCurve;
    engine::AnimationCurve LinesAlphaCurve;
    bool isAudioHintShown = false;
    bool isTapHintShown = false;
    bool autoHideTap = false;

    // Tap with autoHide: one tap, then the tap hint goes. Audio with autoHide: the hint goes 2 s
    // after it has come in.
    void ShowHint(HintType hintType, bool autoHide);
    void HideAudioHint();
    void HideTapHint();

    // Taking the layer away ends both hints, so the next hint brings it back.
    void HideScreen(bool instant) override;
    void HideScreenComplete() override;

private:
    engine::Sequence HandTap();
    engine::Sequence AudioTimer();
    void StartAudioTimer();
    void OnTapHintHidden();
    void OnAudioHintHidden();
    void ApplyTapPose(float p);

    engine::SequenceHandle tapSequence;
    engine::SequenceHandle audioSequence;
};
