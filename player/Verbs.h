#pragma once
// The verbs of session scripts: one table maps each verb to its arguments and to what it does
// when its line is reached. Parsing checks every line against the table before the first frame,
// so a verb whose handler is not installed yet still parses and only fails the run at its line.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace player {

class Session;
struct ScriptLine;

// Input verbs act before their frame runs, so what they queue is that frame's input; checks
// look at the frame once it has run.
enum class VerbPhase { Input, Check };

using VerbHandler = std::function<void(Session& session, const ScriptLine& line)>;

struct Param {
    enum class Kind {
        Word,    // NAME: any word
        Number,  // NAME:number: any finite number
        Seconds, // NAME:seconds: a number not below 0
        Unit,    // NAME:unit: a number from 0 to 1
        Integer, // NAME:int: a whole number
        Choice,  // a|b|c, or one lowercase word: one of the listed words as written
    };
    Kind kind = Kind::Word;
    std::string name;
    std::vector<std::string> choices;
    int group = 0; // 0: required; 1, 2...: optional groups, each given whole or not at all
};

struct VerbSpec {
    std::string name; // "tap", or two words for a family such as "expect scene"
    // Placeholders in capitals, literal words in lowercase, optional tails in brackets:
    // "camera grant|deny", "PITCH:number YAW:number [SECONDS:seconds]"
    std::string signature;
    VerbPhase phase = VerbPhase::Input;
    VerbHandler handler; // empty: the line parses, and the run fails there with "not available"
    std::vector<Param> params;
};

class VerbTable {
public:
    // An empty table (tests); Global() holds the built-in verbs.
    VerbTable() = default;
    static VerbTable& Global();

    // Adds a verb. False (with the reason) when the name is taken or the signature is malformed.
    bool Add(std::string name, std::string_view signature, VerbPhase phase, VerbHandler handler,
             std::string& error);
    // Installs (or replaces) the handler of a declared verb; false when there is no such verb.
    bool SetHandler(std::string_view name, VerbHandler handler);

    const VerbSpec* Find(std::string_view name) const;
    // The verb a line's words start with; `nameWords` says how many words its name took.
    // Empty with `error` set when no verb matches.
    const VerbSpec* Match(const std::vector<std::string>& words, std::size_t& nameWords,
                          std::string& error) const;
    // "" when the words fit the verb's signature, else what is wrong with them.
    static std::string CheckArguments(const VerbSpec& verbSpec, const std::vector<std::string>& args);

private:
    // Map nodes stay put, so parsed lines may point at their verbSpec.
    std::map<std::string, VerbSpec, std::less<>> verbs_;
};

// Installs a handler (or a whole verb) in the global table from a static initialiser:
//   static const player::VerbRegistrar pageVerb{"page", &PlayPage};
// A malformed registration is a programming error: it is reported and the program aborts.
struct VerbRegistrar {
    VerbRegistrar(std::string_view name, VerbHandler handler);
    VerbRegistrar(std::string name, std::string_view signature, VerbPhase phase, VerbHandler handler);
};

// Add() for verbs the program itself defines: a malformed one is a programming error, reported
// before the program aborts.
void AddOrAbort(VerbTable& table, std::string name, std::string_view signature, VerbPhase phase,
                VerbHandler handler);

// The built-in verbs, installed by VerbTable::Global().
void AddInputVerbs(VerbTable& table);
void AddChecks(VerbTable& table);

} // namespace player
