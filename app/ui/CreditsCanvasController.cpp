/*
 * Plays the credits as a timed script. Start hides the canvas and both logos and begins the delay,
 * whose sequence then starts Credits. Credits launches tweens and waits fixed or configured times
 * beside them rather than waiting for the tweens themselves, so a changed duration needs its
 * matching wait changed too. A missing logo or line is skipped, but its wait still runs, which
 * keeps the rest on schedule.
 */
#include "app/ui/CreditsCanvasController.h"

#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TextLabel.h"

namespace {

// A curve the assets left without keys would hold the value still: such tweens run linearly.
engine::TweenDescr Eased(engine::TweenDescr tween, const engine::AnimationCurve& curve) {
    if (curve.length() > 0) tween.SetEase(curve);
    return tween;
}

void SetCreditsAlpha(const engine::Ref<engine::CanvasGroup>& group, float alpha) {
    if (group) group->alpha = alpha;
}

// Fades from the group's present alpha, so callers rely on it having been set to 0 beforehand.
void FadeIn(engine::CanvasGroup* group, float duration, const engine::AnimationCurve& curve) {
    if (group) Eased(engine::Tween::Alpha(group, 1.0f, duration), curve);
}

} // namespace

// Gives one piece more than there are separators: "a~~b" yields "a", an empty piece and "b", and
// empty data yields one empty piece. In Credits an empty piece still takes its turn, leaving a gap
// in the scroll.
std::vector<std::string> CreditsCanvasController::SplitCredits(const std::string& data) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = data.find('~', from);
        pieces.push_back(data.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return pieces;
        // After a trailing separator this equals the length, which find and substr both accept,
        // giving a last empty piece.
        from = at + 1;
    }
}

void CreditsCanvasController::Start() {
    SetCreditsAlpha(creditCG, 0.0f);
    SetCreditsAlpha(StudioLogo, 0.0f);
    SetCreditsAlpha(LXLogo, 0.0f);
    StartCreditDelay(startDelay);
}

void CreditsCanvasController::StartCreditDelay(float delayTime) {
    if (delaySequence) StopSequence(delaySequence);
    delaySequence = StartSequence(CreditDelay(delayTime));
}

engine::Sequence CreditsCanvasController::CreditDelay(float delayTime) {
    co_await engine::Wait(delayTime);
    StartCreditSequence();
}

void CreditsCanvasController::StartCreditSequence() {
    // Two runs at once would both feed lines into creditParent.
    if (creditsSequence) StopSequence(creditsSequence);
    creditsSequence = StartSequence(Credits());
}

// Creates a line below the centre and transparent, ready for the caller's fade and move. Returns
// null if no object could be created.
engine::SceneObject* CreditsCanvasController::NewLine(const std::string& text) {
    engine::SceneObject* line = engine::Instantiate(creditLineTemplate, creditParent.get());
    if (!line) return nullptr;
    if (auto* label = line->GetComponentInChildren<engine::TextLabel>(true)) label->text = text;
    line->transform().SetLocalPosition(glm::vec3(0.0f, -300.0f, 0.0f));
    if (auto* group = line->GetComponent<engine::CanvasGroup>()) group->alpha = 0.0f;
    return line;
}

engine::Sequence CreditsCanvasController::Credits() {
    using engine::Tween;
    using engine::WaitRealtime;
    if (creditCG) Tween::Alpha(creditCG.get(), 1.0f, 3.0f);
    co_await WaitRealtime(3.0f);

    if (StudioLogo) {
        StudioLogo->transform().SetLocalPosition(glm::vec3(0.0f));
        StudioLogo->alpha = 0.0f;
        FadeIn(StudioLogo.get(), 2.0f, creditAlphaCurve);
    }
    co_await WaitRealtime(2.0f);

    // Its alpha starts from the 0 set on start.
    if (LXLogo) {
        LXLogo->transform().SetLocalPosition(glm::vec3(0.0f));
        FadeIn(LXLogo.get(), 2.0f, creditAlphaCurve);
    }
    co_await WaitRealtime(2.0f);

    // Lines overlap: a new one starts every creditDelay while each takes creditTime to cross.
    for (const std::string& piece : SplitCredits(creditData)) {
        if (engine::SceneObject* line = NewLine(piece)) {
            FadeIn(line->GetComponent<engine::CanvasGroup>(), creditTime, creditAlphaCurve);
            // With the default times a line covers 600 units in 15 s, or 40 a second, so lines
            // started 1.5 s apart are 60 units apart and about ten move together.
            Tween::MoveLocal(line, glm::vec3(0.0f, 300.0f, 0.0f), creditTime);
        }
        co_await WaitRealtime(creditDelay);
    }

    if (engine::SceneObject* line = NewLine(kClosingLine)) {
        FadeIn(line->GetComponent<engine::CanvasGroup>(), creditTime * 0.75f, creditAlphaCurve);
        // The closing line stops at the centre: by default it arrives after 7.5 s and is fully
        // faded in after 11.25 s, when the canvas begins to fade out.
        Eased(Tween::MoveLocal(line, glm::vec3(0.0f), creditTime * 0.5f), lastCreditPosCurve);
    }
    co_await WaitRealtime(creditTime * 0.75f);

    if (creditCG) Tween::Alpha(creditCG.get(), 0.0f, 3.0f);
    co_await WaitRealtime(3.0f);
}

REGISTER_TYPE(CreditsCanvasController) {
    using C = CreditsCanvasController;
    type.Field("creditData", &C::creditData);
    type.Field("creditLineTemplate", &C::creditLineTemplate);
    type.Field("creditParent", &C::creditParent);
    type.Field("creditCG", &C::creditCG);
    type.Field("StudioLogo", &C::StudioLogo);
    type.Field("LXLogo", &C::LXLogo);
    type.Field("startDelay", &C::startDelay);
    type.Field("fadeTime", &C::fadeTime);
    type.Field("creditDelay", &C::creditDelay);
    type.Field("creditTime", &C::creditTime);
    type.Field("firstCreditPosCurve", &C::firstCreditPosCurve);
    type.Field("creditAlphaCurve", &C::creditAlphaCurve);
    type.Field("lastCreditPosCurve", &C::lastCreditPosCurve);
    type.Operation("StartCreditDelay", &C::StartCreditDelay);
    type.Operation("StartCreditSequence", &C::StartCreditSequence);
}
