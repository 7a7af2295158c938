// The AR book's 2D screens as a reader sees them: no words lie under a picture or a button that
// is drawn after them (a later sibling), so nothing written on a screen is hidden by its own
// layout.

#include "tests/app/core/AppFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ScreenLayout : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

// The element's rectangle in its parent's space, as laid out before any tween scales it (a hidden
// screen is shrunk to nothing until it shows).
std::optional<engine::UiRect> LayoutRectOf(const engine::SceneObject& object) {
    const auto* rect = object.GetComponent<engine::RectTransform>();
    if (!rect) return std::nullopt;
    (void)rect->GetWorldCorners(); // lays the element out
    engine::UiRect r = rect->rect();
    r.x += object.transform().localPosition().x;
    r.y += object.transform().localPosition().y;
    return r;
}

// The area two rectangles share, in square pixels; a sliver of up to 4 pixels where two edges meet
// counts as none.
float SharedArea(const engine::UiRect& a, const engine::UiRect& b) {
    const float w = std::min(a.max().x, b.max().x) - std::max(a.min().x, b.min().x);
    const float h = std::min(a.max().y, b.max().y) - std::max(a.min().y, b.min().y);
    return w > 4.0f && h > 4.0f ? w * h : 0.0f;
}

TEST_F(ScreenLayout, NoWordsOnTheBooksScreensLieUnderWhatIsDrawnAfterThem) {
    world->scenes().LoadScene("ARBook");
    Frames(2);
    engine::SceneObject* manager = engine::SceneObject::Find("UISCREEN_MANAGER");
    ASSERT_NE(manager, nullptr);
    int labels = 0;
    std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& parent) {
        for (std::size_t i = 0; i < parent.childCount(); ++i) {
            engine::SceneObject& words = *parent.child(i);
            const auto* label = words.GetComponent<engine::TextLabel>();
            const auto wordsRect = LayoutRectOf(words);
            // A label its screen keeps hidden is never read.
            if (label && words.activeSelf() && wordsRect && wordsRect->width > 0.0f &&
                wordsRect->height > 0.0f) {
                ++labels;
                for (std::size_t j = i + 1; j < parent.childCount(); ++j) {
                    engine::SceneObject& later = *parent.child(j);
                    const auto* image = later.GetComponent<engine::Image>();
                    const auto laterRect = LayoutRectOf(later);
                    if (!image || !laterRect || !(image->color.a > 0.5f)) continue;
                    EXPECT_EQ(SharedArea(*wordsRect, *laterRect), 0.0f)
                        << words.path() << " (\"" << label->plainText() << "\") lies under " << later.path();
                }
            }
            visit(words);
        }
    };
    visit(*manager);
    EXPECT_GT(labels, 20);
}

// The `i` button stays at the top left over every screen: the book's first banner leaves it room
// instead of running under it.
TEST_F(ScreenLayout, TheInfoButtonSitsBesideTheBooksBanner) {
    world->scenes().LoadScene("ARBook");
    Frames(120);
    engine::SceneObject* info =
        engine::SceneObject::Find("UICanvas/UISCREEN_MANAGER/InfoButtonHolder/InfoButtonPop/InfoButton");
    engine::SceneObject* banner =
        engine::SceneObject::Find("UICanvas/UISCREEN_MANAGER/Instruction/InstructionRoot/Banner");
    ASSERT_TRUE(info && banner);
    ASSERT_TRUE(info->activeInHierarchy() && banner->activeInHierarchy());
    const auto infoRect = info->GetComponent<engine::RectTransform>()->ScreenRect();
    const auto bannerRect = banner->GetComponent<engine::RectTransform>()->ScreenRect();
    ASSERT_TRUE(infoRect && bannerRect);
    EXPECT_GT(infoRect->width, 40.0f);
    EXPECT_GT(bannerRect->width, 600.0f);
    EXPECT_EQ(SharedArea(*infoRect, *bannerRect), 0.0f)
        << "i " << infoRect->x << ".." << infoRect->max().x << ", banner " << bannerRect->x << ".."
        << bannerRect->max().x;
}

} // namespace
