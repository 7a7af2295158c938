/*
 * Turns a label's marked-up text into runs of one style each, in a single pass from left to right.
 * ParseRichText finds the bracketed tags, has RichTextTagName say which are known and feeds those
 * to a StyleState, whose counters and stacks give the style of the characters that follow. Append
 * then adds each character to the last run or starts a new one. The colour and size parsers also
 * work alone and return nothing for a value they can't read.
 */
#include "engine/render/RichText.h"

#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace engine {
namespace {

constexpr float kMinSize = 1.0f;
constexpr float kMaxSize = 2000.0f;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips the outer white space, then one pair of matching quotes; spaces inside the quotes stay,
// and so does a quote without a partner.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// A tag without '=' gives an empty value, which both value parsers turn down.
std::string_view TagValue(std::string_view inside) {
    const std::size_t equals = inside.find('=');
    return equals == std::string_view::npos ? std::string_view{} : Trim(inside.substr(equals + 1));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The whole text has to be a number, so "12pt" fails. from_chars accepts "inf" and "nan", hence
// the finite check, and refuses a leading '+', which ParseRichTextSize therefore removes first.
std::optional<float> ParseNumber(std::string_view text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The style as the open tags say.
class StyleState {
public:
    explicit StyleState(float baseSize) : baseSize_(baseSize) {}

    TextStyle current() const {
        TextStyle style;
        style.bold = bold_ > 0;
        style.italic = italic_ > 0;
        style.color = colors_.empty() ? std::nullopt : colors_.back();
        style.size = sizes_.empty() ? baseSize_ : sizes_.back();
        return style;
    }

    // Each kind of tag keeps its own depth, so tags closed out of order, as in `<b><i></b></i>`,
    // still end the right style. A closing tag with nothing open is ignored.
    void Apply(std::string_view name, bool closing, std::string_view value) {
        if (name == "b") {
            Count(bold_, closing);
        } else if (name == "i") {
            Count(italic_, closing);
        } else if (name == "color") {
            if (closing) {
                if (!colors_.empty()) colors_.pop_back();
            } else {
                // An unreadable value still pushes an entry, a copy of the current colour, so that
                // its closing tag pops that and not the outer colour. In
                // `<color=red><color=oops>x</color>y</color>` both x and y are red.
                auto color = ParseRichTextColor(value);
                colors_.push_back(color ? color : current().color);
            }
        } else if (name == "size") {
            if (closing) {
                if (!sizes_.empty()) sizes_.pop_back();
            } else {
                // Relative sizes count from the label's size, not the enclosing tag's: at 40
                // units, `<size=50%>` inside another `<size=50%>` is still 20.
                sizes_.push_back(ParseRichTextSize(value, baseSize_).value_or(current().size));
            }
        }
    }

private:
    // The depth stops at 0, so a stray closing tag can't cancel a later opening one.
    static void Count(int& depth, bool closing) {
        if (!closing)
            ++depth;
        else if (depth > 0)
            --depth;
    }

    float baseSize_;
    int bold_ = 0;
    int italic_ = 0;
    std::vector<std::optional<Color>> colors_;
    std::vector<float> sizes_;
};

// Works byte by byte. A UTF-8 character still stays whole, because tags begin and end with ASCII
// characters and the style can't change inside it.
void Append(std::vector<TextRun>& runs, char c, const TextStyle& style) {
    if (runs.empty() || !(runs.back().style == style)) runs.push_back({{}, style});
    runs.back().text += c;
}

} // namespace

std::optional<Color> ParseRichTextColor(std::string_view value) {
    value = Trim(value);
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
        std::array<int, 8> digits{};
        for (std::size_t i = 0; i < hex.size(); ++i)
            if ((digits[i] = HexDigit(hex[i])) < 0) return std::nullopt;
        // Alpha starts at 1 for the forms that give none.
        Color color{0.0f, 0.0f, 0.0f, 1.0f};
        const bool shortForm = hex.size() <= 4;
        const std::size_t channels = shortForm ? hex.size() : hex.size() / 2;
        for (std::size_t c = 0; c < channels; ++c) {
            // A short digit stands for itself doubled, and times 17 does that: `#F80` gives 255,
            // 136, 0, the same as `#FF8800`.
            const int byte = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
            color[static_cast<glm::length_t>(c)] = static_cast<float>(byte) / 255.0f;
        }
        return color;
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr std::array<Named, 8> kNames = {{{"black", {0.0f, 0.0f, 0.0f, 1.0f}},
                                                     {"blue", {0.0f, 0.0f, 1.0f, 1.0f}},
                                                     {"green", {0.0f, 0.5f, 0.0f, 1.0f}},
                                                     {"orange", {1.0f, 0.5f, 0.0f, 1.0f}},
                                                     {"purple", {0.63f, 0.13f, 0.94f, 1.0f}},
                                                     {"red", {1.0f, 0.0f, 0.0f, 1.0f}},
                                                     {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
                                                     {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}}}};
    // Names match in upper or lower case.
    const std::string lower = Lower(value);
    for (const Named& named : kNames)
        if (named.name == lower) return named.color;
    return std::nullopt;
}

std::optional<float> ParseRichTextSize(std::string_view value, float baseSize) {
    value = Trim(value);
    if (value.empty()) return std::nullopt;
    std::optional<float> size;
    // A match also cuts the suffix off value, so each later step sees only what is left.
    auto ends = [&](std::string_view suffix) {
        if (!value.ends_with(suffix)) return false;
        value.remove_suffix(suffix.size());
        return true;
    };
    if (ends("%")) {
        if (auto n = ParseNumber(value)) size = baseSize * *n / 100.0f;
    } else if (ends("em")) {
        if (auto n = ParseNumber(value)) size = baseSize * *n;
    } else {
        // A bare "px" leaves nothing, and front() below needs at least one character.
        if (ends("px") && value.empty()) return std::nullopt;
        // The sign is noted before '+' is removed; '-' stays for ParseNumber. With a base of 40,
        // "+10" gives 50, "-4" gives 36, and "-100" gives -60, which the clamp raises to 1.
        const bool relative = value.front() == '+' || value.front() == '-';
        if (value.front() == '+') value.remove_prefix(1);
        if (auto n = ParseNumber(value)) size = relative ? baseSize + *n : *n;
    }
    if (!size || !std::isfinite(*size)) return std::nullopt;
    return std::clamp(*size, kMinSize, kMaxSize);
}

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize) {
    // clamp would let a NaN through, so a base that isn't finite is replaced first.
    if (!std::isfinite(baseSize)) baseSize = kMinSize;
    StyleState state(std::clamp(baseSize, kMinSize, kMaxSize));
    std::vector<TextRun> runs;
    bool literal = false; // inside <noparse>
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            Append(runs, text[i++], state.current());
            continue;
        }
        const std::size_t close = text.find('>', i + 1);
        const std::size_t nextOpen = text.find('<', i + 1);
        // A '<' with no '>' before the next '<' is plain text. Only that one character is
        // consumed, so in `a < b <i>c` the real tag is still found.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            Append(runs, text[i++], state.current());
            continue;
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        if (literal) {
            // Only this exact spelling ends the literal part; other tags in it are kept as text.
            if (inside == "/noparse") {
                literal = false;
                i = close + 1;
            } else {
                Append(runs, text[i++], state.current());
            }
            continue;
        }
        // The same tags as the label's plain text, so the runs read as it does.
        const std::string name = RichTextTagName(inside);
        // Just the '<' is added here; the rest of the unknown tag follows as ordinary characters.
        if (name.empty()) {
            Append(runs, text[i++], state.current());
            continue;
        }
        const bool closing = inside.front() == '/';
        if (name == "br") Append(runs, '\n', state.current());
        if (name == "noparse" && !closing) literal = true;
        // A name that starts with '#' is itself the colour value, and `</color>` closes it.
        if (name.front() == '#')
            state.Apply("color", closing, name);
        else
            state.Apply(name, closing, closing ? std::string_view{} : TagValue(inside));
        i = close + 1;
    }
    return runs;
}

} // namespace engine
