// The screens' content: every styled button of the 2D screens carries its helper, with its parts
// set, and no tween director animates a helper's own scale (the two would fight over it).

#include "app/ui/ButtonHelper.h"
#include "app/ui/TweenAnimDirector.h"
#include "tests/app/core/AppFixture.h"

#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <set>

namespace {

// Loads the ARBook scene and checks the buttons under UICanvas against the objects that the tween
// directors animate. The animated objects are gathered first, so each button can then be looked up
// in that set.
class ScreenButtons : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

TEST_F(ScreenButtons, EveryButtonOfTheScreensHasItsHelperAndItsLooks) {
    world->scenes().LoadScene("ARBook");
    Frames(2);
    ASSERT_EQ(ActiveScene(), "ARBook");
    std::set<const engine::SceneObject*> animated;
    for (engine::Component* c : world->FindComponents(engine::TypeOf<TweenAnimDirector>(), true))
        for (const auto& object : static_cast<TweenAnimDirector*>(c)->TweenObjects)
            animated.insert(object.get());

    int buttons = 0;
    for (engine::Component* c : world->FindComponents(engine::TypeOf<engine::Button>(), true)) {
        engine::SceneObject& object = c->sceneObject();
        // Buttons outside the UICanvas tree are neither checked nor counted.
        if (!object.path().starts_with("UICanvas/")) continue;
        SCOPED_TRACE(object.path());
        ++buttons;
        auto* helper = object.GetComponent<ButtonHelper>();
        // Stops the test here, because the checks below read through the pointer.
        ASSERT_NE(helper, nullptr);
        EXPECT_TRUE(helper->Background);
        EXPECT_TRUE(helper->val_Text);
        ASSERT_TRUE(helper->Glow);
        EXPECT_NE(&helper->Glow->sceneObject(), &object) << "the glow is a part of its own";
        EXPECT_FALSE(helper->Glow->raycastTarget) << "the glow must not take the finger";
        EXPECT_NE(helper->primaryColor, helper->selectedPrimaryColor);
        EXPECT_EQ(animated.count(&object), 0u) << "a director scales the button the helper squashes";
    }
    // An exact count keeps a scan that finds nothing from passing. Adding or removing a button
    // under UICanvas means changing this number.
    EXPECT_EQ(buttons, 15);
}

} // namespace
