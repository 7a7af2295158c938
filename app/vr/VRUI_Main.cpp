#include "app/vr/VRUI_Main.h"

#include "app/vr/VRUI_Columns.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace {

const char* KindName(MenuColummnType kind) {
    switch (kind) {
    case MenuColummnType::ButtonList:
        return "button list";
    case MenuColummnType::ConfirmModal:
        return "confirmation";
    case MenuColummnType::SceneSelectModal:
        return "scene picker";
    default:
        return "column";
    }
}

// The column's own director, which brings it in and takes it out.
TweenAnimDirector* ColumnDirector(const engine::SceneObject& column) {
    // Each script type holds its own director, so the types are tried in turn. A connector, or a
    // column with no director set, gives null.
    if (auto* list = column.GetComponent<VRUI_ColButtonListScript>()) return list->tweenAnimDirector.get();
    if (auto* confirm = column.GetComponent<VRUI_ColConfirmModalScript>())
        return confirm->tweenAnimDirector.get();
    if (auto* picker = column.GetComponent<VRUI_ColSceneSelectModalScript>())
        return picker->tweenAnimDirector.get();
    return nullptr;
}

// Connectors answer false, which keeps BackDown from waiting for a hide tween on them.
bool IsColumn(const engine::SceneObject& object) {
    return object.GetComponent<VRUI_ColButtonListScript>() ||
           object.GetComponent<VRUI_ColConfirmModalScript>() ||
           object.GetComponent<VRUI_ColSceneSelectModalScript>();
}

float LocalY(const engine::SceneObject* object) {
    return object ? object->transform().localPosition().y : 0.0f;
}

} // namespace

// The action holds a Ref instead of a bare this, so calling it after the menu is gone does
// nothing.
VRUI_MenuAction VRUI_Main::Action(void (VRUI_Main::*operation)(const std::string&, int)) {
    engine::Ref<VRUI_Main> self(this);
    return [self, operation](const std::string& key, int depth) {
        if (VRUI_Main* menu = self.get()) (menu->*operation)(key, depth);
    };
}

// Start prepares layout and data only; no column appears until one of the open operations runs.
void VRUI_Main::Start() {
    actionOpenConfirmModal = Action(&VRUI_Main::OpenConfirmModal);
    actionOpenSceneSelectModal = Action(&VRUI_Main::OpenSceneSelectModal);
    InitMenu("testConfig", false);
}

void VRUI_Main::InitMenu(const std::string& configKey, bool vrMode) {
    isVRmode = vrMode;
    if (canvas)
        canvas->renderMode =
            vrMode ? engine::CanvasRenderMode::WorldSpace : engine::CanvasRenderMode::ScreenSpaceOverlay;
    if (vrMode && curvedCanvasSettings) curvedCanvasSettings->SetAngle(120.0f);
    const auto alignment = vrMode ? engine::TextAnchor::MiddleLeft : engine::TextAnchor::UpperLeft;
    if (VRUI_MainGrid) VRUI_MainGrid->childAlignment = alignment;
    if (VRUI_Grid_rect)
        if (auto* layout = VRUI_Grid_rect->sceneObject().GetComponent<engine::LayoutGroup>())
            layout->childAlignment = alignment;
    // Any other key builds no menu: the demonstration menu of an earlier call goes.
    meunData = VRUI_MenuData();
    if (configKey != "testConfig") return;

    if (!actionOpenConfirmModal) actionOpenConfirmModal = Action(&VRUI_Main::OpenConfirmModal);
    if (!actionOpenSceneSelectModal) actionOpenSceneSelectModal = Action(&VRUI_Main::OpenSceneSelectModal);
    meunData.initialKeyName = "buttonList";
    meunData.DefinePossibleColumn(VRUI_ColButtonListData::DefineSelf(
        "buttonList", {VRUI_ListButtonData::DefineSelf("buttonOption1", "OPTION 1", 0, actionOpenConfirmModal,
                                                       "confirmOption1"),
                       VRUI_ListButtonData::DefineSelf("buttonOption2", "OPTION 2", 1, actionOpenConfirmModal,
                                                       "confirmOption2"),
                       VRUI_ListButtonData::DefineSelf("buttonSceneSelect", "SCENE SELECT", 2,
                                                       actionOpenSceneSelectModal, "sceneSelect")}));
    meunData.DefinePossibleColumn(VRUI_ColConfirmModalData::DefineSelf(
        "confirmOption1", false, "OPTION NUMBER ONE", "Do you really want to do Option Number One?",
        Action(&VRUI_Main::TestOption1), Action(&VRUI_Main::CancelModal), nullptr, "YES", "NO", "OK"));
    meunData.DefinePossibleColumn(VRUI_ColConfirmModalData::DefineSelf(
        "confirmOption2", false, "OPTION NUMBER TWO", "Do you really want to do Option Number Two?",
        Action(&VRUI_Main::TestOption2), Action(&VRUI_Main::CancelModal), nullptr, "YES", "NO", "OK"));
    meunData.DefinePossibleColumn(VRUI_ColSceneSelectModalData::DefineSelf(
        "sceneSelect", false, "SELECT A SCENE", "Jump to any scene in the book",
        {VRUI_SceneButtonData::DefineSelf("buttonOption1", "OPTION 1", 0, currentSceneIndex,
                                          Action(&VRUI_Main::TestSelectScene), "selectScene1"),
         VRUI_SceneButtonData::DefineSelf("buttonOption2", "OPTION 2", 1, currentSceneIndex,
                                          Action(&VRUI_Main::TestSelectScene), "selectScene2")}));
}

void VRUI_Main::TestOption1(const std::string&, int) {
    engine::Log::Info("Confirmed Doing Option 1");
}

void VRUI_Main::TestOption2(const std::string&, int) {
    engine::Log::Info("Confirmed Doing Option 2");
}

// Unlike the two option handlers, which only log, this one also closes the whole menu.
void VRUI_Main::TestSelectScene(const std::string& actionKey, int) {
    engine::Log::Info("SelectedScene: " + actionKey);
    OnClickCloseMenu();
}

void VRUI_Main::Update() {
    // The inner closer always follows the rightmost column.
    if (isMenuOpen && isVRmode && LookCloserInner) LookCloserInner->sceneObject().SetAsLastSibling();
}

void VRUI_Main::OpenMainMenu() {
    if (VRUI_Grid_rect && VRUI_Grid_rect->sceneObject().children().size() > 1) {
        OnClickCloseMenu();
        return;
    }
    lastClickedObject = MenuButtonHolder;
    // Marked open first: an opening that finds nothing to show marks it closed again.
    isMenuOpen = true;
    OpenButtonList("initial", 0);
}

void VRUI_Main::OpenButtonList(const std::string& keyName, int depthLevel) {
    StartSequence(OpenColumn(MenuColummnType::ButtonList, keyName, depthLevel));
}

void VRUI_Main::OpenConfirmModal(const std::string& keyName, int depthLevel) {
    StartSequence(OpenColumn(MenuColummnType::ConfirmModal, keyName, depthLevel));
}

void VRUI_Main::OpenSceneSelectModal(const std::string& keyName, int depthLevel) {
    StartSequence(OpenColumn(MenuColummnType::SceneSelectModal, keyName, depthLevel));
}

// Here depthLevel is the depth to keep. With a confirmation open at depth 4, a click in the list
// at depth 2 gives 4 - 2 = 2 levels to remove; an equal or greater depth removes nothing.
void VRUI_Main::checkDepthLevels(int depthLevel) {
    if (currentMenuDepth - depthLevel > 0) StartSequence(BackDown(currentMenuDepth - depthLevel));
}

// The depth goes up and an entry is added even when no object could be made, so that list length
// and depth stay equal.
void VRUI_Main::CreateMenuLink() {
    currentMenuDepth += 1;
    engine::SceneObject* link =
        VRUI_Grid_rect ? engine::Instantiate(Col_MenuLink_pf, &VRUI_Grid_rect->sceneObject()) : nullptr;
    currentColumnObjects.emplace_back(link);
}

engine::Sequence VRUI_Main::OpenColumn(MenuColummnType kind, std::string keyName, int depthLevel) {
    checkDepthLevels(depthLevel);
    while (backingDownLevel > 0)
        co_await engine::NextFrame{};
    if (kind == MenuColummnType::ButtonList && keyName == "initial") keyName = meunData.initialKeyName;

    // A key that names no column of this kind opens nothing: there is nothing to fill it with.
    // Without a grid there is nowhere to put a column.
    const std::shared_ptr<VRUI_ColumnData> data = meunData.GetColumnDataByKeyName(keyName);
    if (!data || data->columnType != kind || !VRUI_Grid_rect) {
        if (!VRUI_Grid_rect)
            engine::Log::Warning("VRUI_Main on '" + engine::ObjectPathText(&sceneObject()) +
                                 "': no VRUI_Grid_rect to put the " + KindName(kind) + " '" + keyName +
                                 "' in");
        else
            engine::Log::Warning(std::string("VRUI_Main: no ") + KindName(kind) + " column named '" +
                                 keyName + "'");
        if (currentMenuDepth == 0) {
            isMenuOpen = false;
            if (MenuButton) MenuButton->SetSelected(false);
        }
        co_return;
    }

    CreateMenuLink();
    currentMenuDepth += 1;
    const engine::TemplateRef& source = kind == MenuColummnType::ButtonList     ? Col_ButtonList_pf
                                        : kind == MenuColummnType::ConfirmModal ? Col_ConfirmModal_pf
                                                                                : Col_SceneSelectModal_pf;
    engine::SceneObject* column = engine::Instantiate(source, &VRUI_Grid_rect->sceneObject());
    currentColumnObjects.emplace_back(column);
    if (!column) co_return;
    const int depth = currentMenuDepth;
    engine::Ref<engine::SceneObject> columnRef(column);
    if (MenuButton) MenuButton->SetSelected(true);

    if (kind == MenuColummnType::ButtonList) {
        auto* script = column->GetComponent<VRUI_ColButtonListScript>();
        if (!script) co_return;
        script->InitList(static_cast<VRUI_ColButtonListData&>(*data).buttonDataList, this, depth);
    } else if (kind == MenuColummnType::ConfirmModal) {
        auto* script = column->GetComponent<VRUI_ColConfirmModalScript>();
        if (!script) co_return;
        script->InitModal(static_cast<VRUI_ColConfirmModalData&>(*data), this, depth);
    } else {
        auto* script = column->GetComponent<VRUI_ColSceneSelectModalScript>();
        if (!script) co_return;
        const auto& picker = static_cast<VRUI_ColSceneSelectModalData&>(*data);
        script->InitModal(picker, picker.sceneButtonDataList, this, depth);
    }

    co_await engine::NextFrame{}; // the layout places the new objects
    if (!columnRef) co_return;
    std::vector<float> destinations;
    if (auto* list = column->GetComponent<VRUI_ColButtonListScript>())
        for (const auto& button : list->buttonHelperList)
            destinations.push_back(button ? LocalY(&button->sceneObject()) : 0.0f);
    else
        destinations.push_back(LocalY(column));
    const std::size_t linkIndex = static_cast<std::size_t>(depth - 2);
    if (linkIndex < currentColumnObjects.size())
        if (engine::SceneObject* link = currentColumnObjects[linkIndex].get())
            if (auto* connector = link->GetComponent<VRUI_ColMenuLinkScript>())
                connector->InitMenuLink(LocalY(lastClickedObject.get()), destinations, this, depth - 1);
    if (TweenAnimDirector* director = ColumnDirector(*column)) director->PlayShowTweens();

    if (kind == MenuColummnType::SceneSelectModal) {
        co_await engine::WaitRealtime(0.1f);
        if (!columnRef) co_return;
        if (auto* picker = column->GetComponent<VRUI_ColSceneSelectModalScript>())
            if (picker->sceneButtonsTweenAnimDirector)
                picker->sceneButtonsTweenAnimDirector->PlayShowTweens();
    }
}

// Hides columns from right to left. Here depthLevel is the number of levels to remove, connectors
// included, so one column with its connector counts as 2.
engine::Sequence VRUI_Main::BackDown(int depthLevel) {
    // Set before any column hides, because BackDownComplete destroys nothing while this is 0 and a
    // column without a director completes at once.
    backedDownLevelsToDestroy = depthLevel;
    for (int i = 0; i < depthLevel; ++i) {
        // At depth 4, removing 2 levels visits index 3, the column, and then index 2, its
        // connector.
        const int at = currentMenuDepth - i - 1;
        // A completion during the wait can already have shortened the menu, so the index is worked
        // out afresh and checked on each pass.
        if (at < 0 || at >= static_cast<int>(currentColumnObjects.size())) break;
        engine::SceneObject* object = currentColumnObjects[static_cast<std::size_t>(at)].get();
        if (object && IsColumn(*object)) {
            backingDownLevel += 1;
            if (TweenAnimDirector* director = ColumnDirector(*object)) {
                engine::Ref<VRUI_Main> self(this);
                // The captured Ref keeps a late tween callback from reaching a menu that no longer
                // exists.
                director->onHideComplete = [self] {
                    if (self) self->BackDownComplete();
                };
                director->PlayHideTweens();
            } else {
                BackDownComplete();
            }
        }
        // The wait also follows a connector, so two neighbouring columns start to hide about 0.2
        // seconds apart.
        co_await engine::Wait(0.1f);
    }
}

// Called once for each column that has finished hiding. With two hiding, the first call lowers the
// count to 1 and destroys nothing; the second reaches 0 and removes all pending levels, connectors
// included.
void VRUI_Main::BackDownComplete() {
    backingDownLevel -= 1;
    if (backingDownLevel <= 0 && backedDownLevelsToDestroy > 0) {
        backingDownLevel = 0;
        for (; backedDownLevelsToDestroy > 0 && !currentColumnObjects.empty(); --backedDownLevelsToDestroy) {
            // An entry may hold no object, but it is still popped and counted, or depth and list
            // length would drift apart.
            if (engine::SceneObject* object = currentColumnObjects.back().get())
                engine::SceneObject::Destroy(object);
            currentColumnObjects.pop_back();
            currentMenuDepth -= 1;
        }
        backedDownLevelsToDestroy = 0;
    }
    // The list keeps one chosen button: the one clicked last. When the last click came from a
    // later column (a declined confirmation), the list's own choice stands.
    if (currentMenuDepth > 0 && !currentColumnObjects.empty() && currentColumnObjects.back())
        if (auto* list = currentColumnObjects.back()->GetComponent<VRUI_ColButtonListScript>()) {
            const bool chosenHere = std::ranges::any_of(list->buttonHelperList, [&](const auto& button) {
                return button && &button->sceneObject() == lastClickedObject.get();
            });
            // If option 2 was clicked while option 1 was still marked, this clears option 1 and
            // leaves option 2 as it is.
            if (chosenHere)
                for (const auto& button : list->buttonHelperList)
                    if (button && &button->sceneObject() != lastClickedObject.get())
                        button->SetSelected(false);
        }
    if (currentMenuDepth == 0) {
        if (MenuButton) MenuButton->SetSelected(false);
        isMenuOpen = false;
    }
}

// With no column open the depth is 0, and BackDown then has nothing to do.
void VRUI_Main::OnClickCloseMenu() {
    StartSequence(BackDown(currentMenuDepth));
}

// Does the same as OnClickCloseMenu, but has the signature a menu action needs; both arguments are
// ignored.
void VRUI_Main::CloseMenu(const std::string&, int) {
    StartSequence(BackDown(currentMenuDepth));
}

// Two levels are the rightmost column and its connector, so the list that opened the modal stays.
void VRUI_Main::CancelModal(const std::string&, int) {
    StartSequence(BackDown(2));
}

// depthLevel is passed on as a number of levels to remove, not as the depth to return to as in
// checkDepthLevels.
void VRUI_Main::BackDownTree(const std::string&, int depthLevel) {
    StartSequence(BackDown(depthLevel));
}

REGISTER_TYPE(VRUI_Main) {
    using M = VRUI_Main;
    type.Field("VRUI_MainGrid", &M::VRUI_MainGrid);
    type.Field("VRUI_Grid_rect", &M::VRUI_Grid_rect);
    type.Field("Col_ButtonList_pf", &M::Col_ButtonList_pf);
    type.Field("Col_MenuLink_pf", &M::Col_MenuLink_pf);
    type.Field("Col_ConfirmModal_pf", &M::Col_ConfirmModal_pf);
    type.Field("Col_SceneSelectModal_pf", &M::Col_SceneSelectModal_pf);
    type.Field("buttonIcons", &M::buttonIcons);
    type.Field("sceneImages", &M::sceneImages);
    type.Field("MenuButtonHolder", &M::MenuButtonHolder);
    type.Field("MenuButton", &M::MenuButton);
    type.Field("ClickCloser", &M::ClickCloser);
    type.Field("LookClosers", &M::LookClosers);
    type.Field("LookCloserInner", &M::LookCloserInner);
    type.Field("canvas", &M::canvas);
    type.Field("curvedCanvasSettings", &M::curvedCanvasSettings);
    // Start calls InitMenu with false, so a value given to this field before then does not last;
    // meunData is likewise replaced.
    type.Field("isVRmode", &M::isVRmode);
    type.Field("meunData", &M::meunData);
    type.Field("currentSceneIndex", &M::currentSceneIndex);
    type.Field("lastClickedObject", &M::lastClickedObject);
    // The state that must change in step is exposed through const getters, so it can be read here
    // but not set.
    type.Property("currentMenuDepth", [](const M& m) { return m.CurrentMenuDepth(); });
    type.Property("isMenuOpen", [](const M& m) { return m.IsMenuOpen(); });
    type.Property("backingDownLevel", [](const M& m) { return m.BackingDownLevel(); });
    type.Property("currentColumnObjects", [](const M& m) { return m.CurrentColumnObjects(); });
    type.Operation("OpenMainMenu", &M::OpenMainMenu);
    type.Operation("OnClickCloseMenu", &M::OnClickCloseMenu);
    type.Operation("CreateMenuLink", &M::CreateMenuLink);
    type.Operation("checkDepthLevels", &M::checkDepthLevels);
    type.Operation("BackDownComplete", &M::BackDownComplete);
}
