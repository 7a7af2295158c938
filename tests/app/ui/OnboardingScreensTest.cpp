// The onboarding screens: the terms body and credits mode, the scroll view held at the top during
// the show, the dismiss-and-act buttons of every screen, the voice choice gating the enter button,
// and the information pop-up's links and credits button.

#include "app/ui/ButtonHelper.h"
#include "app/ui/UIScreen_2DVoiceSelect.h"
#include "app/ui/UIScreen_Continue.h"
#include "app/ui/UIScreen_EULA.h"
#include "app/ui/UIScreen_InfoPopup.h"
#include "app/ui/UIScreen_Permissions.h"
#include "tests/TestFrame.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextLabel.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::SceneObject;
using engine::TextLabel;

// Reads a registered field as text and turns a failed lookup into a test failure with the engine's
// own message. It uses EXPECT because the ASSERT macros cannot be used in a function that returns
// a value. After a failure the caller gets whatever text was left, and the test goes on.
std::string Read(const std::string& reference) {
    std::string text, error;
    EXPECT_TRUE(engine::ReadFieldText(reference, text, error)) << error;
    return text;
}

// The terms screen as a scene file lays it out: a director, a scroll view over three body parts,
// the credits label, and an accept button bound to the screen.
constexpr const char* kTermsScene = R"([
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "EULA", "components": [
      {"type": "TweenAnimDirector", "fields": {"TweenObjects": ["Canvas/EULA/Root/Panel"]}},
      {"type": "UIScreen_EULA", "fields": {
        "MainRoot": "Canvas/EULA/Root", "TweenDirector": "Canvas/EULA",
        "val_Title": "Canvas/EULA/Root/Title", "val_Info": "Canvas/EULA/Root/Info",
        "val_EULA_Texts": ["Canvas/EULA/Root/View/Body/Part0", "Canvas/EULA/Root/View/Body/Part1",
                           "Canvas/EULA/Root/View/Body/Part2"],
        "lbl_CreditText": "Canvas/EULA/Root/View/Body/Credits",
        "val_AcceptButton_Text": "Canvas/EULA/Root/Accept/Label",
        "EULATextFiles": ["1. Terms.", "2. More terms.", "3. The end."],
        "CreditText": "Made by many.",
        "scroller": "Canvas/EULA/Root/View"}}],
     "children": [{"name": "Root", "active": false, "components": [{"type": "RectTransform"}], "children": [
       {"name": "Panel", "components": [{"type": "RectTransform"}]},
       {"name": "Title", "components": [{"type": "TextLabel", "fields": {"text": "Old title"}}]},
       {"name": "Info", "components": [{"type": "TextLabel", "fields": {"text": "Old info"}}]},
       {"name": "View", "components": [
         {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}},
         {"type": "ScrollRect", "fields": {"content": "Canvas/EULA/Root/View/Body", "horizontal": false}}],
        "children": [{"name": "Body", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 400]}}],
          "children": [
            {"name": "Part0", "active": false, "components": [{"type": "TextLabel"}]},
            {"name": "Part1", "active": false, "components": [{"type": "TextLabel"}]},
            {"name": "Part2", "active": false, "components": [{"type": "TextLabel"}]},
            {"name": "Credits", "components": [{"type": "TextLabel", "fields": {"text": "Made by many."}}]}]}]},
       {"name": "Accept", "components": [
         {"type": "RectTransform"}, {"type": "Image"},
         {"type": "Button", "fields": {"onClick": [
           {"target": "Canvas/EULA", "type": "UIScreen_EULA", "operation": "OnClickAccept"}]}},
         {"type": "ButtonHelper", "fields": {"val_Text": "Canvas/EULA/Root/Accept/Label"}}],
        "children": [{"name": "Label", "components": [{"type": "TextLabel"}]}]}]}]}]}])";

// The tests here get their screen from the scene text above and not from code, so the references,
// text arrays and button binding pass through the loader before anything is checked.
class TermsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::BuildUi(world, kTermsScene);
        screen = SceneObject::Find("EULA")->GetComponent<UIScreen_EULA>();
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on to
        // use a null screen.
        ASSERT_NE(screen, nullptr);
        world.Step(kFrame);
    }
    TextLabel* Label(const char* path) { return SceneObject::Find(path)->GetComponent<TextLabel>(); }
    // Gives one flag for each label, in the order of val_EULA_Texts. Comparing the whole list at
    // once shows the full pattern when a check fails.
    std::vector<bool> PartsShown() {
        std::vector<bool> shown;
        for (const auto& label : screen->val_EULA_Texts)
            shown.push_back(label->sceneObject().activeSelf());
        return shown;
    }
    bool CreditsShown() { return screen->lbl_CreditText->sceneObject().activeSelf(); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step(kFrame);
    }

    engine::World world;
    UIScreen_EULA* screen = nullptr;
};

TEST_F(TermsScreen, TermsAndCreditsModesSwapTheBody) {
    // The scene starts with the three parts off and the credits on, so terms mode has to change
    // both sides for the checks below to pass.
    screen->Populate("Terms", "Please accept the terms to continue", "ACCEPT", false);
    EXPECT_EQ(screen->val_Title->text, "Terms");
    EXPECT_EQ(screen->val_Info->text, "Please accept the terms to continue");
    EXPECT_EQ(screen->val_AcceptButton_Text->text, "ACCEPT");
    EXPECT_EQ(PartsShown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(screen->val_EULA_Texts[0]->text, "1. Terms.");
    EXPECT_EQ(screen->val_EULA_Texts[2]->text, "3. The end.");
    EXPECT_FALSE(CreditsShown());

    screen->Populate("Credits", "", "BACK", true);
    EXPECT_EQ(screen->val_Title->text, "Credits");
    EXPECT_EQ(screen->val_Info->text, "Please accept the terms to continue")
        << "an empty text changes nothing";
    EXPECT_EQ(PartsShown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(CreditsShown());
    EXPECT_EQ(screen->lbl_CreditText->text, "Made by many.");

    // Only the mode flag carries information in this call. The body must follow it, while the
    // accept label keeps the text that the credits call gave it.
    screen->Populate("", "", "", false);
    EXPECT_EQ(PartsShown(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(CreditsShown());
    EXPECT_EQ(screen->val_AcceptButton_Text->text, "BACK");

    // More parts than labels: the parts without a label are skipped; fewer: surplus labels stay.
    screen->EULATextFiles.push_back("4. Unseen.");
    screen->Populate("", "", "", false);
    EXPECT_EQ(screen->val_EULA_Texts[2]->text, "3. The end.");
    screen->EULATextFiles.resize(2);
    screen->Populate("", "", "", true);
    // Only two parts are left, so the call reaches labels 0 and 1 and credits mode switches those
    // off. Label 2 has no part any more and keeps the state of the earlier terms call, which was
    // on.
    EXPECT_EQ(PartsShown(), (std::vector<bool>{false, false, true}));
}

TEST_F(TermsScreen, TheBodyOpensAtTheTopAndScrollsOnlyAfterTheShow) {
    engine::ScrollRect* view = screen->scroller.get();
    // A normalized position of 1 is the top and 0 is the bottom. Starting at the bottom makes sure
    // that the show itself moves the view.
    view->SetVerticalNormalizedPosition(0.0f);
    screen->ShowScreen(false);
    EXPECT_TRUE(screen->isShowPlaying);
    world.Step(kFrame);
    EXPECT_EQ(view->verticalNormalizedPosition, 1.0f);
    // Writes the field directly to imitate a drag. The screen has to set the position again in
    // each frame while the show plays; setting it once at the start would leave the view at 0
    // here.
    view->verticalNormalizedPosition = 0.0f; // the reader drags during the show
    world.Step(kFrame);
    EXPECT_EQ(view->verticalNormalizedPosition, 1.0f) << "snapped back";
    Run(30);
    EXPECT_FALSE(screen->isShowPlaying);
    // The show is over, so nothing may write to the position any more. That is why the comparison
    // after five frames can be exact.
    view->verticalNormalizedPosition = 0.3f;
    Run(5);
    EXPECT_EQ(view->verticalNormalizedPosition, 0.3f) << "stays where the reader left it";

    screen->HideScreen(true);
    // There is no animation to wait for, so the flag must be cleared within this call. Left set,
    // it would keep pulling the reader back to the top.
    screen->ShowScreen(true);
    EXPECT_FALSE(screen->isShowPlaying) << "an instant show ends at once";
    EXPECT_EQ(Read("UIScreen_EULA.isShowPlaying"), "false");
}

TEST_F(TermsScreen, TheAcceptButtonsBindingDismissesThenActs) {
    int accepted = 0, hidden = 0;
    screen->onActionAccept = [&] { ++accepted; };
    // Counts completed HideScreen calls. It must stay at 0, because the accept button only plays
    // the hide animation and leaves the screen itself up.
    screen->onHideComplete = [&] { ++hidden; };
    screen->ShowScreen(true);
    SceneObject* accept = SceneObject::Find("Accept");
    // Checked first because a button that cannot be clicked would fail the test further down for a
    // reason that has nothing to do with the binding.
    ASSERT_TRUE(accept->GetComponent<engine::Button>()->IsClickable());
    // The click takes the whole route: pointer event, engine button, the onClick entry in the
    // scene, and then OnClickAccept. An error at any of these steps leaves the accepted count at
    // 0.
    engine::SendPointerEventTo(*accept, engine::PointerEventKind::Click, {});
    EXPECT_EQ(accepted, 0) << "not before the hide has played";
    // The running tween is the reason that the action has not been raised yet. It is raised when
    // the tween completes, during the frames below.
    EXPECT_TRUE(screen->TweenDirector->isAnimPlaying);
    Run(30);
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(screen->IsVisible()) << "the main root stays on until HideScreen";
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(SceneObject::Find("Panel")->transform().localScale().x, 0.0f);
}

// Every dismiss-and-act button: the callback comes once the hide has completed (at once without a
// director), the screen stays visible, and an unset callback is skipped.
TEST(OnboardingButtons, DismissThenAct) {
    // A case pairs a function that adds one kind of screen with a function that clicks one of its
    // buttons. The click casts the base pointer back without a check, so both halves of a row must
    // name the same screen class.
    struct Case {
        const char* name;
        std::function<UIScreen*(SceneObject*, std::function<void()>)> add; // adds, sets the callback
        std::function<void(UIScreen*)> click;
    };
    auto eula = [](SceneObject* o, std::function<void()> f) {
        auto* s = o->AddComponent<UIScreen_EULA>();
        s->onActionAccept = std::move(f);
        return static_cast<UIScreen*>(s);
    };
    auto info = [](SceneObject* o, std::function<void()> f) {
        auto* s = o->AddComponent<UIScreen_InfoPopup>();
        s->onActionButton = std::move(f);
        return static_cast<UIScreen*>(s);
    };
    auto voice = [](SceneObject* o, std::function<void()> f) {
        auto* s = o->AddComponent<UIScreen_2DVoiceSelect>();
        s->onActionEnter = std::move(f);
        // Pressing enter must not count as choosing a voice, so either of these callbacks fails
        // the test if it is raised.
        s->onSetBoy = s->onSetGirl = [] { ADD_FAILURE() << "not this one"; };
        return static_cast<UIScreen*>(s);
    };
    // Returns an adder for one of the screen's two buttons. The conditional expression names the
    // member itself, so the assignment sets that callback and leaves the other empty. A click that
    // raised the wrong one would leave the acted count at 0. The permissions adder below works the
    // same way.
    auto cont = [](bool enter) {
        return [enter](SceneObject* o, std::function<void()> f) {
            auto* s = o->AddComponent<UIScreen_Continue>();
            (enter ? s->onActionEnter : s->onActionContinue) = std::move(f);
            return static_cast<UIScreen*>(s);
        };
    };
    auto perm = [](bool decline) {
        return [decline](SceneObject* o, std::function<void()> f) {
            auto* s = o->AddComponent<UIScreen_Permissions>();
            (decline ? s->onActionDecline : s->onActionAccept) = std::move(f);
            return static_cast<UIScreen*>(s);
        };
    };
    const Case cases[] = {
        {"terms accept", eula, [](UIScreen* s) { static_cast<UIScreen_EULA*>(s)->OnClickAccept(); }},
        {"info close", info, [](UIScreen* s) { static_cast<UIScreen_InfoPopup*>(s)->OnClickButton(); }},
        {"voice enter", voice, [](UIScreen* s) { static_cast<UIScreen_2DVoiceSelect*>(s)->OnClickEnter(); }},
        {"continue", cont(false), [](UIScreen* s) { static_cast<UIScreen_Continue*>(s)->OnClickContinue(); }},
        {"enter", cont(true), [](UIScreen* s) { static_cast<UIScreen_Continue*>(s)->OnClickEnter(); }},
        {"permission accept", perm(false),
         [](UIScreen* s) { static_cast<UIScreen_Permissions*>(s)->OnClickAccept(); }},
        {"permission decline", perm(true),
         [](UIScreen* s) { static_cast<UIScreen_Permissions*>(s)->OnClickDecline(); }},
    };
    for (const Case& c : cases) {
        // Both timings are tried for every button. With a director the callback waits for the
        // tween, and without one it must run inside the click itself.
        for (bool withDirector : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withDirector ? "" : ", no director"));
            // Each run gets its own world, so no screen or running tween from one case can affect
            // the next.
            engine::World world;
            SceneObject* object = SceneObject::Create("Screen");
            SceneObject* root = SceneObject::Create("Root", object);
            SceneObject* panel = SceneObject::Create("Panel", root);
            TweenAnimDirector* director = nullptr;
            if (withDirector) {
                director = object->AddComponent<TweenAnimDirector>();
                director->TweenObjects.emplace_back(panel);
            }
            int acted = 0, hidden = 0;
            UIScreen* screen = c.add(object, [&] { ++acted; });
            screen->MainRoot = root;
            // Null in the second round, which is what makes the dismiss complete at once.
            screen->TweenDirector = director;
            screen->onHideComplete = [&] { ++hidden; };
            world.Step(kFrame);
            screen->ShowScreen(true);

            c.click(screen);
            EXPECT_EQ(acted, withDirector ? 0 : 1);
            for (int i = 0; i < 30; ++i)
                world.Step(kFrame);
            // Checked after the frames in both rounds. With a director it shows that the callback
            // did arrive, and without one that the frames did not raise it a second time.
            EXPECT_EQ(acted, 1);
            EXPECT_EQ(hidden, 0) << "the screen's own hide is not raised";
            EXPECT_TRUE(screen->IsVisible());
            if (withDirector) {
                EXPECT_EQ(panel->transform().localScale().x, 0.0f) << "dismissed";
            }

            // Unset: the screen simply stays dismissed.
            UIScreen* bare = c.add(SceneObject::Create("Bare"), nullptr);
            // The null passed above gives an empty std::function, which would throw if it were
            // called. This screen borrows the first one's director, so an acted count that stays
            // at 1 also shows that a second hide on that director does not raise the first
            // screen's callback again.
            bare->TweenDirector = director;
            c.click(bare);
            for (int i = 0; i < 30; ++i)
                world.Step(kFrame);
            EXPECT_EQ(acted, 1);
        }
    }
}

// Three voice buttons with engine buttons, as the scene builds them.
class VoiceSelect : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* object = SceneObject::Create("Voice");
        screen = object->AddComponent<UIScreen_2DVoiceSelect>();
        screen->BoyButton = MakeButton("Boy");
        screen->GirlButton = MakeButton("Girl");
        screen->EnterButton = MakeButton("Enter");
        // The callbacks append to one list, so a test can check the order of the choices as well
        // as their number.
        screen->onSetBoy = [this] { heard.push_back("boy"); };
        screen->onSetGirl = [this] { heard.push_back("girl"); };
        world.Step(kFrame);
    }
    // Puts the engine button and the helper on the same object. Look() depends on this, since it
    // finds the engine button through the helper.
    ButtonHelper* MakeButton(const char* name) {
        SceneObject* object = SceneObject::Create(name);
        object->AddComponent<engine::Button>();
        return object->AddComponent<ButtonHelper>();
    }
    // Boy selected, girl selected, enter interactable (the helper's flag and the engine button's).
    std::vector<bool> Look() {
        // Every call also checks that the helper and the engine button agree. A helper that
        // changed only its own flag would look disabled while the engine button still took clicks.
        const bool enter = screen->EnterButton->isInteractable;
        EXPECT_EQ(screen->EnterButton->GetComponent<engine::Button>()->interactable, enter);
        return {screen->BoyButton->GetSelected(), screen->GirlButton->GetSelected(), enter};
    }

    engine::World world;
    UIScreen_2DVoiceSelect* screen = nullptr;
    std::vector<std::string> heard;
};

TEST_F(VoiceSelect, EnterWaitsForAVoiceAndTheSelectionMoves) {
    using L = std::vector<bool>;
    EXPECT_EQ(screen->currentGender, CurrentGender::None);
    EXPECT_EQ(Look(), (L{false, false, false})) << "nothing chosen: enter disabled";

    // One click does two things: it selects the voice and makes the enter button usable. The next
    // click must then move the selection without disabling enter in between.
    screen->OnClickBoy();
    EXPECT_EQ(Look(), (L{true, false, true}));
    screen->OnClickGirl();
    EXPECT_EQ(Look(), (L{false, true, true})) << "the other voice takes the selection";
    EXPECT_EQ(heard, (std::vector<std::string>{"boy", "girl"}));
    // The registered enum reads back as the name of its value and not as a number.
    EXPECT_EQ(Read("UIScreen_2DVoiceSelect.currentGender"), "Girl");

    // The cast makes a value that none of the choices uses. The girl button must stay selected and
    // enter must stay usable, exactly as before the call.
    screen->SetCurrentGender(static_cast<CurrentGender>(7));
    EXPECT_EQ(Look(), (L{false, true, true})) << "not a voice: the buttons stay";
    // Unlike the unknown value, None is a real state: it clears both selections and disables enter
    // again. The list still holds two entries, so the callbacks belong to the clicks and not to
    // this setter.
    screen->SetCurrentGender(CurrentGender::None);
    EXPECT_EQ(Look(), (L{false, false, false}));
    EXPECT_EQ(heard.size(), 2u) << "setting from code raises nothing";
}

TEST(OnboardingPopulate, EmptyTextsLeaveLabelsAlone) {
    // No frame is run in this test, so Populate has to work on the labels before the screens have
    // had their first update.
    engine::World world;
    auto label = [](const char* text) {
        auto* l = SceneObject::Create("Label")->AddComponent<TextLabel>();
        l->text = text;
        return l;
    };
    auto* cont = SceneObject::Create("Continue")->AddComponent<UIScreen_Continue>();
    cont->val_Title = label("a");
    cont->val_Info = label("b");
    cont->val_ContinueButton_Text = label("c");
    cont->val_EnterButton_Text = label("d");
    cont->Populate("Welcome Back", "", "Resume", "");
    // Joining the four labels lets one comparison cover them all. The result is "Welcome Back",
    // the old "b", "Resume" and the old "d", so the two single letters are the texts that the
    // empty arguments left alone.
    EXPECT_EQ(cont->val_Title->text + cont->val_Info->text + cont->val_ContinueButton_Text->text +
                  cont->val_EnterButton_Text->text,
              "Welcome BackbResumed");

    auto* perm = SceneObject::Create("Permissions")->AddComponent<UIScreen_Permissions>();
    perm->val_Title = label("a");
    perm->val_Delcine_Text = label("d");
    perm->Populate("", "Camera", "", "No"); // the labels not set are skipped
    EXPECT_EQ(perm->val_Title->text + perm->val_Delcine_Text->text, "aNo");

    auto* voice = SceneObject::Create("Voice")->AddComponent<UIScreen_2DVoiceSelect>();
    // This is the only label given to the voice screen. The title passed below has nowhere to go
    // and must be skipped, while the button text still arrives.
    voice->val_EnterButton_Text = label("e");
    voice->Populate("Choose your Voice", "", "OK");
    EXPECT_EQ(voice->val_EnterButton_Text->text, "OK");
}

class InfoPopup : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the shared opener with one that records each command line and reports success.
        // The tests can then see exactly what would be started, and no browser opens.
        engine::UrlOpener::SetCurrent(engine::UrlOpener(engine::UrlOpenMode::DesktopSession,
                                                        [this](const std::vector<std::string>& argv) {
                                                            spawned.push_back(argv);
                                                            return true;
                                                        }));
        SceneObject* object = SceneObject::Create("Info");
        root = SceneObject::Create("Root", object);
        SceneObject* panel = SceneObject::Create("Panel", root);
        auto* director = object->AddComponent<TweenAnimDirector>();
        director->TweenObjects.emplace_back(panel);
        popup = object->AddComponent<UIScreen_InfoPopup>();
        popup->MainRoot = root;
        popup->TweenDirector = director;
        popup->val_Credits_Text = SceneObject::Create("Credits", root)->AddComponent<TextLabel>();
        // The credits label is hidden when the screen starts, so this frame has to run before the
        // first test checks it.
        world.Step(kFrame);
    }
    // The recording opener holds a pointer to this fixture, so a default one must take its place
    // before the fixture is destroyed.
    void TearDown() override { engine::UrlOpener::SetCurrent(engine::UrlOpener()); }

    engine::World world;
    SceneObject* root = nullptr;
    UIScreen_InfoPopup* popup = nullptr;
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(InfoPopup, LinksOpenInTheBrowserAndOnlyWebAddressesDo) {
    EXPECT_FALSE(popup->val_Credits_Text->sceneObject().activeSelf()) << "hidden on start";
    popup->OnClickTOSButton();
    popup->OnClickPPButton();
    using Argv = std::vector<std::string>;
    // Each click gives one command with the address as a single argument. It is passed as a list,
    // so spaces or symbols in an address are not split into further arguments.
    EXPECT_EQ(spawned, (std::vector<Argv>{{"xdg-open", "https://publisher.example/terms-of-service/"},
                                          {"xdg-open", "https://publisher.example/privacy-policy/"}}));
    EXPECT_EQ(Read("UIScreen_InfoPopup.TOS_LINK"), "https://publisher.example/terms-of-service/");

    // Drops the two commands recorded above, so the empty list at the end speaks only for the
    // addresses tried next.
    spawned.clear();
    // The two addresses fail for different reasons. This one does not use a web scheme, and the
    // next one begins like a web address but goes on with a semicolon and spaces. Both must be
    // turned down before anything is started.
    popup->TOS_LINK = "file:///etc/passwd";
    popup->PP_LINK = "https://publisher.example/privacy-policy/; rm -rf ~";
    popup->OnClickTOSButton();
    popup->OnClickPPButton();
    EXPECT_TRUE(spawned.empty());
}

TEST_F(InfoPopup, CreditsOpenOverThePopupAtOnce) {
    int credits = 0;
    popup->onCreditsButton = [&] { ++credits; };
    popup->ShowScreen(true);
    // Unlike the close button, this one does not dismiss first. The callback runs inside the
    // click, so the count is checked without running a frame.
    popup->OnClickCreditsButton();
    EXPECT_EQ(credits, 1);
    EXPECT_FALSE(popup->TweenDirector->isAnimPlaying) << "no hide";
    world.Step(kFrame);
    EXPECT_TRUE(popup->IsVisible());
    // A full scale after one more frame confirms that no hide started late, so the pop-up is still
    // there underneath when the credits close.
    EXPECT_EQ(root->FindChild("Panel")->transform().localScale().x, 1.0f);
}

} // namespace
