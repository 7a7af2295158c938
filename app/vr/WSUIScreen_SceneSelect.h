#pragma once
// The VR menu's activity picker: one picture button per activity, laid out by the button grid,
// brought in one after another; the screen accepts a choice once the last one is in.

#include "app/vr/WSUIScreen.h"

#include "engine/scene/Template.h"
#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>
#include <vector>

class WSUIScene_Button;

class WSUIScreen_SceneSelect : public WSUIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_GoBackButton_Text;
    engine::TemplateRef SceneButtonPrefab;
    engine::Ref<engine::SceneObject> SceneButtonGrid;
    std::vector<std::string> sceneSprites;
    std::vector<std::string> sceneSprites_FullBook;
    std::vector<std::string> sceneSprites_ZV4_Bluray;
    std::vector<engine::Ref<WSUIScene_Button>> sceneButtons;
    int currentSceneIndex = -1;
    std::function<void(int)> onSetSceneIndex;
    std::function<void()> onActionGoBack;
    bool isFullBook = false;

    void Populate(const std::string& title, const std::string& info, const std::string& goBackButton_Text,
                  int startingSceneIndex);
    void OnClickSetIndex(int newIndex);
    void OnSetScene();
    void OnClickGoBackButton();
    void HideScreen(bool instant) override;
    void HideScreenComplete() override;

private:
    void CreateButtons();
    void HideButtons();
    engine::Sequence Reveal();

    engine::SequenceHandle revealSequence;
};
