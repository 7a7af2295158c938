/*
 * Tells rich-text tags from plain text. StripRichText scans once from left to right, hands what
 * stands between a '<' and its '>' to RichTextTagName, and drops the pair when a name comes back;
 * otherwise the '<' is copied as text and the scan goes on behind it.
 */
#include "engine/ui/TextLabel.h"

#include "engine/scene/Registry.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {
namespace {

// Lower case, because names are lowered before the lookup.
constexpr std::array<std::string_view, 37> kTags = {
    "align",    "allcaps",  "alpha",     "b",           "br",          "color",         "cspace",    "font",
    "gradient", "i",        "indent",    "line-height", "line-indent", "link",          "lowercase", "margin",
    "mark",     "material", "mspace",    "nobr",        "noparse",     "page",          "pos",       "rotate",
    "s",        "size",     "smallcaps", "space",       "sprite",      "strikethrough", "style",     "sub",
    "sup",      "u",        "underline", "uppercase",   "voffset"};

} // namespace

// "/Size=110%" gives "size": the slash goes first, then reading stops at '='. An opening and a
// closing tag thus share one name.
std::string RichTextTagName(std::string_view inside) {
    if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
    std::string name;
    for (char c : inside) {
        if (c == '=' || c == ' ') break;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // "<#ff8800>" is short for a colour.
    if (name.size() > 1 && name.front() == '#') return name;
    return std::find(kTags.begin(), kTags.end(), name) != kTags.end() ? name : std::string();
}

std::string TextLabel::StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool literal = false; // inside <noparse>: tags are text until </noparse>
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find('>', i + 1);
        const std::size_t nextOpen = text.find('<', i + 1);
        // Another '<' before the '>' means that this one opens nothing: in "a < b <i>c" the first
        // stays and only "<i>" is dropped.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            out += text[i++];
            continue;
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        if (literal) {
            if (inside == "/noparse") {
                literal = false;
                i = close + 1;
            } else {
                // Copies the '<' alone; the rest of the tag follows as ordinary characters.
                out += text[i++];
            }
            continue;
        }
        const std::string name = RichTextTagName(inside);
        if (name.empty()) {
            out += text[i++];
            continue;
        }
        if (name == "br") out += '\n';
        // A name was found, so inside isn't empty and front() is valid. A stray closing tag is
        // dropped without turning literal on.
        if (name == "noparse" && inside.front() != '/') literal = true;
        i = close + 1;
    }
    return out;
}

REGISTER_TYPE(TextLabel) {
    type.Base<Graphic>();
    type.Field("text", &TextLabel::text);
    type.Property("plainText", [](const TextLabel& label) { return label.plainText(); });
}

} // namespace engine
