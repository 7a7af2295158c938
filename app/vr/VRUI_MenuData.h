#pragma once
// The description of a column menu: records keyed by name, one per column it can show (a button
// list, a confirmation, a scene picker), each button naming the column it opens and the action
// to run. Built by code.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MenuColummnType : std::int32_t {
    None = 0,
    MenuLink = 1,
    ButtonList = 2,
    ConfirmModal = 3,
    SceneSelectModal = 4,
    SliderModal = 5,
    ToggleModal = 6,
};

// A menu callback: the action key and the depth of the column whose button was chosen.
using VRUI_MenuAction = std::function<void(const std::string& actionKey, int depthLevel)>;

struct VRUI_ColumnData {
    std::string keyName;
    MenuColummnType columnType = MenuColummnType::None;
    virtual ~VRUI_ColumnData() = default;
};

struct VRUI_ListButtonData {
    std::string keyName;
    std::string buttonText;
    int iconIndex = 0;
    VRUI_MenuAction onClickAction;
    std::string actionString;

    static VRUI_ListButtonData DefineSelf(std::string keyName, std::string buttonText, int iconIndex,
                                          VRUI_MenuAction onClickAction, std::string actionString);
};

struct VRUI_ColButtonListData : VRUI_ColumnData {
    std::vector<VRUI_ListButtonData> buttonDataList;

    static std::shared_ptr<VRUI_ColButtonListData>
    DefineSelf(std::string keyName, const std::vector<VRUI_ListButtonData>& buttons);
};

struct VRUI_ColConfirmModalData : VRUI_ColumnData {
    bool isOnlyOK = false;
    std::string modalTitle;
    std::string modalInfo;
    VRUI_MenuAction onClickAccept;
    VRUI_MenuAction onClickDecline;
    VRUI_MenuAction onClickOK;
    std::string acceptText;
    std::string declineText;
    std::string okText;

    static std::shared_ptr<VRUI_ColConfirmModalData>
    DefineSelf(std::string keyName, bool isOnlyOK, std::string modalTitle, std::string modalInfo,
               VRUI_MenuAction onClickAccept, VRUI_MenuAction onClickDecline, VRUI_MenuAction onClickOK,
               std::string acceptText, std::string declineText, std::string okText);
};

struct VRUI_SceneButtonData {
    std::string keyName;
    std::string buttonText;
    int imageIndex = 0;
    int currentSceneIndex = -1;
    VRUI_MenuAction onClickAction;
    std::string actionString;

    static VRUI_SceneButtonData DefineSelf(std::string keyName, std::string buttonText, int imageIndex,
                                           int currentSceneIndex, VRUI_MenuAction onClickAction,
                                           std::string actionString);
};

struct VRUI_ColSceneSelectModalData : VRUI_ColumnData {
    bool isOnlyOK = false;
    std::string modalTitle;
    std::string modalInfo;
    std::vector<VRUI_SceneButtonData> sceneButtonDataList;

    static std::shared_ptr<VRUI_ColSceneSelectModalData>
    DefineSelf(std::string keyName, bool isOnlyOK, std::string modalTitle, std::string modalInfo,
               const std::vector<VRUI_SceneButtonData>& sceneButtons);
};

struct VRUI_MenuData {
    using MenuColummnType = ::MenuColummnType;

    std::vector<std::shared_ptr<VRUI_ColumnData>> possibleMenuColumnsList;
    std::vector<std::shared_ptr<VRUI_ColumnData>> currentMenuColumnsList;
    std::string initialKeyName;

    void DefinePossibleColumn(std::shared_ptr<VRUI_ColumnData> columnData);
    // The first column whose key is exactly keyName; null when none.
    std::shared_ptr<VRUI_ColumnData> GetColumnDataByKeyName(const std::string& keyName) const;
    void AddMenuColumn(std::shared_ptr<VRUI_ColumnData> columnData);
    // Removes the last current column, and a connector left last after it.
    void RemoveMenuColumn();
};

// The rows a scene picker lays its buttons out in, by button count (1..16; none otherwise).
std::vector<int> SceneButtonRows(int count);
