// The session verb `click`: by label, by object name and by binding, through the pointer over
// two frames on overlay canvases and at once on world-space ones; and the lines that fail.

#include "player/Session.h"

#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/engine/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace engine::test {
namespace {

// A rect entry centred at (x, y) from the canvas centre.
std::string At(int x, int y, int w, int h) {
    return Rect("\"sizeDelta\": [" + std::to_string(w) + ", " + std::to_string(h) +
                "], \"anchoredPosition\": [" + std::to_string(x) + ", " + std::to_string(y) + "]");
}

// The text goes into the JSON unescaped, so it must not hold quotes or backslashes. raycastTarget
// is off so that the button takes the pointer and not its own text.
std::string Label(const std::string& text) {
    return R"({"name": "Label", "components": [)" + Rect("") +
           R"(, {"type": "TextLabel", "fields": {"text": ")" + text + R"(", "raycastTarget": false}}]})";
}

// Builds an object with an Image and a Button. The fields go inside the Button's braces, more must
// begin with its own comma because it follows the Button entry, and an empty label leaves an empty
// list of children.
std::string ButtonEntry(const std::string& name, const std::string& place, const std::string& fields,
                        const std::string& label, const std::string& more = "") {
    return R"({"name": ")" + name + R"(", "components": [)" + place +
           R"(, {"type": "Image"}, {"type": "Button", "fields": {)" + fields + "}}" + more +
           R"(], "children": [)" + label + "]}";
}

// A piece of Button fields, not a whole object; further fields can be joined on with a comma, as
// the Locked button does.
const std::string kCount =
    R"("onClick": [{"target": "Counter", "type": "UiTestCounter", "operation": "Count"}])";
std::string Add(int amount) {
    return R"("onClick": [{"target": "Counter", "type": "UiTestCounter", "operation": "Add", "arg": )" +
           std::to_string(amount) + "}]";
}

// Plays click lines on a menu with an overlay canvas and a world-space one. Its buttons cover both
// the clicks that work and the reasons a click is refused.
class ClickVerb : public ::testing::Test {
protected:
    void SetUp() override {
        // Throws away events recorded before this test, so the trace compared later holds only its
        // own.
        TakePointerTrace();
        WriteText(dir_ / "build/build.json", R"({"scenes": ["scenes/Menu.json"]})");
        // Ok's label carries markup and a double space, yet scripts name it as ENTER VR. Ghost
        // sits in a group with alpha 0, Locked is not interactable, Covered shares its centre with
        // the larger Cover that follows it, and Away is placed 2000 units to the side. The probe
        // on Ok records its pointer events.
        const std::string overlay =
            ButtonEntry("Ok", At(-400, 200, 200, 80), kCount, Label("<b>ENTER</b>  VR"),
                        R"(, {"type": "UiTestPointerProbe"})") +
            ", " + ButtonEntry("Adder", At(-100, 200, 200, 80), Add(10), "") + ", " +
            R"({"name": "Faded", "components": [{"type": "CanvasGroup", "fields": {"alpha": 0}}], "children": [)" +
            ButtonEntry("Ghost", At(0, 0, 100, 100), kCount, Label("HIDDEN")) + "]}, " +
            ButtonEntry("Locked", At(200, 200, 200, 80), kCount + R"(, "interactable": false)",
                        Label("LOCKED")) +
            ", " + ButtonEntry("Covered", At(400, -200, 200, 80), kCount, Label("COVERED")) + ", " +
            R"({"name": "Cover", "components": [)" + At(400, -200, 300, 300) + R"(, {"type": "Image"}]}, )" +
            ButtonEntry("Away", At(2000, 0, 100, 100), kCount, "");
        // Counter is the object that the onClick bindings name as their target, so it stands
        // outside both canvases. WorldButton adds 100, so its clicks cannot be mistaken for
        // Adder's 10.
        WriteText(dir_ / "build/scenes/Menu.json",
                  R"({"objects": [{"name": "Counter", "components": [{"type": "UiTestCounter"}]},
                      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
                       "children": [)" +
                      overlay + R"(]},
                      {"name": "Board", "transform": {"position": [0, 0, 5]},
                       "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},)" +
                      Rect(R"("sizeDelta": [4, 2])") + R"(], "children": [)" +
                      ButtonEntry("WorldButton", At(0, 0, 1, 1), Add(100), Label("WORLD")) + "]}]}");
    }

    // The code starts at -1, so a result that was not filled in does not look like a real exit
    // code by accident.
    struct Played {
        int code = -1;
        std::string out;
    };
    Played Play(const std::string& script) {
        WriteText(dir_ / "t.session", script);
        std::ostringstream out, err;
        Played played;
        played.code = player::RunCommandLine(
            {"play", (dir_ / "t.session").string(), "--assets", (dir_ / "build").string()}, out, err, "");
        played.out = out.str() + err.str();
        return played;
    }

    TempDir dir_;
};

TEST_F(ClickVerb, ClicksByLabelNameAndBinding) {
    // The amounts tell which button was hit: Ok adds 1, Adder 10 and WorldButton 100, so the count
    // goes 0, 1, 11, 21, 121. Had the click by binding gone to the world button, the third step
    // would give 111.
    Played p = Play("0.1 click \"ENTER VR\"\n"
                    "0.1 expect field UiTestCounter.count 0\n" // down this frame, up and click the next
                    "+0.01 expect field UiTestCounter.count 1\n"
                    "0.3 click Adder\n"
                    "+0.02 expect field UiTestCounter.count 11\n"
                    // The overlay button is on top of the world one that calls the same.
                    "0.5 click UiTestCounter.Add\n"
                    "+0.02 expect field UiTestCounter.count 21\n"
                    "0.7 click WORLD\n" // a world-space button takes the whole click in this frame
                    "0.7 expect field UiTestCounter.count 121\n");
    EXPECT_EQ(p.code, player::kExitPassed) << p.out;
    EXPECT_NE(p.out.find("5 passed, 0 failed"), std::string::npos) << p.out;
    // Only Ok carries the probe, so the later clicks leave nothing in the trace. The order shows
    // that the click comes after the release.
    EXPECT_EQ(TakePointerTrace(),
              (std::vector<std::string>{"Ok:Enter", "Ok:Down", "Ok:Up", "Ok:Click", "Ok:Exit"}));
}

TEST_F(ClickVerb, TheRunFailsAtALineWithNothingToClick) {
    struct Case {
        std::string target, message;
    };
    // A hidden or locked button is reported as not found, by label as well as by object name. A
    // target with a dot may also be a binding, so its message names that too. Covered and Away are
    // found, and their messages give the object path and what prevents the click.
    const Case cases[] = {
        {"HIDDEN", "no shown, clickable button labelled or named 'HIDDEN'"},
        {"LOCKED", "no shown, clickable button labelled or named 'LOCKED'"},
        {"Ghost", "no shown, clickable button labelled or named 'Ghost'"},
        {"Nobody.Op", "no shown, clickable button labelled or named 'Nobody.Op' or calling Nobody.Op"},
        {"COVERED",
         "button 'Canvas/Covered' cannot be clicked at its centre: 'Canvas/Cover' takes the pointer there"},
        {"Away", "button 'Canvas/Away' is off the screen"},
    };
    for (const Case& c : cases) {
        Played p = Play("0.1 click " + c.target + "\n0.5 expect field UiTestCounter.count 0\n");
        EXPECT_EQ(p.code, player::kExitFailed) << c.target;
        EXPECT_NE(p.out.find("t.session:1: " + c.message), std::string::npos) << p.out;
        EXPECT_EQ(p.out.find("EXPECT"), std::string::npos) << p.out; // the run stopped there
    }
}

} // namespace
} // namespace engine::test
