#include "player/Script.h"

#include "engine/math/Math.h"
#include "engine/platform/FileSystem.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace player {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The words after "# flags:" when `text` is such a line.
std::optional<std::string_view> FlagsText(std::string_view text) {
    // Spaces are optional, so "#flags:" works as well as "  #  flags:". Nothing after the colon
    // gives an empty view, not nullopt: a flags line with no flags.
    text = TrimLeft(text);
    if (text.empty() || text.front() != '#') return std::nullopt;
    text = TrimLeft(text.substr(1));
    constexpr std::string_view kFlags = "flags:";
    if (text.substr(0, kFlags.size()) != kFlags) return std::nullopt;
    return text.substr(kFlags.size());
}

bool ParseTime(const std::string& word, double previous, double& time, std::string& error) {
    const bool relative = !word.empty() && word.front() == '+';
    double value = 0;
    if (!ParseNumber(relative ? std::string_view(word).substr(1) : std::string_view(word), value) ||
        value < 0) {
        error = "bad time '" + Echoed(word) +
                "': expected seconds (12.5) or seconds after the previous line (+2)";
        return false;
    }
    time = relative ? previous + value : value;
    if (time > kMaxSessionSeconds) {
        error = "time " + engine::math::ToText(time) + " lies beyond the longest session (" +
                engine::math::ToText(kMaxSessionSeconds) + " s)";
        return false;
    }
    return true;
}

// A duration argument must end inside the longest session too.
std::string CheckDuration(const VerbSpec& verb, const ScriptLine& line) {
    for (std::size_t i = 0; i < verb.params.size() && i < line.args.size(); ++i) {
        if (verb.params[i].kind != Param::Kind::Seconds) continue;
        if (line.time + line.Number(i) > kMaxSessionSeconds)
            return "'" + Echoed(line.args[i]) + "' seconds would end beyond the longest session (" +
                   engine::math::ToText(kMaxSessionSeconds) + " s)";
    }
    return {};
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xe  ? 3
                               : (lead >> 3) == 0x1e ? 4
                                                     : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0;
    return length;
}

} // namespace

std::string Echoed(std::string_view text) {
    const std::string_view shown = text.substr(0, kEchoedBytes);
    std::string out;
    for (std::size_t i = 0; i < shown.size();) {
        const auto c = static_cast<unsigned char>(shown[i]);
        const std::size_t length = Utf8SequenceLength(shown.substr(i));
        if (length == 0 || c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
            continue;
        }
        out.append(shown.substr(i, length));
        i += length;
    }
    if (text.size() > shown.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// An index past the last argument gives 0, which cannot be told from a written 0.
double ScriptLine::Number(std::size_t i) const {
    double value = 0;
    if (i < args.size()) ParseNumber(args[i], value);
    return value;
}

// Takes plain and exponent forms such as "1e3", but no leading plus or spaces. The isfinite test
// is needed because from_chars also reads "inf" and "nan". Use `value` only when this returns
// true: "12x" returns false yet may leave 12 in it.
bool ParseNumber(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// "12.0" is refused because reading stops at the point, and a number too large for long long is
// refused too.
bool ParseInteger(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool SplitWords(std::string_view text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '#') break;
        if (text[i] == '"') {
            std::size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "unclosed quote";
                return false;
            }
            if (close + 1 < text.size() && !IsBlank(text[close + 1])) {
                error = "a quoted word must end at its closing quote";
                return false;
            }
            words.emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        std::string_view word = text.substr(i, end - i);
        if (word.find('"') != std::string_view::npos) {
            error = "quote inside the word '" + Echoed(word) + "'";
            return false;
        }
        words.emplace_back(word);
        i = end;
    }
    return true;
}

std::optional<Script> ParseScript(std::string_view text, const std::string& path, std::string& error,
                                  const VerbTable& verbs) {
    Script script;
    script.path = path;
    double previous = 0;
    int number = 0;
    std::vector<std::string> words;
    auto fail = [&](const std::string& message) {
        error = path + ":" + std::to_string(number) + ": " + message;
        return std::nullopt;
    };

    // A byte-order mark is no part of the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        ++number;
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string message;
        if (number == 1) {
            if (auto flags = FlagsText(line)) {
                if (!SplitWords(*flags, script.flags, message)) return fail(message);
                continue;
            }
        }
        if (!SplitWords(line, words, message)) return fail(message);
        if (words.empty()) continue;

        ScriptLine parsed;
        parsed.number = number;
        if (!ParseTime(words[0], previous, parsed.time, message)) return fail(message);
        if (parsed.time < previous)
            return fail("time " + engine::math::ToText(parsed.time) +
                        " goes back before the previous line's time " + engine::math::ToText(previous));
        if (words.size() == 1) return fail("missing verb after the time");

        std::vector<std::string> rest(words.begin() + 1, words.end());
        std::size_t nameWords = 0;
        const VerbSpec* verbSpec = verbs.Match(rest, nameWords, message);
        if (!verbSpec) return fail(message);
        parsed.args.assign(rest.begin() + static_cast<std::ptrdiff_t>(nameWords), rest.end());
        message = VerbTable::CheckArguments(*verbSpec, parsed.args);
        if (message.empty()) message = CheckDuration(*verbSpec, parsed);
        if (!message.empty()) return fail(verbSpec->name + ": " + message);
        parsed.verb = verbSpec->name;
        parsed.verbSpec = verbSpec;
        previous = parsed.time;
        script.lines.push_back(std::move(parsed));
    }
    return script;
}

std::optional<Script> LoadScript(const std::string& path, std::string& error, const VerbTable& verbs) {
    std::string readError;
    auto text = engine::ReadWholeFile(path, readError);
    if (!text) {
        error = path + ": " + readError;
        return std::nullopt;
    }
    return ParseScript(*text, path, error, verbs);
}

} // namespace player
