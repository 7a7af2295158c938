// The small components: rich text, canvas groups down the tree, cross-fades, the scroll view, and
// what scene files set and checks read.

#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextLabel.h"
#include "tests/TestFrame.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Checks small interface components by writing a state and reading back what they derive from it.
// The first test needs no world. The others build objects in the fixture's world, from scene
// entries or by hand, then call a component or step frames and compare alphas, screen edges or
// field text. Some results change at the call itself and others wait for a frame, so the steps
// between a write and its check are part of what is tested.
TEST(UiText, PlainTextDropsTheRendererTagsOnly) {
    // Known tags go in either letter case, br turns into a line break, and noparse keeps its
    // inside as text. In the row with two opening brackets, the first starts no tag and is kept,
    // while the second belongs to an italic tag and is dropped with it, which leaves one bracket
    // and the x.
    const std::pair<std::string, std::string> cases[] = {
        {"<b>ENTER</b> VR", "ENTER VR"},
        {"<size=110%>Thank you for playing!</size>", "Thank you for playing!"},
        {"PLAY<br>WITHOUT BOOK", "PLAY\nWITHOUT BOOK"},
        {"<color=#FF0000>red</color> and <B>bold</b>", "red and bold"},
        {"<#FF8800>orange</color>", "orange"},
        {"<noparse><b></noparse> stays", "<b> stays"},
        {"a < b > c", "a < b > c"}, // not a tag
        {"<unknown>x</unknown>", "<unknown>x</unknown>"},
        {"1 <2", "1 <2"},
        {"<<i>x", "<x"},
        {"", ""},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(TextLabel::StripRichText(text), plain) << text;
    TextLabel label;
    label.text = "<i>Hi</i>";
    EXPECT_EQ(label.plainText(), "Hi");
    EXPECT_EQ(label.text, "<i>Hi</i>");
}

class UiParts : public ::testing::Test {
protected:
    SceneObject& Object(const std::string& path) { return *world.FindObject(path, true); }
    World world;
};

TEST_F(UiParts, CanvasGroupsMultiplyDownTheTree) {
    BuildUi(world, R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Outer", "components": [{"type": "CanvasGroup", "fields": {"alpha": 0.5}}], "children": [
          {"name": "Inner", "components": [{"type": "CanvasGroup", "fields": {"alpha": 0.5, "interactable": false}},
                                           {"type": "Image", "fields": {"color": [1, 1, 1, 0.5]}}]}]}]},
        {"name": "Loose", "components": [{"type": "Image"}]}])");
    UiState inner = UiStateOf(Object("Canvas/Outer/Inner"));
    EXPECT_FLOAT_EQ(inner.alpha, 0.25f);
    EXPECT_FALSE(inner.interactable);
    EXPECT_TRUE(inner.blocksRaycasts);
    EXPECT_TRUE(inner.underCanvas);
    // The flag works downward: Inner switching itself off leaves its parent usable.
    EXPECT_TRUE(UiStateOf(Object("Canvas/Outer")).interactable);
    auto* image = Object("Canvas/Outer/Inner").GetComponent<Image>();
    image->rendererAlpha = 0.5f;
    // Group 0.25, colour 0.5 and renderer 0.5 multiply to 0.0625.
    EXPECT_FLOAT_EQ(image->drawnAlpha(), 0.0625f);

    // A disabled group counts for nothing; a disabled canvas hides everything below it.
    Object("Canvas/Outer").GetComponent<CanvasGroup>()->SetEnabled(false);
    EXPECT_FLOAT_EQ(UiStateOf(Object("Canvas/Outer/Inner")).alpha, 0.5f);
    EXPECT_TRUE(IsShown(Object("Canvas/Outer/Inner")));
    Object("Canvas").GetComponent<engine::Canvas>()->SetEnabled(false);
    EXPECT_FALSE(IsShown(Object("Canvas/Outer/Inner")));
    EXPECT_FALSE(IsShown(Object("Loose"))); // under no canvas at all
}

TEST_F(UiParts, CrossFadeAlphaRunsOnTheRendererAlpha) {
    auto* scaled = SceneObject::Create("Scaled")->AddComponent<Image>();
    auto* real = SceneObject::Create("Real")->AddComponent<Image>();
    // With scaled time stopped, one fade must stand still while the other, which ignores the time
    // scale, goes on.
    Time::SetTimeScale(0.0f);
    scaled->CrossFadeAlpha(0.0f, 0.5f, false);
    real->CrossFadeAlpha(0.0f, 0.5f, true);
    world.Run(15, kFrame);
    // The scale is set through a static call and is not the fixture's own, so it is put back here.
    // That also lets the first fade move in the later frames.
    Time::SetTimeScale(1.0f);
    EXPECT_EQ(scaled->rendererAlpha, 1.0f);
    // Fifteen frames are half of the half-second fade, so the alpha is half way from 1 to 0.
    EXPECT_NEAR(real->rendererAlpha, 0.5f, 1e-5f);
    EXPECT_EQ(real->color.a, 1.0f);
    // A new cross-fade takes over from the running one, from where it got to.
    real->CrossFadeAlpha(1.0f, 0.25f, true);
    // From 0.5 up to 1 in a quarter second, which is fifteen frames again.
    world.Run(15, kFrame);
    EXPECT_EQ(real->rendererAlpha, 1.0f);
    world.Run(30, kFrame);
    EXPECT_EQ(real->rendererAlpha, 1.0f);
    // No seconds means at once, with no frame in between.
    scaled->CrossFadeAlpha(0.25f, 0.0f, false);
    EXPECT_EQ(scaled->rendererAlpha, 0.25f);
}

TEST_F(UiParts, ScrollRectPlacesItsContent) {
    BuildUi(
        world,
        "[{\"name\": \"Canvas\", \"components\": [{\"type\": \"Canvas\"}], \"children\": ["
        "{\"name\": \"View\", \"components\": [" +
            Rect(R"("sizeDelta": [400, 300])") +
            R"(, {"type": "ScrollRect", "fields": {"content": "Canvas/View/Content", "horizontal": false}}],
                       "children": [{"name": "Content", "components": [)" +
            Rect(R"("sizeDelta": [400, 900], "pivot": [0.5, 1])") + "]}]}]}]");
    // The view is 300 high around y 360, so it spans 210 to 510. The content is 900 high, which
    // leaves 600 to scroll.
    auto* scroll = Object("Canvas/View").GetComponent<ScrollRect>();
    auto* content = Object("Canvas/View/Content").GetComponent<RectTransform>();
    auto top = [&] { return content->ScreenRect()->max().y; };
    auto bottom = [&] { return content->ScreenRect()->min().y; };
    // The setter moves the content at the call, without a frame. At 1 the content's top meets the
    // view's top, 510, and at 0 its bottom meets the view's bottom, 210.
    scroll->SetVerticalNormalizedPosition(1.0f);
    EXPECT_FLOAT_EQ(top(), 360 + 150);
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(bottom(), 360 - 150);
    scroll->SetVerticalNormalizedPosition(0.5f);
    // Half of the 600 is 300, so the top stands at 810.
    EXPECT_FLOAT_EQ(top(), 360 + 150 + 300);
    // A position written as a field takes effect after the frame's updates; out of range clamps.
    scroll->verticalNormalizedPosition = 7.0f;
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(top(), 360 + 150);
    // Content that fits stays where it is.
    content->sizeDelta.y = 200;
    // Measured after the height changes, so a shift from the resize itself would not count as
    // scrolling.
    const float fitted = top();
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(top(), fitted);
}

TEST_F(UiParts, SceneFilesSetTheFieldsAndChecksReadThem) {
    BuildUi(world, R"([{"name": "UI", "components": [
          {"type": "Canvas", "fields": {"renderMode": "WorldSpace", "sortingOrder": 3}},
          {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "matchWidthOrHeight": 0.5}},
          {"type": "CanvasGroup", "fields": {"alpha": 0.25, "blocksRaycasts": false}},
          {"type": "RectTransform", "fields": {"sizeDelta": [300, 200], "anchoredPosition": [1.5, -2]}}],
        "children": [
          {"name": "Bar", "components": [{"type": "Image", "fields": {"sprite": "Bar", "fillAmount": 0.575,
                                                                    "color": "#FF000080", "raycastTarget": false}},
                                         {"type": "LayoutElement", "fields": {"minHeight": 100}}]},
          {"name": "Video", "components": [{"type": "RawImage", "fields": {"texture": "Intro"}}]},
          {"name": "Go", "components": [
              {"type": "Button", "fields": {"interactable": false,
                 "onClick": [{"target": "UI/Go", "type": "UiTestCounter", "operation": "Add", "arg": 2}]}},
              {"type": "UiTestCounter"},
              {"type": "TextLabel", "fields": {"text": "<b>GO</b>"}}]}]}])");
    struct Check {
        std::string ref, text;
    };
    // The file sets sizeDelta and text, while size and plainText are read here: derived values can
    // be checked like stored ones.
    const Check checks[] = {
        {"Canvas.renderMode", "WorldSpace"},
        {"Canvas.sortingOrder", "3"},
        {"CanvasScaler.uiScaleMode", "ScaleWithScreenSize"},
        {"CanvasScaler.matchWidthOrHeight", "0.5"},
        {"CanvasGroup.alpha", "0.25"},
        {"CanvasGroup.blocksRaycasts", "false"},
        {"UI:RectTransform.anchoredPosition", "(1.5, -2)"},
        {"UI:RectTransform.size", "(300, 200)"},
        {"Image.fillAmount", "0.575"},
        {"Image.sprite", "Bar"},
        {"Image.raycastTarget", "false"},
        {"LayoutElement.minHeight", "100"},
        {"RawImage.texture", "Intro"},
        {"Button.interactable", "false"},
        {"Button.onClick", "[UI/Go:UiTestCounter.Add]"},
        {"TextLabel.text", "<b>GO</b>"},
        {"UI/Go:TextLabel.plainText", "GO"},
    };
    for (const Check& c : checks) {
        std::string text, error;
        EXPECT_TRUE(ReadFieldText(c.ref, text, error)) << c.ref << ": " << error;
        EXPECT_EQ(text, c.text) << c.ref;
    }
    // The last two hex digits are alpha: 0x80 is 128 of 255.
    EXPECT_EQ(Object("UI/Bar").GetComponent<Image>()->color, glm::vec4(1, 0, 0, 128.0f / 255.0f));
    // Invoke runs the bindings even though interactable is false here, so the counter takes the
    // bound 2.
    Object("UI/Go").GetComponent<Button>()->Invoke();
    EXPECT_EQ(Object("UI/Go").GetComponent<UiTestCounter>()->count, 2);
}

} // namespace
} // namespace engine::test
