/*
 * Builds and stores the descriptions from which the menu makes its columns. The DefineSelf
 * functions fill one description each and stamp a column with its kind; DefinePossibleColumn
 * collects the columns, and GetColumnDataByKeyName finds them again by key. A second list,
 * currentMenuColumnsList, works as a stack of columns and connectors. SceneButtonRows supplies row
 * sizes for a number of scene buttons, and the registrations at the end name the data fields.
 */
#include "app/vr/VRUI_MenuData.h"

#include "engine/scene/Registry.h"

#include <algorithm>
#include <utility>

// The braces fill the members by position, so this order must match their declaration. Swapping
// two of the string members there would still compile but mix up their contents.
VRUI_ListButtonData VRUI_ListButtonData::DefineSelf(std::string keyName, std::string buttonText,
                                                    int iconIndex, VRUI_MenuAction onClickAction,
                                                    std::string actionString) {
    return {std::move(keyName), std::move(buttonText), iconIndex, std::move(onClickAction),
            std::move(actionString)};
}

std::shared_ptr<VRUI_ColButtonListData>
VRUI_ColButtonListData::DefineSelf(std::string keyName, const std::vector<VRUI_ListButtonData>& buttons) {
    auto data = std::make_shared<VRUI_ColButtonListData>();
    data->keyName = std::move(keyName);
    // VRUI_Main::OpenColumn casts the data to a concrete type on the strength of this value alone,
    // so it must agree with the type created above.
    data->columnType = MenuColummnType::ButtonList;
    // The buttons are copied, so later changes to the caller's list do not reach the column.
    data->buttonDataList = buttons;
    return data;
}

// The actions may be null: testConfig passes nullptr for onClickOK, as its modals are not OK-only.
std::shared_ptr<VRUI_ColConfirmModalData>
VRUI_ColConfirmModalData::DefineSelf(std::string keyName, bool isOnlyOK, std::string modalTitle,
                                     std::string modalInfo, VRUI_MenuAction onClickAccept,
                                     VRUI_MenuAction onClickDecline, VRUI_MenuAction onClickOK,
                                     std::string acceptText, std::string declineText, std::string okText) {
    auto data = std::make_shared<VRUI_ColConfirmModalData>();
    data->keyName = std::move(keyName);
    data->columnType = MenuColummnType::ConfirmModal;
    data->isOnlyOK = isOnlyOK;
    data->modalTitle = std::move(modalTitle);
    data->modalInfo = std::move(modalInfo);
    data->onClickAccept = std::move(onClickAccept);
    data->onClickDecline = std::move(onClickDecline);
    data->onClickOK = std::move(onClickOK);
    data->acceptText = std::move(acceptText);
    data->declineText = std::move(declineText);
    data->okText = std::move(okText);
    return data;
}

// Filled by position like the list button. currentSceneIndex is the value at the time of the call
// and does not follow later changes.
VRUI_SceneButtonData VRUI_SceneButtonData::DefineSelf(std::string keyName, std::string buttonText,
                                                      int imageIndex, int currentSceneIndex,
                                                      VRUI_MenuAction onClickAction,
                                                      std::string actionString) {
    return {std::move(keyName), std::move(buttonText),    imageIndex,
            currentSceneIndex,  std::move(onClickAction), std::move(actionString)};
}

std::shared_ptr<VRUI_ColSceneSelectModalData>
VRUI_ColSceneSelectModalData::DefineSelf(std::string keyName, bool isOnlyOK, std::string modalTitle,
                                         std::string modalInfo,
                                         const std::vector<VRUI_SceneButtonData>& sceneButtons) {
    auto data = std::make_shared<VRUI_ColSceneSelectModalData>();
    data->keyName = std::move(keyName);
    data->columnType = MenuColummnType::SceneSelectModal;
    data->isOnlyOK = isOnlyOK;
    data->modalTitle = std::move(modalTitle);
    data->modalInfo = std::move(modalInfo);
    data->sceneButtonDataList = sceneButtons;
    return data;
}

// Nothing is checked here: a null entry is skipped by the lookup, and a second column with the
// same key is stored but never found, because the first match wins.
void VRUI_MenuData::DefinePossibleColumn(std::shared_ptr<VRUI_ColumnData> columnData) {
    possibleMenuColumnsList.push_back(std::move(columnData));
}

// Returns null for an unknown key. The shared pointer keeps the column's data alive for the caller
// even if the menu data is replaced meanwhile, which OpenColumn needs across its waits.
std::shared_ptr<VRUI_ColumnData> VRUI_MenuData::GetColumnDataByKeyName(const std::string& keyName) const {
    auto it = std::ranges::find_if(possibleMenuColumnsList,
                                   [&](const auto& column) { return column && column->keyName == keyName; });
    return it == possibleMenuColumnsList.end() ? nullptr : *it;
}

void VRUI_MenuData::AddMenuColumn(std::shared_ptr<VRUI_ColumnData> columnData) {
    currentMenuColumnsList.push_back(std::move(columnData));
}

// Removes the last column together with the connector before it. From MenuLink, ButtonList,
// MenuLink, ConfirmModal it leaves MenuLink, ButtonList; an empty list stays as it is.
void VRUI_MenuData::RemoveMenuColumn() {
    if (currentMenuColumnsList.empty()) return;
    currentMenuColumnsList.pop_back();
    if (!currentMenuColumnsList.empty() && currentMenuColumnsList.back() &&
        currentMenuColumnsList.back()->columnType == MenuColummnType::MenuLink)
        currentMenuColumnsList.pop_back();
}

// Gives the number of buttons in each row, from first to last. A count of 7 gives 2, 3, 2 and a
// count of 13 gives 4, 3, 3, 3; no row has more than four.
std::vector<int> SceneButtonRows(int count) {
    // The index is the button count and the numbers in an entry add up to it, so a changed or
    // added entry must keep that sum.
    static const std::vector<int> kRows[] = {
        {},        {1},          {2},          {2, 1},       {2, 2},       {3, 2},
        {3, 3},    {2, 3, 2},    {3, 3, 2},    {3, 3, 3},    {3, 4, 3},    {4, 4, 3},
        {4, 4, 4}, {4, 3, 3, 3}, {3, 4, 4, 3}, {4, 4, 4, 3}, {4, 4, 4, 4},
    };
    // The table ends at 16. A larger count, such as 17, gives no rows at all rather than a
    // shortened layout, and so does zero or a negative count.
    if (count < 1 || count > 16) return {};
    return kRows[count];
}

namespace {

// Lists the keys in order as one text, such as [buttonList, null] when the second pointer is
// empty, or [] for no columns.
std::string Keys(const std::vector<std::shared_ptr<VRUI_ColumnData>>& columns) {
    std::string out = "[";
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += (i ? ", " : "") + (columns[i] ? columns[i]->keyName : std::string("null"));
    return out + "]";
}

} // namespace

// None of the DefineSelf functions above produces None, MenuLink, SliderModal or ToggleModal.
REGISTER_TYPE(MenuColummnType) {
    type.Enum({{"None", 0},
               {"MenuLink", 1},
               {"ButtonList", 2},
               {"ConfirmModal", 3},
               {"SceneSelectModal", 4},
               {"SliderModal", 5},
               {"ToggleModal", 6}});
}

REGISTER_TYPE(VRUI_ColumnData) {
    type.Field("keyName", &VRUI_ColumnData::keyName);
    type.Field("columnType", &VRUI_ColumnData::columnType);
}

// onClickAction is not registered, so these fields describe a button by its actionString but do
// not carry the function it calls.
REGISTER_TYPE(VRUI_ListButtonData) {
    type.Field("keyName", &VRUI_ListButtonData::keyName);
    type.Field("buttonText", &VRUI_ListButtonData::buttonText);
    type.Field("iconIndex", &VRUI_ListButtonData::iconIndex);
    type.Field("actionString", &VRUI_ListButtonData::actionString);
}

// keyName and columnType are listed again for each concrete column type, besides their entry under
// VRUI_ColumnData.
REGISTER_TYPE(VRUI_ColButtonListData) {
    type.Field("keyName", &VRUI_ColButtonListData::keyName);
    type.Field("columnType", &VRUI_ColButtonListData::columnType);
    type.Field("buttonDataList", &VRUI_ColButtonListData::buttonDataList);
}

// The three click actions are left out here as well; only the flag, the texts and the identifying
// fields are named.
REGISTER_TYPE(VRUI_ColConfirmModalData) {
    using D = VRUI_ColConfirmModalData;
    type.Field("keyName", &D::keyName);
    type.Field("columnType", &D::columnType);
    type.Field("isOnlyOK", &D::isOnlyOK);
    type.Field("modalTitle", &D::modalTitle);
    type.Field("modalInfo", &D::modalInfo);
    type.Field("acceptText", &D::acceptText);
    type.Field("declineText", &D::declineText);
    type.Field("okText", &D::okText);
}

REGISTER_TYPE(VRUI_SceneButtonData) {
    type.Field("keyName", &VRUI_SceneButtonData::keyName);
    type.Field("buttonText", &VRUI_SceneButtonData::buttonText);
    type.Field("imageIndex", &VRUI_SceneButtonData::imageIndex);
    type.Field("currentSceneIndex", &VRUI_SceneButtonData::currentSceneIndex);
    type.Field("actionString", &VRUI_SceneButtonData::actionString);
}

REGISTER_TYPE(VRUI_ColSceneSelectModalData) {
    using D = VRUI_ColSceneSelectModalData;
    type.Field("keyName", &D::keyName);
    type.Field("columnType", &D::columnType);
    type.Field("isOnlyOK", &D::isOnlyOK);
    type.Field("modalTitle", &D::modalTitle);
    type.Field("modalInfo", &D::modalInfo);
    type.Field("sceneButtonDataList", &D::sceneButtonDataList);
}

REGISTER_TYPE(VRUI_MenuData) {
    type.Field("initialKeyName", &VRUI_MenuData::initialKeyName);
    // Both lists are shown as key texts built on request by Keys, so reading them gives no access
    // to the columns themselves.
    type.Property("possibleMenuColumnsList",
                  [](const VRUI_MenuData& d) { return Keys(d.possibleMenuColumnsList); });
    type.Property("currentMenuColumnsList",
                  [](const VRUI_MenuData& d) { return Keys(d.currentMenuColumnsList); });
}
