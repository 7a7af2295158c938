// Session verb of the 2D interface: `click TEXT` clicks the shown, clickable button whose label
// (a text label on it or below it, compared as plain text with blanks squeezed) is TEXT, or whose
// object is named TEXT, or whose click binding calls TEXT ("Type.Operation", or
// "Type.Operation(ARG)" for the binding that passes ARG). When several match,
// the topmost one is taken (overlay canvases draw over world-space ones).
//
// The click is a real one. On an overlay canvas the pointer goes down at the centre of the
// button's rect in this frame and up in the next, through the pointer event system, so the
// button sees enter, down, up, click and exit as from a finger; when something else would take
// the pointer there (a panel over the button) or the centre is off the screen, the line fails
// instead. A button of a world-space canvas has no place on the screen: it gets the whole click
// in this frame's pointer pass, sent to it directly.

#include "player/BindingQuery.h"
#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace player {
namespace {

// Blank runs (line breaks included) as one space, none at either end.
std::string Squeezed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool Matches(const engine::Button& button, const std::string& text) {
    const engine::SceneObject& object = button.sceneObject();
    if (object.name() == text) return true;
    const std::string wanted = Squeezed(text);
    for (const engine::TextLabel* label : object.GetComponentsInChildren<engine::TextLabel>())
        if (label->enabled() && Squeezed(label->plainText()) == wanted) return true;
    const std::optional<BindingQuery> query = ParseBindingQuery(text);
    return query && CallsBinding(button.onClick, *query);
}

struct Found {
    engine::Button* button = nullptr;
    bool overlay = false;
};

Found FindButton(engine::PointerEventSystem& pointer, const std::string& text) {
    Found found;
    for (auto mode : {engine::CanvasRenderMode::WorldSpace, engine::CanvasRenderMode::ScreenSpaceOverlay})
        pointer.ForEachDrawn(mode, [&](engine::SceneObject& object, const engine::UiState& state) {
            if (!state.interactable || !(state.alpha > 0.0f)) return;
            for (engine::Button* button : object.GetComponents<engine::Button>())
                if (button->IsClickable() && Matches(*button, text))
                    found = {button, mode == engine::CanvasRenderMode::ScreenSpaceOverlay};
        });
    return found;
}

void Click(Session& session, const ScriptLine& line) {
    const std::string& text = line.args[0];
    engine::PointerEventSystem& pointer = engine::PointerEventSystem::Get();
    Found found = FindButton(pointer, text);
    if (!found.button) {
        const bool binding = text.find('.') != std::string::npos;
        return session.Fail(line, "no shown, clickable button labelled or named '" + text + "'" +
                                      (binding ? " or calling " + text : ""));
    }
    engine::SceneObject& object = found.button->sceneObject();
    if (!found.overlay) {
        pointer.QueueClick(object);
        return;
    }

    auto* rect = object.GetComponent<engine::RectTransform>();
    std::optional<engine::UiRect> area;
    if (rect) area = rect->ScreenRect();
    if (!area) return session.Fail(line, "button '" + object.path() + "' has no rect to click");
    const glm::vec2 centre = area->center();
    const engine::UiRect screen{0.0f, 0.0f, static_cast<float>(engine::Screen::width()),
                                static_cast<float>(engine::Screen::height())};
    if (!screen.Contains(centre))
        return session.Fail(line, "button '" + object.path() + "' is off the screen");
    auto hit = pointer.RaycastScreen(centre);
    engine::SceneObject* taker =
        hit ? engine::FindPointerHandler(*hit->object, engine::PointerEventKind::Click) : nullptr;
    if (taker != &object) {
        const std::string what =
            hit ? "'" + hit->object->path() + "' takes the pointer there" : "nothing there takes the pointer";
        return session.Fail(line, "button '" + object.path() + "' cannot be clicked at its centre: " + what);
    }

    session.world().input().QueuePointer(true, centre);
    session.Schedule(session.time(),
                     [&session, centre] { session.world().input().QueuePointer(false, centre); });
}

const VerbRegistrar clickVerb{"click", &Click};

} // namespace
} // namespace player
