// The column menu as its template builds it: another configuration key leaves no demonstration
// data behind, and a menu without its column grid says so and stays closed.

#include "app/ui/ButtonHelper.h"
#include "app/vr/VRUI_Main.h"

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Template.h"

#include <gtest/gtest.h>

namespace {

class ColumnMenu : public AppFixture {
protected:
    void SetUp() override {
        SetUpWorld();
        engine::SceneObject* object = engine::Instantiate(engine::TemplateRef::Load("VR_ColumnMenu"));
        ASSERT_NE(object, nullptr);
        menu = object->GetComponentInChildren<VRUI_Main>();
        ASSERT_NE(menu, nullptr);
        Frames(1);
        ASSERT_FALSE(menu->meunData.possibleMenuColumnsList.empty()) << "the demonstration menu, on start";
    }

    VRUI_Main* menu = nullptr;
};

TEST_F(ColumnMenu, AnotherConfigurationKeyBuildsNoMenu) {
    menu->InitMenu("sceneConfig", false);
    EXPECT_TRUE(menu->meunData.possibleMenuColumnsList.empty());
    EXPECT_EQ(menu->meunData.initialKeyName, "");
    menu->OpenMainMenu();
    Frames(3);
    EXPECT_EQ(menu->CurrentMenuDepth(), 0);
    EXPECT_FALSE(menu->IsMenuOpen());
    EXPECT_EQ(log.Count("no button list column named ''"), 1u);
}

TEST_F(ColumnMenu, AMenuWithoutItsGridSaysSoAndStaysClosed) {
    menu->VRUI_Grid_rect = nullptr;
    menu->OpenMainMenu();
    Frames(3);
    EXPECT_EQ(log.Count("no VRUI_Grid_rect to put the button list 'buttonList' in"), 1u);
    EXPECT_FALSE(log.Contains("no button list column named")) << "the column is there; the grid is not";
    EXPECT_FALSE(menu->IsMenuOpen());
    EXPECT_EQ(menu->CurrentMenuDepth(), 0);
    ASSERT_TRUE(menu->MenuButton);
    EXPECT_FALSE(menu->MenuButton->GetSelected());
}

} // namespace
