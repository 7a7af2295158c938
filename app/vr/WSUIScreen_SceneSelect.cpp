/*
 * Builds a grid of picture buttons, reveals them one by one and reports either the chosen index or
 * a return. Populate creates the buttons and starts Reveal, which sets isReady at its end. A
 * choice and the go-back button both pass through AcceptClick, which clears isReady, so the first
 * accepted one wins and its callback runs after the dismissal. HideScreenComplete stops the reveal
 * and destroys the buttons, which lets the next Populate build them afresh.
 */
#include "app/vr/WSUIScreen_SceneSelect.h"

#include "app/vr/WSUIScene_Button.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"

void WSUIScreen_SceneSelect::Populate(const std::string& title, const std::string& info,
                                      const std::string& goBackButton_Text, int startingSceneIndex) {
    isFullBook = true;
    sceneSprites = sceneSprites_FullBook;
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_GoBackButton_Text, goBackButton_Text);
    // Must be set before CreateButtons, which hands it to each new button to choose its mark.
    currentSceneIndex = startingSceneIndex;
    CreateButtons();
    // An earlier reveal still waiting would run beside the new one and could set isReady too soon.
    if (revealSequence) StopSequence(revealSequence);
    revealSequence = StartSequence(Reveal());
}

void WSUIScreen_SceneSelect::CreateButtons() {
    if (SceneButtonGrid) SceneButtonGrid->SetActive(true);
    if (!sceneButtons.empty()) return; // still there from the last showing: kept as they are
    // A broken screen still shows, so the child can go back; it just offers no activity.
    const std::string where = "WSUIScreen_SceneSelect on '" + engine::ObjectPathText(&sceneObject()) + "': ";
    if (sceneSprites.empty()) {
        engine::Log::Warning(where + "no scene pictures, so no activity buttons");
        return;
    }
    if (!SceneButtonPrefab || !SceneButtonGrid) {
        engine::Log::Warning(where + "no SceneButtonPrefab or SceneButtonGrid, so no activity buttons");
        return;
    }
    for (std::size_t i = 0; i < sceneSprites.size(); ++i) {
        engine::SceneObject* copy = engine::Instantiate(SceneButtonPrefab, SceneButtonGrid.get());
        auto* button = copy ? copy->GetComponentInChildren<WSUIScene_Button>(true) : nullptr;
        if (!button) {
            engine::Log::Warning(where + "SceneButtonPrefab '" + SceneButtonPrefab.name() +
                                 "' has no WSUIScene_Button");
            if (copy) engine::SceneObject::Destroy(copy);
            // Every copy comes from the same prefab, so the loop stops here rather than repeat the
            // warning for each picture.
            break;
        }
        copy->SetName(copy->name() + std::to_string(i)); // one name per activity, for checks
        button->Populate(sceneSprites[i], static_cast<int>(i), currentSceneIndex);
        engine::Ref<WSUIScreen_SceneSelect> self(this);
        // The button outlives this call and may be clicked much later, so it holds a Ref that is
        // tested first.
        button->onClickSceneButton = [self](int index) {
            if (self) self->OnClickSetIndex(index);
        };
        sceneButtons.emplace_back(button);
    }
}

// The pause after each button also follows the last one. With three buttons the shows start at
// about 0.5, 0.6 and 0.7 seconds, and isReady is set at about 1.0.
engine::Sequence WSUIScreen_SceneSelect::Reveal() {
    co_await engine::WaitRealtime(0.5f);
    // A copy: a click during the reveal must not change what is being walked.
    const auto buttons = sceneButtons;
    for (const auto& ref : buttons) {
        // Each button is looked up again on its turn, since it may have been destroyed during the
        // waits.
        if (WSUIScene_Button* button = ref.get(); button && button->TweenDirector) {
            engine::Ref<WSUIScene_Button> target(button);
            // A button with tweens takes clicks once its own show has completed; one without is
            // ready at once.
            button->TweenDirector->onShowComplete = [target] {
                if (target) target->ButtonIsReady();
            };
            button->TweenDirector->PlayShowTweens();
        } else if (button) {
            button->ButtonIsReady();
        }
        co_await engine::WaitRealtime(0.1f);
    }
    co_await engine::WaitRealtime(0.2f);
    isReady = true;
}

// Plays the buttons' own tweens only; the objects and the list stay until HideScreenComplete.
void WSUIScreen_SceneSelect::HideButtons() {
    for (const auto& button : sceneButtons)
        if (button && button->TweenDirector) button->TweenDirector->PlayHideTweens();
}

void WSUIScreen_SceneSelect::OnClickSetIndex(int newIndex) {
    // AcceptClick makes the same test, but it has to come before the index is stored, or a refused
    // click would change currentSceneIndex, which OnSetScene reads after the dismissal.
    if (!isReady) return;
    currentSceneIndex = newIndex;
    AcceptClick(CallbackTo(&WSUIScreen_SceneSelect::OnSetScene));
    HideButtons();
}

void WSUIScreen_SceneSelect::OnSetScene() {
    if (auto action = onSetSceneIndex) action(currentSceneIndex);
}

void WSUIScreen_SceneSelect::OnClickGoBackButton() {
    engine::Ref<WSUIScreen_SceneSelect> self(this);
    const bool accepted = AcceptClick([self] {
        if (!self) return;
        if (self->SceneButtonGrid) self->SceneButtonGrid->SetActive(false);
        if (auto action = self->onActionGoBack) action();
    });
    // A refused click must not animate the buttons away.
    if (accepted) HideButtons();
}

void WSUIScreen_SceneSelect::HideScreen(bool instant) {
    // Hiding a ready screen counts as going back: the buttons animate out and onActionGoBack is
    // passed on to run. After an accepted click isReady is already false, so this call does
    // nothing and the action is not requested twice.
    OnClickGoBackButton();
    WSUIScreen::HideScreen(instant);
}

void WSUIScreen_SceneSelect::HideScreenComplete() {
    // A reveal left running would set isReady on a hidden screen.
    if (revealSequence) StopSequence(revealSequence);
    if (SceneButtonGrid) {
        const auto& children = SceneButtonGrid->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            engine::SceneObject::Destroy(it->get());
    }
    // CreateButtons builds nothing while this list has entries, even if their objects are gone, so
    // it must be emptied here.
    sceneButtons.clear();
    WSUIScreen::HideScreenComplete();
}

REGISTER_TYPE(WSUIScreen_SceneSelect) {
    using S = WSUIScreen_SceneSelect;
    RegisterWSScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_GoBackButton_Text", &S::val_GoBackButton_Text);
    type.Field("SceneButtonPrefab", &S::SceneButtonPrefab);
    type.Field("SceneButtonGrid", &S::SceneButtonGrid);
    type.Field("sceneSprites", &S::sceneSprites);
    type.Field("sceneSprites_FullBook", &S::sceneSprites_FullBook);
    type.Field("sceneSprites_ZV4_Bluray", &S::sceneSprites_ZV4_Bluray);
    type.Field("sceneButtons", &S::sceneButtons);
    type.Field("currentSceneIndex", &S::currentSceneIndex);
    type.Field("isFullBook", &S::isFullBook);
    type.Property("buttonCount", [](const S& s) { return static_cast<int>(s.sceneButtons.size()); });
    type.Operation("OnClickSetIndex", &S::OnClickSetIndex);
    type.Operation("OnSetScene", &S::OnSetScene);
    type.Operation("OnClickGoBackButton", &S::OnClickGoBackButton);
}
