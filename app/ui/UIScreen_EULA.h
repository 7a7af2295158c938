#pragma once
// The terms screen, which doubles as the credits page: the terms body is a row of labels filled
// from consecutive text parts inside a scroll view that opens at the top.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class ScrollRect;
class TextLabel;
} // namespace engine

class UIScreen_EULA : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    std::vector<engine::Ref<engine::TextLabel>> val_EULA_Texts;
    engine::Ref<engine::TextLabel> lbl_CreditText;
    engine::Ref<engine::TextLabel> val_AcceptButton_Text;
    // Text assets: each entry is the whole content of one part of the terms.
    std::vector<std::string> EULATextFiles;
    std::string CreditText;
    engine::Ref<engine::ScrollRect> scroller;
    bool isShowPlaying = false;
    std::function<void()> onActionAccept;

    void Update() override;
    void ShowScreen(bool instant) override;
    void ShowScreenComplete() override;

    void Populate(const std::string& title, const std::string& info, const std::string& acceptButtonText,
                  bool isCredits);
    void ResetScroller();
    void OnClickAccept();
    void OnClickAcceptCallback();
};
