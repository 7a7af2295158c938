#pragma once
// Session scripts parsed into timed lines. Every line is checked against the verb table here, so
// a bad script stops before its first frame with "SCRIPT:LINE: message".

#include "player/Verbs.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// The longest session a script or --until may ask for, in session seconds; anything beyond it
// could not end in a sane time.
constexpr double kMaxSessionSeconds = 4 * 60 * 60;

struct ScriptLine {
    int number = 0;   // line in the file, from 1
    double time = 0;  // seconds since the session began, relative times resolved
    std::string verb; // the verb's name as in the table: "tap", "expect scene"
    std::vector<std::string> args;
    const VerbSpec* verbSpec = nullptr;

    // Argument i read as a number; only for arguments the signature declares as numbers.
    double Number(std::size_t i) const;
};

struct Script {
    std::string path;
    std::vector<std::string> flags; // the words of a first line "# flags: ..."
    std::vector<ScriptLine> lines;

    double endTime() const { return lines.empty() ? 0.0 : lines.back().time; }
};

// Splits a line into words: blanks separate words, "double quotes" make one word of what they
// enclose, and a '#' that starts a word outside quotes starts a comment.
bool SplitWords(std::string_view text, std::vector<std::string>& words, std::string& error);

// `path` only names the script in messages. On failure `error` is "path:line: message".
std::optional<Script> ParseScript(std::string_view text, const std::string& path, std::string& error,
                                  const VerbTable& verbs = VerbTable::Global());
std::optional<Script> LoadScript(const std::string& path, std::string& error,
                                 const VerbTable& verbs = VerbTable::Global());

// `text` as a message may quote it: at most kEchoedBytes bytes (then "..." and the full length),
// with control bytes and bytes that are not UTF-8 written as \xNN, so a junk script cannot put
// raw bytes or megabytes into an error line.
inline constexpr std::size_t kEchoedBytes = 60;
std::string Echoed(std::string_view text);

// Reads a whole number or a finite number from all of `text`.
bool ParseNumber(std::string_view text, double& value);
bool ParseInteger(std::string_view text, long long& value);

} // namespace player
