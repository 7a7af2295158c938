// The world-space screens and the small parts around them: the scene select's buttons kept or
// rebuilt, the slider's steps at its ends, the voice choice, the column menu's connectors and
// rows, and the in-scene panel meeting a menu that opens while it comes in.

#include "app/vr/SceneButtonHelper.h"
#include "app/vr/SceneCanvasController.h"
#include "app/vr/VRUI_Columns.h"
#include "app/vr/VRUI_MenuData.h"
#include "app/vr/WSUIScene_Button.h"
#include "app/vr/WSUIScreen_SceneSelect.h"
#include "app/vr/WSUIScreen_Slider.h"
#include "app/vr/WSUIScreen_VoiceSelect.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

namespace {

using engine::SceneObject;

// Drives the world-space screens by direct calls and reads back their fields, icons and callbacks.
// The tests build their objects by hand in the world that SetUp prepares. A screen is filled with
// Populate and then made ready, either by running frames until its reveal ends or by calling
// IsNowReady, which skips the animation. Clicks made before that point are ignored, so the order
// is Populate, get ready, click. Frame counts stand for animation time: they must outlast a reveal
// or hide, or, in the panel test, end inside one.
class WorldSpaceScreens : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }

    // A scene select with a director, a grid and the real activity-button template.
    WSUIScreen_SceneSelect* BuildSceneSelect(int pictures) {
        auto* object = SceneObject::Create("SceneSelect");
        auto* root = SceneObject::Create("Root", object);
        // The root starts inactive while the screen component sits on its active parent, so the
        // component takes part in frames although its face is hidden.
        root->SetActive(false);
        auto* face = SceneObject::Create("Face", root);
        face->AddComponent<engine::CanvasGroup>();
        auto* grid = SceneObject::Create("Grid", root);
        auto* director = object->AddComponent<TweenAnimDirector>();
        // The director animates what is in this list; the face carries the CanvasGroup and stands
        // under the root, beside the grid.
        director->TweenObjects.emplace_back(face);
        auto* select = object->AddComponent<WSUIScreen_SceneSelect>();
        select->MainRoot = root;
        select->TweenDirector = director;
        select->SceneButtonGrid = grid;
        select->SceneButtonPrefab = engine::TemplateRef::Load("VR_SceneButton");
        // The number of pictures decides the number of buttons: 6 pictures give 6 entries in
        // sceneButtons.
        for (int i = 0; i < pictures; ++i)
            select->sceneSprites_FullBook.push_back("Picture" + std::to_string(i));
        // One frame runs with all references already set, before a test calls Populate.
        Frames(1);
        return select;
    }
    // A null mark counts as not shown. The object's own flag is read, so an inactive parent does
    // not change the answer.
    static bool Shown(const engine::Ref<SceneObject>& mark) { return mark && mark->activeSelf(); }
};

TEST_F(WorldSpaceScreens, TheSceneSelectMarksKeepsAndRebuildsItsButtons) {
    WSUIScreen_SceneSelect* select = BuildSceneSelect(6);
    select->Populate("", "", "", 4);
    select->ShowScreen(false);
    // Long enough for the reveal to end; were it not, the isReady assertion would stop the test
    // before the marks are read.
    Frames(80);
    ASSERT_TRUE(select->isReady);
    ASSERT_EQ(select->sceneButtons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        WSUIScene_Button& b = *select->sceneButtons[static_cast<std::size_t>(i)];
        // With activity 4 current, buttons 0 to 3 offer rewind, button 4 offers restart and is the
        // selected one, and button 5 offers fast-forward. Exactly one of the three icons shows on
        // each button.
        EXPECT_EQ(Shown(b.RewindIcon), i < 4) << i;
        EXPECT_EQ(Shown(b.RestartIcon), i == 4) << i;
        EXPECT_EQ(Shown(b.FastForwardIcon), i > 4) << i;
        EXPECT_EQ(b.buttonHelper->isSelected, i == 4) << i;
        EXPECT_TRUE(b.isReady) << i;
    }

    // Populated again before a hide completed: the old buttons and marks stay, the reveal restarts.
    WSUIScene_Button* first = select->sceneButtons[0].get();
    // Index 0 would give the first button the restart icon if the buttons were built anew. The
    // same pointer and the old rewind icon prove that they were kept, while currentSceneIndex does
    // take the new value.
    select->Populate("", "", "", 0);
    EXPECT_EQ(select->sceneButtons[0].get(), first);
    EXPECT_TRUE(Shown(first->RewindIcon)) << "the old marks are kept";
    EXPECT_EQ(select->currentSceneIndex, 0);

    // Hidden from outside while ready: the buttons go out with the screen and are destroyed.
    Frames(80);
    ASSERT_TRUE(select->isReady);
    select->HideScreen(false);
    // The raw pointer is last used here: the hide that has just begun ends by destroying the
    // buttons.
    EXPECT_TRUE(first->TweenDirector->isAnimPlaying) << "the buttons' hide plays";
    Frames(60);
    EXPECT_FALSE(select->IsVisible());
    EXPECT_TRUE(select->sceneButtons.empty());
    EXPECT_TRUE(select->SceneButtonGrid->children().empty());

    // A choice: only after the reveal, once, with the chosen index.
    std::vector<int> chosen;
    select->onSetSceneIndex = [&](int index) { chosen.push_back(index); };
    select->Populate("", "", "", -1);
    select->ShowScreen(false);
    EXPECT_TRUE(Shown(select->sceneButtons[0]->FastForwardIcon)) << "no current activity: all forward";
    // This click falls inside the reveal and must leave no entry in chosen.
    select->sceneButtons[2]->OnClickSceneButton();
    Frames(80);
    select->sceneButtons[2]->OnClickSceneButton();
    // The click on button 2 has already been taken, so this one comes too late. Had either extra
    // click counted, chosen would hold more than the single 2.
    select->sceneButtons[3]->OnClickSceneButton();
    Frames(60);
    EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(WorldSpaceScreens, SliderStepsStopAtItsEndsAndTheVoiceChoiceMarksOneButton) {
    auto* object = SceneObject::Create("Slider");
    auto* slider = object->AddComponent<engine::Slider>();
    auto* screen = object->AddComponent<WSUIScreen_Slider>();
    screen->slider = slider;
    std::vector<float> heard;
    screen->onSetSliderValue = [&](float v) { heard.push_back(v); };
    // One step up from 0.95 would pass the end, so the value must stop at exactly 1. The screen is
    // not ready yet, which makes the first click a no-op.
    screen->Populate("", "", "", 0.95f, true, false);
    screen->OnClickUpValue();
    EXPECT_TRUE(heard.empty()) << "not ready: ignored";
    screen->IsNowReady();
    screen->OnClickUpValue();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    // Ready from before, the screen takes the next click without another IsNowReady. From 0.05 one
    // step down stops at 0.
    screen->Populate("", "", "", 0.05f, false, true);
    screen->OnClickDownValue();
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    // Two entries for two accepted clicks: Populate moves the slider without calling
    // onSetSliderValue.
    EXPECT_EQ(heard, (std::vector<float>{1.0f, 0.0f}));
    screen->Populate("", "", "", -1.0f, false, false);
    EXPECT_FLOAT_EQ(slider->value, 0.0f) << "-1 leaves the slider alone";

    auto* voiceObject = SceneObject::Create("Voice");
    auto* boy = SceneObject::Create("Boy", voiceObject)->AddComponent<ButtonHelper>();
    auto* girl = SceneObject::Create("Girl", voiceObject)->AddComponent<ButtonHelper>();
    auto* voice = voiceObject->AddComponent<WSUIScreen_VoiceSelect>();
    voice->BoyButton = boy;
    voice->GirlButton = girl;
    std::vector<bool> voices;
    voice->onSetNewVoice = [&](bool isBoy) { voices.push_back(isBoy); };
    // Marks the boy's button without reporting a voice; the final check finds just the entry made
    // by the click on the girl's.
    voice->Populate("", "", "", true);
    EXPECT_TRUE(boy->isSelected);
    EXPECT_FALSE(girl->isSelected);
    voice->IsNowReady();
    voice->OnClickGirl();
    EXPECT_FALSE(boy->isSelected);
    EXPECT_TRUE(girl->isSelected);
    EXPECT_TRUE(voice->isReady) << "the voice screen stays shown";
    EXPECT_EQ(voices, std::vector<bool>{false});
}

TEST_F(WorldSpaceScreens, ConnectorsAndSceneRowsFollowTheirTables) {
    auto* object = SceneObject::Create("Link");
    auto* link = object->AddComponent<VRUI_ColMenuLinkScript>();
    link->LinkLarge_pf = engine::TemplateRef::Load("VR_LinkLarge");
    link->LinkSmall_pf = engine::TemplateRef::Load("VR_LinkSmall");
    // The source stands at height 0 and the destinations at -120 and 30, which makes one connector
    // child each, in the order of the list.
    link->InitMenuLink(0.0f, {-120.0f, 30.0f}, nullptr, 1);
    ASSERT_EQ(object->children().size(), 2u);
    const engine::Transform& large = object->children()[0]->transform();
    EXPECT_EQ(object->children()[0]->name(), "LinkLarge");
    EXPECT_EQ(large.localScale(), glm::vec3(1, -1, 1)) << "a destination below flips the connector";
    // A connector sits half way between its ends, (0 + -120) / 2 = -60, and its height is the full
    // distance of 120. The one for 30 sits at 15 and keeps its upright scale.
    EXPECT_FLOAT_EQ(large.localPosition().y, -60.0f);
    EXPECT_EQ(object->children()[0]->GetComponent<engine::RectTransform>()->sizeDelta, glm::vec2(100, 120));
    EXPECT_EQ(object->children()[1]->name(), "LinkSmall");
    EXPECT_EQ(object->children()[1]->transform().localScale(), glm::vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(object->children()[1]->transform().localPosition().y, 15.0f);

    const std::pair<int, std::vector<int>> rows[] = {
        {0, {}},         {1, {1}},           {3, {2, 1}},        {7, {2, 3, 2}},
        {10, {3, 4, 3}}, {13, {4, 3, 3, 3}}, {14, {3, 4, 4, 3}}, {16, {4, 4, 4, 4}},
        {17, {}},
    };
    // The rows add up to the count, as in 10 = 3 + 4 + 3, and none holds more than 4. A count of 0
    // or of 17, one past the largest layout, gives no rows.
    for (const auto& [count, expected] : rows)
        EXPECT_EQ(SceneButtonRows(count), expected) << count;

    VRUI_MenuData data;
    data.AddMenuColumn(VRUI_ColButtonListData::DefineSelf("list", {}));
    auto connector = std::make_shared<VRUI_ColumnData>();
    connector->columnType = MenuColummnType::MenuLink;
    data.AddMenuColumn(connector);
    data.AddMenuColumn(VRUI_ColButtonListData::DefineSelf("modal", {}));
    // Removing "modal" would leave the connector pointing at nothing, so both go and "list" alone
    // remains of the three columns.
    data.RemoveMenuColumn();
    ASSERT_EQ(data.currentMenuColumnsList.size(), 1u) << "a connector left last goes with its column";
    EXPECT_EQ(data.currentMenuColumnsList[0]->keyName, "list");
}

TEST_F(WorldSpaceScreens, ThePanelFinishesComingInBeforeAnOpenMenuTakesItOut) {
    auto* panelObject = SceneObject::Create("Panel");
    auto* face = SceneObject::Create("Face", panelObject);
    face->AddComponent<engine::CanvasGroup>();
    auto* director = panelObject->AddComponent<TweenAnimDirector>();
    director->TweenObjects.emplace_back(face);
    auto* managerObject = SceneObject::Create("Manager");
    managerObject->SetActive(false); // no Start: the state is set by hand
    auto* manager = managerObject->AddComponent<WorldSpace_UIManager>();
    auto* panel = panelObject->AddComponent<SceneCanvasController>();
    panel->TweenDirector = director;
    panel->WSUI_Manager = manager;
    panel->isSceneCanvasEnabled = true;
    // Two frames start the reveal but do not end it, so the menu below opens in the middle of it.
    Frames(2);
    EXPECT_TRUE(panel->IsOpening());
    manager->mainMenuState = MainMenuStates::Open;
    Frames(5);
    EXPECT_TRUE(panel->IsOpening()) << "it finishes coming in first";
    // Seventeen frames in all: past the end of the reveal, yet before the end of the hide, whose
    // animation must still be playing in the last check. A change to either duration can move
    // these limits.
    Frames(10);
    EXPECT_FALSE(panel->IsReady()) << "then the open menu takes it out";
    EXPECT_FALSE(panel->IsOpening());
    EXPECT_TRUE(director->isAnimPlaying);
}

} // namespace
