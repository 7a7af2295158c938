#include "player/Verbs.h"

#include "player/Script.h"
#include "player/Session.h"

#include "engine/core/World.h"
#include "engine/platform/Permissions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace player {
namespace {

// Reads a signature such as "PITCH:number YAW:number [SECONDS:seconds]": two required parameters
// in group 0 and an optional one in group 1. Parameters inside the same brackets share a group and
// must be given together.
bool ParseSignature(std::string_view signature, std::vector<Param>& params, std::string& error) {
    std::vector<std::string> tokens;
    if (!SplitWords(signature, tokens, error)) return false;
    int group = 0;
    bool inGroup = false;
    for (std::string token : tokens) {
        if (token.starts_with('[')) {
            if (inGroup) return error = "nested '[' in '" + std::string(signature) + "'", false;
            inGroup = true;
            ++group;
            token.erase(0, 1);
        }
        // Remembered here but applied only after the parameter is stored, since the one carrying
        // the bracket still belongs to the group.
        bool closes = token.ends_with(']');
        if (closes) token.pop_back();
        if (token.empty()) return error = "empty parameter in '" + std::string(signature) + "'", false;
        if (token.find_first_of("[]") != std::string::npos)
            return error = "stray bracket in '" + std::string(signature) + "'", false;
        // Arguments are matched from left to right, so a required one after an optional one could
        // not be told apart.
        if (group > 0 && !inGroup)
            return error = "required parameter after an optional one in '" + std::string(signature) + "'",
                   false;

        Param param;
        param.group = inGroup ? group : 0;
        // A lower-case word is a choice of one, a literal: in "camera grant|deny" the first
        // argument must be "camera". An upper-case name such as TARGET stands for a value. The
        // cast is needed because islower is undefined for negative chars.
        if (token.find('|') != std::string::npos || std::islower(static_cast<unsigned char>(token[0]))) {
            param.kind = Param::Kind::Choice;
            param.name = token;
            for (std::size_t start = 0;;) {
                std::size_t bar = token.find('|', start);
                // For the last choice bar is npos, which makes the length huge, and substr cuts it
                // at the end of the token.
                param.choices.push_back(token.substr(start, bar - start));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        } else if (auto colon = token.find(':'); colon != std::string::npos) {
            param.name = token.substr(0, colon);
            std::string kind = token.substr(colon + 1);
            if (kind == "number")
                param.kind = Param::Kind::Number;
            else if (kind == "seconds")
                param.kind = Param::Kind::Seconds;
            else if (kind == "unit")
                param.kind = Param::Kind::Unit;
            else if (kind == "int")
                param.kind = Param::Kind::Integer;
            else
                return error = "unknown parameter kind '" + kind + "' in '" + std::string(signature) + "'",
                       false;
        } else {
            param.name = token;
        }
        params.push_back(std::move(param));
        if (closes) {
            if (!inGroup) return error = "unmatched ']' in '" + std::string(signature) + "'", false;
            inGroup = false;
        }
    }
    if (inGroup) return error = "unclosed '[' in '" + std::string(signature) + "'", false;
    return true;
}

std::string CheckArgument(const Param& param, const std::string& word) {
    double number = 0;
    long long integer = 0;
    switch (param.kind) {
    case Param::Kind::Word:
        return {};
    case Param::Kind::Number:
        if (!ParseNumber(word, number)) return "bad number '" + Echoed(word) + "' for " + param.name;
        return {};
    case Param::Kind::Seconds:
        if (!ParseNumber(word, number)) return "bad number '" + Echoed(word) + "' for " + param.name;
        if (number < 0) return param.name + " must not be negative, got " + word;
        return {};
    case Param::Kind::Unit:
        if (!ParseNumber(word, number)) return "bad number '" + Echoed(word) + "' for " + param.name;
        if (number < 0 || number > 1) return param.name + " must be from 0 to 1, got " + word;
        return {};
    case Param::Kind::Integer:
        if (!ParseInteger(word, integer)) return "bad whole number '" + Echoed(word) + "' for " + param.name;
        return {};
    case Param::Kind::Choice:
        for (const auto& choice : param.choices)
            if (word == choice) return {};
        std::string listed;
        for (std::size_t i = 0; i < param.choices.size(); ++i)
            listed += (i == 0 ? "" : i + 1 == param.choices.size() ? " or " : ", ") + param.choices[i];
        return "expected " + listed + ", got '" + Echoed(word) + "'";
    }
    return {};
}

// Fills a local table handed down by reference. Calling Global from in here would re-enter the
// initialization of its static, which is undefined.
VerbTable BuildGlobal() {
    VerbTable table;
    AddInputVerbs(table);
    AddChecks(table);
    return table;
}

[[noreturn]] void RegistrationFailed(std::string_view name, const std::string& why) {
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(stderr, "session verb '%.*s' cannot be registered: %s\n", static_cast<int>(name.size()),
                 name.data(), why.c_str());
    std::abort();
}

// The pointer goes up at the next frame that reaches `when`, where it went down.
void ReleasePointer(Session& session, glm::vec2 position, double when) {
    // The reference to the session cannot outlive it, because the action is stored in that same
    // session.
    session.Schedule(when, [&session, position] { session.world().input().QueuePointer(false, position); });
}

} // namespace

VerbTable& VerbTable::Global() {
    // Built at the first call, so registrars in other files may use it whatever order static
    // objects are made in.
    static VerbTable table = BuildGlobal();
    return table;
}

bool VerbTable::Add(std::string name, std::string_view signature, VerbPhase phase, VerbHandler handler,
                    std::string& error) {
    // Nothing is inserted until the name and the signature have passed, so a failed call leaves
    // the table as it was.
    if (name.empty() || name.find('"') != std::string::npos) return error = "bad verb name", false;
    if (verbs_.contains(name)) return error = "verb '" + name + "' is already declared", false;
    VerbSpec verbSpec;
    verbSpec.name = name;
    verbSpec.signature = std::string(signature);
    verbSpec.phase = phase;
    verbSpec.handler = std::move(handler);
    if (!ParseSignature(signature, verbSpec.params, error)) return false;
    verbs_.emplace(std::move(name), std::move(verbSpec));
    return true;
}

bool VerbTable::SetHandler(std::string_view name, VerbHandler handler) {
    auto it = verbs_.find(name);
    if (it == verbs_.end()) return false;
    // Replaces the handler inside the stored entry. Sessions read it when a line is dispatched, so
    // it may be set after a script was parsed.
    it->second.handler = std::move(handler);
    return true;
}

const VerbSpec* VerbTable::Find(std::string_view name) const {
    auto it = verbs_.find(name);
    return it == verbs_.end() ? nullptr : &it->second;
}

const VerbSpec* VerbTable::Match(const std::vector<std::string>& words, std::size_t& nameWords,
                                 std::string& error) const {
    if (words.empty()) return error = "missing verb", nullptr;
    if (words.size() >= 2)
        if (const VerbSpec* verbSpec = Find(words[0] + " " + words[1])) {
            nameWords = 2;
            return verbSpec;
        }
    if (const VerbSpec* verbSpec = Find(words[0])) {
        nameWords = 1;
        return verbSpec;
    }
    // A family such as "expect": say which member is missing or unknown.
    auto family = verbs_.lower_bound(words[0] + " ");
    if (family != verbs_.end() && family->first.starts_with(words[0] + " ")) {
        if (words.size() < 2) return error = words[0] + ": missing what follows it", nullptr;
        return error = "unknown verb '" + Echoed(words[0] + " " + words[1]) + "'", nullptr;
    }
    return error = "unknown verb '" + Echoed(words[0]) + "'", nullptr;
}

std::string VerbTable::CheckArguments(const VerbSpec& verbSpec, const std::vector<std::string>& args) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < verbSpec.params.size(); ++i) {
        const Param& param = verbSpec.params[i];
        const bool opensGroup = param.group > 0 && (i == 0 || verbSpec.params[i - 1].group != param.group);
        if (next == args.size()) {
            if (opensGroup) break;
            return "missing argument " + param.name;
        }
        std::string error = CheckArgument(param, args[next++]);
        if (!error.empty()) return error;
    }
    if (next < args.size()) return "unexpected argument '" + Echoed(args[next]) + "'";
    return {};
}

void AddOrAbort(VerbTable& table, std::string name, std::string_view signature, VerbPhase phase,
                VerbHandler handler) {
    std::string error;
    // The name is copied into Add, not moved, because the failure message still needs it.
    if (!table.Add(name, signature, phase, std::move(handler), error)) RegistrationFailed(name, error);
}

VerbRegistrar::VerbRegistrar(std::string_view name, VerbHandler handler) {
    // Supplies the handler of a verb already declared; the other constructor declares a new verb
    // together with its handler.
    if (!VerbTable::Global().SetHandler(name, std::move(handler))) RegistrationFailed(name, "no such verb");
}

VerbRegistrar::VerbRegistrar(std::string name, std::string_view signature, VerbPhase phase,
                             VerbHandler handler) {
    AddOrAbort(VerbTable::Global(), std::move(name), signature, phase, std::move(handler));
}

void AddInputVerbs(VerbTable& table) {
    AddOrAbort(table, "tap", "[X:unit Y:unit]", VerbPhase::Input, [](Session& s, const ScriptLine& line) {
        // The two parameters form one optional group, so there are either no arguments or both.
        glm::vec2 at =
            line.args.empty() ? s.ScreenPoint(0.5, 0.5) : s.ScreenPoint(line.Number(0), line.Number(1));
        s.world().input().QueuePointer(true, at);
        // The time asked for has already come, but Schedule waits for the next frame, so the world
        // steps once with the pointer down.
        ReleasePointer(s, at, s.time());
    });
    AddOrAbort(table, "hold", "SECONDS:seconds", VerbPhase::Input, [](Session& s, const ScriptLine& line) {
        glm::vec2 at = s.ScreenPoint(0.5, 0.5);
        s.world().input().QueuePointer(true, at);
        // A hold of 0.5 s at 1 s goes down in frame 60 and up in frame 90 at 60 fps.
        ReleasePointer(s, at, s.time() + line.Number(0));
    });
    AddOrAbort(table, "key", "NAME", VerbPhase::Input, [](Session& s, const ScriptLine& line) {
        std::string name = line.args[0];
        s.world().input().QueueKey(name, true);
        // The name is captured by value, since this runs in the next frame, long after the local
        // string is gone.
        s.Schedule(s.time(), [&s, name] { s.world().input().QueueKey(name, false); });
        // The picture is taken after the step, so it shows the frame that received the key.
        if (name == "space") s.AfterFrame([&s, &line] { s.CaptureFrame(line); });
    });
    AddOrAbort(
        table, "permission", "camera grant|deny", VerbPhase::Input, [](Session&, const ScriptLine& line) {
            // Argument 0 is the literal "camera". The parser lets only "grant" or "deny" through
            // as argument 1, so anything else here means deny.
            engine::PermissionDevice::Current().Answer(engine::kCameraPermission, line.args[1] == "grant");
        });
    // Does nothing when run, but its time still counts as a line's time, so a last "wait" makes
    // the session play on until then.
    AddOrAbort(table, "wait", "", VerbPhase::Input, [](Session&, const ScriptLine&) {});

    // Declared so scripts using them parse; their devices install the handlers.
    AddOrAbort(table, "page", "show|hide TARGET", VerbPhase::Input, {});
    // The empty handler is what the session tests for: a script that reaches such a line before a
    // handler is set stops with "not available: arcamera".
    AddOrAbort(table, "arcamera", "X:number Y:number Z:number", VerbPhase::Input, {});
    AddOrAbort(table, "click", "TEXT", VerbPhase::Input, {});
    AddOrAbort(table, "look", "PITCH:number YAW:number [SECONDS:seconds]", VerbPhase::Input, {});
    AddOrAbort(table, "gaze", "OBJECT [SECONDS:seconds]", VerbPhase::Input, {});
}

} // namespace player
