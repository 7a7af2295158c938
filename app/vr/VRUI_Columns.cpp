/*
 * Fills the columns of the VR menu from plain data: a button list, a confirm box, the lines
 * linking columns, and a scene picker. Each init method stores the owner and the column's depth,
 * and the list and picker then copy their button prefabs, wire the clicks and hand the new objects
 * to a tween director. The depth travels with the click actions. The owner also supplies the icon
 * and scene pictures, which are looked up by index. Helper lists are appended to and not cleared,
 * so an init method is meant for a freshly made column.
 */
#include "app/vr/VRUI_Columns.h"

#include "app/ui/DismissAndAct.h"
#include "app/vr/SceneButtonHelper.h"
#include "app/vr/VRUI_Main.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace {

// The director animates exactly the given objects, in order.
void SetTweenObjects(TweenAnimDirector* director, const std::vector<engine::SceneObject*>& objects) {
    // A column without a director is allowed; its objects are simply not animated.
    if (!director) return;
    // Drops entries already set on the director, which would otherwise be animated along with the
    // new objects.
    director->TweenObjects.clear();
    for (engine::SceneObject* object : objects)
        director->TweenObjects.emplace_back(object);
    director->SetObjects(0.0f);
}

void SetLabel(ButtonHelper& button, const std::string& text) {
    if (button.val_Text) button.val_Text->text = text;
}

void ShowButton(const engine::Ref<ButtonHelper>& button, bool on) {
    if (button) button->sceneObject().SetActive(on);
}

} // namespace

void VRUI_ColButtonListScript::Start() {
    // Relies on InitList having stored the owner first; with no owner the layout keeps its own
    // alignment.
    if (vrui_Main && !vrui_Main->isVRmode)
        if (auto* layout = GetComponent<engine::LayoutGroup>())
            layout->childAlignment = engine::TextAnchor::UpperLeft;
}

void VRUI_ColButtonListScript::InitList(const std::vector<VRUI_ListButtonData>& buttonDataList,
                                        VRUI_Main* owner, int depth) {
    menuDepth = depth;
    vrui_Main = owner;
    std::vector<engine::SceneObject*> objects;
    for (const VRUI_ListButtonData& data : buttonDataList) {
        engine::SceneObject* copy = engine::Instantiate(buttonObject_pf, &sceneObject());
        auto* button = copy ? copy->GetComponent<ButtonHelper>() : nullptr;
        if (!button) {
            engine::Log::Warning(
                "VRUI_ColButtonListScript: buttonObject_pf makes no button with a ButtonHelper");
            if (copy) engine::SceneObject::Destroy(copy);
            // The same prefab would fail for the remaining entries too, so the loop ends here.
            // Buttons made before this point stay and are still passed to the director.
            break;
        }
        copy->SetName(data.keyName.empty() ? copy->name() : data.keyName);
        buttonHelperList.emplace_back(button);
        if (button->Icon) {
            // With five icons the indexes 0 to 4 show a picture, while -1 or 5 hides the icon and
            // leaves the button with its text.
            const bool known =
                owner && data.iconIndex >= 0 && data.iconIndex < static_cast<int>(owner->buttonIcons.size());
            button->Icon->sceneObject().SetActive(known);
            if (known) button->Icon->sprite = owner->buttonIcons[static_cast<std::size_t>(data.iconIndex)];
        }
        SetLabel(*button, data.buttonText);
        button->SetupClick(data.onClickAction, data.actionString, depth, owner);
        objects.push_back(copy);
    }
    // Called once after the loop so the director receives the buttons in list order.
    SetTweenObjects(tweenAnimDirector.get(), objects);
}

void VRUI_ColConfirmModalScript::InitModal(const VRUI_ColConfirmModalData& data, VRUI_Main* owner,
                                           int depth) {
    menuDepth = depth;
    vrui_Main = owner;
    SetLabelText(val_Title, data.modalTitle);
    SetLabelText(val_Info, data.modalInfo);
    // Either the single OK button or the accept and decline pair is visible, never both.
    ShowButton(button_Accept, !data.isOnlyOK);
    ShowButton(button_Decline, !data.isOnlyOK);
    ShowButton(button_OK, data.isOnlyOK);
    if (data.isOnlyOK) {
        if (button_OK) {
            button_OK->depthLevel = depth;
            SetLabel(*button_OK, data.okText);
        }
    } else {
        // The pairs hold pointers to the texts in data, so nothing is copied, and a button that is
        // not set is skipped.
        for (auto [button, text] : {std::pair{button_Accept.get(), &data.acceptText},
                                    std::pair{button_Decline.get(), &data.declineText}}) {
            if (!button) continue;
            button->depthLevel = depth;
            SetLabel(*button, *text);
        }
    }
    // The three callbacks are stored whichever buttons are shown; an empty one makes its click do
    // nothing beyond being recorded with the owner.
    onClickAccept = data.onClickAccept;
    onClickDecline = data.onClickDecline;
    onClickOK = data.onClickOK;
}

void VRUI_ColConfirmModalScript::Raise(const VRUI_MenuAction& action, const std::string& actionKey) {
    // The owner learns of the click before the action runs, so the action can already rely on it.
    if (vrui_Main) vrui_Main->SetLastClickedObject(&sceneObject());
    // The action is copied before the call because it may close this column, which would destroy
    // the stored callback while it is still running.
    if (VRUI_MenuAction call = action) call(actionKey, menuDepth);
}

void VRUI_ColConfirmModalScript::OnClickAccept(const std::string& actionKey) {
    Raise(onClickAccept, actionKey);
}

void VRUI_ColConfirmModalScript::OnClickDecline(const std::string& actionKey) {
    Raise(onClickDecline, actionKey);
}

void VRUI_ColConfirmModalScript::OnClickOK(const std::string& actionKey) {
    Raise(onClickOK, actionKey);
}

// Draws one link per destination height, centred halfway between source and destination. From 100
// to 20 the distance is 80, so the large link is used, 80 high, at height 60 and mirrored. From
// 100 to 130 the distance is 30, so the small link sits at 115, unmirrored and in its own size.
void VRUI_ColMenuLinkScript::InitMenuLink(float sourceY, const std::vector<float>& destYs, VRUI_Main* owner,
                                          int depth) {
    menuDepth = depth;
    vrui_Main = owner;
    // Links hang under this object when no separate root is set.
    engine::SceneObject* root = LinkAttachRoot ? LinkAttachRoot.get() : &sceneObject();
    for (float y : destYs) {
        const float d = std::abs(y - sourceY);
        const bool large = d >= 50.0f;
        engine::SceneObject* link = engine::Instantiate(large ? LinkLarge_pf : LinkSmall_pf, root);
        if (!link) continue;
        const float mid = sourceY + (y - sourceY) * 0.5f;
        engine::Transform& t = link->transform();
        // The source lies above the midpoint exactly when the destination is lower, and the link
        // is then flipped vertically.
        if (sourceY > mid) t.SetLocalScale({1.0f, -1.0f, 1.0f});
        if (large)
            if (auto* rect = link->GetComponent<engine::RectTransform>()) rect->sizeDelta = {100.0f, d};
        t.SetLocalPosition({0.0f, mid, 0.0f});
    }
}

void VRUI_ColSceneSelectModalScript::InitModal(const VRUI_ColSceneSelectModalData& data,
                                               const std::vector<VRUI_SceneButtonData>& buttonDataList,
                                               VRUI_Main* owner, int depth) {
    menuDepth = depth;
    vrui_Main = owner;
    SetLabelText(val_Title, data.modalTitle);
    SetLabelText(val_Info, data.modalInfo);
    std::vector<engine::SceneObject*> buttons;
    std::size_t k = 0;
    // k runs on across the rows, so the row counts must not add up to more than the number of
    // entries: the list is indexed without a further check.
    for (int rowCount : SceneButtonRows(static_cast<int>(buttonDataList.size()))) {
        engine::SceneObject* row = RowGrid ? engine::Instantiate(RowObject_pf, RowGrid.get()) : nullptr;
        if (!row) {
            engine::Log::Warning(
                "VRUI_ColSceneSelectModalScript: no RowGrid or RowObject_pf, so no scene buttons");
            // Without a grid or row prefab the later rows would fail as well, so building stops,
            // but the directors are still set up below.
            break;
        }
        for (int i = 0; i < rowCount; ++i, ++k) {
            const VRUI_SceneButtonData& button = buttonDataList[k];
            engine::SceneObject* copy = engine::Instantiate(ButtonObject_pf, row);
            auto* helper = copy ? copy->GetComponentInChildren<SceneButtonHelper>(true) : nullptr;
            if (!helper) {
                engine::Log::Warning(
                    "VRUI_ColSceneSelectModalScript: ButtonObject_pf has no SceneButtonHelper");
                if (copy) engine::SceneObject::Destroy(copy);
                // Only this button is left out. k still advances, so the following entries keep
                // their places in the rows.
                continue;
            }
            copy->SetName(button.keyName.empty() ? copy->name() : button.keyName);
            sceneButtonHelperList.emplace_back(helper);
            // An unknown picture index hides the picture but keeps the button, which still gets
            // its text and click action.
            const bool known = owner && button.imageIndex >= 0 &&
                               button.imageIndex < static_cast<int>(owner->sceneImages.size());
            if (known)
                helper->Populate(owner->sceneImages[static_cast<std::size_t>(button.imageIndex)],
                                 button.imageIndex, button.currentSceneIndex);
            else if (helper->SceneImage)
                helper->SceneImage->sceneObject().SetActive(false);
            SetLabel(*helper, button.buttonText);
            helper->SetupClick(button.onClickAction, button.actionString, depth, owner);
            buttons.push_back(copy);
        }
    }
    // The buttons have a director of their own, filled row by row, while the panel's director
    // keeps the objects it was given elsewhere.
    SetTweenObjects(sceneButtonsTweenAnimDirector.get(), buttons);
    if (tweenAnimDirector) tweenAnimDirector->SetObjects(0.0f);
}

REGISTER_TYPE(VRUI_ColButtonListScript) {
    using S = VRUI_ColButtonListScript;
    type.Field("buttonObject_pf", &S::buttonObject_pf);
    type.Field("tweenAnimDirector", &S::tweenAnimDirector);
    type.Field("buttonHelperList", &S::buttonHelperList);
    type.Field("menuDepth", &S::menuDepth);
    type.Field("vrui_Main", &S::vrui_Main);
}

REGISTER_TYPE(VRUI_ColConfirmModalScript) {
    using S = VRUI_ColConfirmModalScript;
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("button_Accept", &S::button_Accept);
    type.Field("button_Decline", &S::button_Decline);
    type.Field("button_OK", &S::button_OK);
    type.Field("tweenAnimDirector", &S::tweenAnimDirector);
    type.Field("menuDepth", &S::menuDepth);
    type.Field("vrui_Main", &S::vrui_Main);
    // The callbacks are exposed only as whether they are set, since a callable has no plain value
    // to show.
    type.Property("hasAcceptAction", [](const S& s) { return static_cast<bool>(s.onClickAccept); });
    type.Property("hasDeclineAction", [](const S& s) { return static_cast<bool>(s.onClickDecline); });
    type.Property("hasOKAction", [](const S& s) { return static_cast<bool>(s.onClickOK); });
    type.Operation("OnClickAccept", &S::OnClickAccept);
    type.Operation("OnClickDecline", &S::OnClickDecline);
    type.Operation("OnClickOK", &S::OnClickOK);
}

REGISTER_TYPE(VRUI_ColMenuLinkScript) {
    using S = VRUI_ColMenuLinkScript;
    type.Field("LinkLarge_pf", &S::LinkLarge_pf);
    type.Field("LinkSmall_pf", &S::LinkSmall_pf);
    type.Field("LinkAttachRoot", &S::LinkAttachRoot);
    type.Field("menuDepth", &S::menuDepth);
    type.Field("vrui_Main", &S::vrui_Main);
}

REGISTER_TYPE(VRUI_ColSceneSelectModalScript) {
    using S = VRUI_ColSceneSelectModalScript;
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("RowGrid", &S::RowGrid);
    type.Field("RowObject_pf", &S::RowObject_pf);
    type.Field("ButtonObject_pf", &S::ButtonObject_pf);
    type.Field("tweenAnimDirector", &S::tweenAnimDirector);
    type.Field("sceneButtonsTweenAnimDirector", &S::sceneButtonsTweenAnimDirector);
    // Filled by InitModal as the buttons are made, so it holds just the helpers that were found.
    type.Field("sceneButtonHelperList", &S::sceneButtonHelperList);
    type.Field("menuDepth", &S::menuDepth);
    type.Field("vrui_Main", &S::vrui_Main);
}
