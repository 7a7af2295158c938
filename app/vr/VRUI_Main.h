#pragma once
// A data-driven menu that grows sideways in columns: a button list, and right of it the column
// the chosen button opens (another list, a confirmation or a scene picker), joined to the button
// by drawn connectors; choosing further left collapses the columns beyond. Laid out flat on a
// screen-space canvas or on a curved world-space canvas for VR. Ships with the demonstration
// configuration "testConfig", which it opens flat on start.

#include "app/ui/ButtonHelper.h"
#include "app/vr/VRUI_MenuData.h"

#include "engine/core/Component.h"
#include "engine/scene/Template.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class Canvas;
class CurvedCanvasSettings;
class LayoutGroup;
class RectTransform;
} // namespace engine

class VRUI_Main : public engine::Behaviour, public ButtonClickOwner {
public:
    engine::Ref<engine::LayoutGroup> VRUI_MainGrid;
    engine::Ref<engine::RectTransform> VRUI_Grid_rect;
    engine::TemplateRef Col_ButtonList_pf;
    engine::TemplateRef Col_MenuLink_pf;
    engine::TemplateRef Col_ConfirmModal_pf;
    engine::TemplateRef Col_SceneSelectModal_pf;
    std::vector<std::string> buttonIcons;
    std::vector<std::string> sceneImages;
    engine::Ref<engine::SceneObject> MenuButtonHolder;
    engine::Ref<ButtonHelper> MenuButton;
    engine::Ref<engine::Button> ClickCloser;
    engine::Ref<engine::Button> LookClosers;
    engine::Ref<engine::Button> LookCloserInner;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::CurvedCanvasSettings> curvedCanvasSettings;
    bool isVRmode = false;
    VRUI_MenuData meunData;
    int currentSceneIndex = 0;
    engine::Ref<engine::SceneObject> lastClickedObject;

    void Start() override;
    void Update() override;

    void InitMenu(const std::string& configKey, bool isVRmode);
    void OpenMainMenu();
    void OpenButtonList(const std::string& keyName, int depthLevel);
    void OpenConfirmModal(const std::string& keyName, int depthLevel);
    void OpenSceneSelectModal(const std::string& keyName, int depthLevel);
    void OnClickCloseMenu();
    void CloseMenu(const std::string& actionKey, int depthLevel);
    void CancelModal(const std::string& actionKey, int depthLevel);
    void BackDownTree(const std::string& actionKey, int depthLevel);
    void BackDownComplete();
    void CreateMenuLink();
    void checkDepthLevels(int depthLevel);
    void TestOption1(const std::string& actionKey, int depthLevel);
    void TestOption2(const std::string& actionKey, int depthLevel);
    void TestSelectScene(const std::string& actionKey, int depthLevel);

    void SetLastClickedObject(engine::SceneObject* object) override { lastClickedObject = object; }

    // For checks.
    int CurrentMenuDepth() const { return currentMenuDepth; }
    bool IsMenuOpen() const { return isMenuOpen; }
    int BackingDownLevel() const { return backingDownLevel; }
    const std::vector<engine::Ref<engine::SceneObject>>& CurrentColumnObjects() const {
        return currentColumnObjects;
    }

private:
    engine::Sequence OpenColumn(MenuColummnType kind, std::string keyName, int depthLevel);
    engine::Sequence BackDown(int depthLevel);
    // A menu action bound to one of this menu's operations.
    VRUI_MenuAction Action(void (VRUI_Main::*operation)(const std::string&, int));

    VRUI_MenuAction actionOpenConfirmModal;
    VRUI_MenuAction actionOpenSceneSelectModal;
    std::vector<engine::Ref<engine::SceneObject>> currentColumnObjects;
    int currentMenuDepth = 0;
    bool isMenuOpen = false;
    int backingDownLevel = 0;
    int backedDownLevelsToDestroy = 0;
};
