#pragma once
// The credits canvas: after a wait it fades in, shows the two logos, scrolls the credit lines up
// the screen one after another, thanks the player and fades out.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Template.h"

#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
}

class CreditsCanvasController : public engine::Behaviour {
public:
    static constexpr const char* kClosingLine = "<size=110%>Thank you for playing!</size>";

    // Text asset: the credit lines, separated by "~".
    std::string creditData;
    // One credit line: a text label and a canvas group.
    engine::TemplateRef creditLineTemplate;
    engine::Ref<engine::SceneObject> creditParent;
    engine::Ref<engine::CanvasGroup> creditCG;
    engine::Ref<engine::CanvasGroup> StudioLogo;
    engine::Ref<engine::CanvasGroup> LXLogo;
    float startDelay = 20.0f;
    float fadeTime = 3.0f; // carried; the fades use fixed times
    float creditDelay = 1.5f;
    float creditTime = 15.0f;
    engine::AnimationCurve firstCreditPosCurve; // carried; not used
    engine::AnimationCurve creditAlphaCurve;
    engine::AnimationCurve lastCreditPosCurve;

    void Start() override;

    void StartCreditDelay(float delayTime);
    void StartCreditSequence();

    // The pieces between "~" separators, empty ones included.
    static std::vector<std::string> SplitCredits(const std::string& data);

private:
    engine::Sequence CreditDelay(float delayTime);
    engine::Sequence Credits();
    engine::SceneObject* NewLine(const std::string& text);
    engine::SequenceHandle delaySequence;
    engine::SequenceHandle creditsSequence;
};
