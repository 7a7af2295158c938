#pragma once
// The help pop-up: a picture of the book page to look for. Dismissed, it comes back by itself
// after helpDelayTime unless the screen is hidden in the meantime.

#include "app/ui/UIScreen.h"

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <cstdint>
#include <functional>
#include <string>

enum class Book_Images : std::int32_t {
    None = 0,
    AllAboard = 1,
    LetsGetCruising = 2,
    SailAway = 3,
    DJBattle = 4,
    FireworksFinale = 5,
};

class UIScreen_HelpPopup : public UIScreen {
public:
    engine::Ref<engine::SceneObject> VisibilityRoot;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::Image> Diagram_Book;
    // Sprite names, one per page.
    std::string Book_AllAboard;
    std::string Book_AllAboard_FullBook;
    std::string Book_LetsGetCruising;
    std::string Book_SailAway;
    std::string Book_DJBattle;
    std::string Book_FireworksFinale;
    engine::Ref<engine::TextLabel> val_Button_Text;
    // Raised after the button's dismiss; cleared by every completed hide.
    std::function<void()> onActionButton;
    float helpDelayTime = 20.0f;
    bool isReOpen = false;
    bool IsFullBook = true;

    void Populate(const std::string& info, const std::string& buttonText, Book_Images bookImage);
    void OnClickButton();
    void OnClickButtonCallback();
    // The child only closes the pop-up: it waits, invisible, and comes back.
    void OnClickDismiss();
    void OnDismissComplete();
    void ReOpen();

    void HideScreen(bool instant) override;
    void HideScreenComplete() override;

    // The sprite for a page; empty for None and unknown values.
    std::string PictureFor(Book_Images bookImage) const;

private:
    engine::Sequence ReOpenSequence();

    engine::SequenceHandle reOpenSequence;
};
