// The `expect` verbs: each reports what it saw and never stops the run.

#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Registry.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace player {
namespace {

// The text goes between the quotes as it stands, so a quote inside it appears unescaped in the
// report.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The stored value as checks write values: numbers in their shortest form, text as it is.
std::optional<std::string> PreferenceText(const engine::Preferences& prefs, std::string_view key) {
    // An absent key gives nullopt, which lets ExpectPref tell it apart from a key that holds empty
    // text.
    if (!prefs.HasKey(key)) return std::nullopt;
    // A key of another type reads as the fallback, so two different fallbacks tell the type.
    if (int a = prefs.GetInt(key, 0); a == prefs.GetInt(key, 1)) return std::to_string(a);
    // Reached when the two int reads disagreed. A stored 7 has already returned "7", because both
    // reads gave 7. Stored text gives 0 and 1 above, then 0.0 and 1.0 here, and so falls through
    // to GetString.
    if (float a = prefs.GetFloat(key, 0.0f); a == prefs.GetFloat(key, 1.0f)) return engine::math::ToText(a);
    return prefs.GetString(key);
}

// The test on `active` is needed beside the name: without it, an empty expected name would match
// the empty string used when no scene is active.
void ExpectScene(Session& s, const ScriptLine& line) {
    const engine::Scene* active = s.world().activeScene();
    const std::string name = active ? active->name() : std::string();
    const bool passed = active && name == line.args[0];
    s.Report(line, passed, active ? "active scene is '" + name + "'" : "no active scene");
}

void ExpectLoaded(Session& s, const ScriptLine& line) {
    bool found = false;
    std::string loaded;
    for (const auto& scene : s.world().loadedScenes()) {
        // The loop goes on after a match because it also gathers the scene names for the report.
        found = found || scene->name() == line.args[0];
        loaded += (loaded.empty() ? "" : ", ") + scene->name();
    }
    s.Report(line, found,
             "'" + line.args[0] + "' is " + (found ? "" : "not ") + "loaded (loaded: " + loaded + ")");
}

// The first log line so far holding `text`, if any.
const engine::LogLine* FirstLogged(const Session& s, std::string_view text) {
    for (const auto& logged : s.log().lines())
        if (logged.text.find(text) != std::string::npos) return &logged;
    return nullptr;
}

// Serves both log verbs: the check passes when "a line was found" equals `wanted`. With `wanted`
// false and a matching line, true == false fails, and the report quotes the line that broke the
// expectation. Only lines logged before this check count, so a later line cannot change its
// result.
void ExpectLog(Session& s, const ScriptLine& line, bool wanted) {
    const engine::LogLine* first = FirstLogged(s, line.args[0]);
    s.Report(line, (first != nullptr) == wanted,
             first ? "logged " + Quoted(first->text) : "no log line contains " + Quoted(line.args[0]));
}

void ExpectCount(Session& s, const ScriptLine& line) {
    const std::size_t count = s.log().Count(line.args[0]);
    long long expected = 0;
    ParseInteger(line.args[1], expected);
    // The count is cast to signed so that a negative expected number simply differs. Compared as
    // unsigned, -1 would turn into a huge value.
    s.Report(line, static_cast<long long>(count) == expected,
             std::to_string(count) + (count == 1 ? " log line contains " : " log lines contain ") +
                 Quoted(line.args[0]));
}

// A missing object fails both `expect active` and `expect inactive`; being absent does not count
// as inactive.
void ExpectActive(Session& s, const ScriptLine& line, bool wanted) {
    const engine::SceneObject* object = s.world().FindObject(line.args[0], true);
    if (!object) {
        s.Report(line, false, "no object named '" + line.args[0] + "'");
        return;
    }
    const bool active = object->activeInHierarchy();
    s.Report(line, active == wanted, "'" + line.args[0] + "' is " + (active ? "active" : "inactive"));
}

void ExpectField(Session& s, const ScriptLine& line) {
    std::string text, error;
    if (!engine::ReadFieldText(line.args[0], text, error)) {
        s.Report(line, false, line.args[0] + ": " + error);
        return;
    }
    // Compares text, not numbers: a field that reads "0.5" does not match an expected "0.50".
    // ExpectNear is the check for numeric closeness.
    s.Report(line, text == line.args[1], line.args[0] + " is " + Quoted(text));
}

// A number computed through floating-point work (a spectrum, a blend) may differ in its last
// digits between builds; this check takes it within a tolerance.
void ExpectNear(Session& s, const ScriptLine& line) {
    std::string text, error;
    if (!engine::ReadFieldText(line.args[0], text, error)) {
        s.Report(line, false, line.args[0] + ": " + error);
        return;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be one finite number. The test for empty text is needed because strtod
    // then stops at the start, which is also the end; "3px" fails because it stops at the "p".
    const bool isNumber = !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
    // The tolerance is inclusive and its sign is ignored. A field of "0.7001" against 0.7 with
    // tolerance 0.001 differs by about 0.0001 and passes.
    s.Report(line, isNumber && std::abs(value - line.Number(1)) <= std::abs(line.Number(2)),
             line.args[0] + " is " + Quoted(text));
}

// What the app holds, and what its file holds: a save that failed (a full disk, a folder that
// cannot be written) must not pass for progress kept.
void ExpectPref(Session& s, const ScriptLine& line) {
    const engine::Preferences& current = engine::Preferences::Current();
    auto text = PreferenceText(current, line.args[0]);
    if (!text) {
        s.Report(line, false, "no preference '" + line.args[0] + "'");
        return;
    }
    const std::string seen = "preference '" + line.args[0] + "' is " + Quoted(*text);
    std::string why;
    auto stored = engine::Preferences::ReadStored(current.file(), why);
    if (!stored) {
        s.Report(line, false,
                 seen + ", but its file " + current.file().string() + " cannot be read (" + why + ")");
        return;
    }
    auto storedText = PreferenceText(*stored, line.args[0]);
    if (storedText != text) {
        s.Report(line, false,
                 seen + ", but " + (storedText ? Quoted(*storedText) : std::string("nothing")) + " in " +
                     current.file().string());
        return;
    }
    s.Report(line, *text == line.args[1], seen);
}

void Add(VerbTable& table, std::string name, std::string_view signature, VerbHandler handler) {
    AddOrAbort(table, std::move(name), signature, VerbPhase::Check, std::move(handler));
}

} // namespace

// The words of each signature stand in the order in which the handlers index `line.args`; changing
// one means changing the other. Paired verbs share a handler, with a lambda fixing its `wanted`
// argument.
void AddChecks(VerbTable& table) {
    Add(table, "expect scene", "NAME", ExpectScene);
    Add(table, "expect loaded", "NAME", ExpectLoaded);
    Add(table, "expect log", "TEXT", [](Session& s, const ScriptLine& l) { ExpectLog(s, l, true); });
    Add(table, "expect no-log", "TEXT", [](Session& s, const ScriptLine& l) { ExpectLog(s, l, false); });
    Add(table, "expect count", "TEXT N:int", ExpectCount);
    Add(table, "expect active", "OBJECT", [](Session& s, const ScriptLine& l) { ExpectActive(s, l, true); });
    Add(table, "expect inactive", "OBJECT",
        [](Session& s, const ScriptLine& l) { ExpectActive(s, l, false); });
    Add(table, "expect field", "REF VALUE", ExpectField);
    Add(table, "expect near", "REF VALUE:number TOLERANCE:number", ExpectNear);
    Add(table, "expect pref", "KEY VALUE", ExpectPref);
    // Their systems install the handlers.
    Add(table, "expect state", "OBJECT STATE", {});
    Add(table, "expect playing", "OBJECT", {});
    Add(table, "expect silent", "OBJECT", {});
}

} // namespace player
