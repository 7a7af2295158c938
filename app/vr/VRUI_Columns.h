/*
 * Declares the scripts that VRUI_Main looks for on the column and connector objects it
 * instantiates. It calls InitList or InitModal with the data, itself and a depth, waits a frame so
 * that positions can be read, gives the connector its heights through InitMenuLink, and then plays
 * the column's show tweens. The depth counts connectors as well as columns, so the first list has
 * menuDepth 2 and its connector 1.
 */
#pragma once
// The column kinds of the column menu (VRUI_Main): a list of buttons, a confirmation box, the
// connector drawn between a chosen button and the column it opened, and a scene picker.

#include "app/ui/ButtonHelper.h"
#include "app/ui/TweenAnimDirector.h"
#include "app/vr/VRUI_MenuData.h"

#include "engine/core/Component.h"
#include "engine/scene/Template.h"
#include "engine/ui/TextLabel.h"

#include <string>
#include <vector>

class SceneButtonHelper;
class VRUI_Main;

class VRUI_ColButtonListScript : public engine::Behaviour {
public:
    engine::TemplateRef buttonObject_pf;
    // VRUI_Main::BackDown overwrites this director's onHideComplete before the hide tweens play,
    // so a handler put there earlier is lost.
    engine::Ref<TweenAnimDirector> tweenAnimDirector;
    // VRUI_Main reads the local Y of these buttons one frame after InitList and aims one connector
    // end at each.
    std::vector<engine::Ref<ButtonHelper>> buttonHelperList;
    int menuDepth = 0;
    engine::Ref<VRUI_Main> vrui_Main;

    void Start() override;
    void InitList(const std::vector<VRUI_ListButtonData>& buttonDataList, VRUI_Main* vrui_Main,
                  int menuDepth);
};

class VRUI_ColConfirmModalScript : public engine::Behaviour {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<ButtonHelper> button_Accept;
    engine::Ref<ButtonHelper> button_Decline;
    engine::Ref<ButtonHelper> button_OK;
    engine::Ref<TweenAnimDirector> tweenAnimDirector;
    int menuDepth = 0;
    engine::Ref<VRUI_Main> vrui_Main;
    VRUI_MenuAction onClickAccept;
    VRUI_MenuAction onClickDecline;
    VRUI_MenuAction onClickOK;

    void InitModal(const VRUI_ColConfirmModalData& modalData, VRUI_Main* vrui_Main, int menuDepth);
    void OnClickAccept(const std::string& actionKey);
    void OnClickDecline(const std::string& actionKey);
    void OnClickOK(const std::string& actionKey);

private:
    void Raise(const VRUI_MenuAction& action, const std::string& actionKey);
};

class VRUI_ColMenuLinkScript : public engine::Behaviour {
public:
    engine::TemplateRef LinkLarge_pf;
    engine::TemplateRef LinkSmall_pf;
    engine::Ref<engine::SceneObject> LinkAttachRoot;
    int menuDepth = 0;
    engine::Ref<VRUI_Main> vrui_Main;

    // sourceY is the height of the object clicked last, or 0 without one; destYs has one height
    // per list button, or a single one for a modal column.
    void InitMenuLink(float sourceY, const std::vector<float>& destYs, VRUI_Main* vrui_Main, int menuDepth);
};

class VRUI_ColSceneSelectModalScript : public engine::Behaviour {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::SceneObject> RowGrid;
    engine::TemplateRef RowObject_pf;
    engine::TemplateRef ButtonObject_pf;
    engine::Ref<TweenAnimDirector> tweenAnimDirector;
    // Played 0.1 seconds after tweenAnimDirector, so the scene buttons follow their panel.
    engine::Ref<TweenAnimDirector> sceneButtonsTweenAnimDirector;
    std::vector<engine::Ref<SceneButtonHelper>> sceneButtonHelperList;
    int menuDepth = 0;
    engine::Ref<VRUI_Main> vrui_Main;

    void InitModal(const VRUI_ColSceneSelectModalData& modalData,
                   const std::vector<VRUI_SceneButtonData>& buttonDataList, VRUI_Main* vrui_Main,
                   int menuDepth);
};
