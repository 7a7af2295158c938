#pragma once
// A text label's rich text read into styled runs for drawing.
//
// Tags are recognised as TextLabel::StripRichText recognises them, so the runs' characters are
// exactly the label's plain text: `<b>`, `<i>`, `<color=...>` and `<size=...>` (each closed by its
// `</...>`, nesting) change the style, `<br>` is a line break, `<noparse>` keeps tags as text up
// to `</noparse>`; the other known tags are dropped without effect, anything else in angle
// brackets is text. Colours are `#RGB`, `#RGBA`, `#RRGGBB`, `#RRGGBBAA` or a name (black, blue,
// green, orange, purple, red, white, yellow); sizes are units (`40`, `40px`), a fraction of the
// label's size (`150%`, `1.5em`) or an offset from it (`+10`, `-4`). A value that cannot be read
// leaves the style as it was until its closing tag.

#include "engine/math/Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextStyle {
    bool bold = false;
    bool italic = false;
    std::optional<Color> color; // from a <color> tag; the label's colour otherwise
    float size = 0.0f;          // the label's units
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Characters of one style; '\n' breaks the line.
struct TextRun {
    std::string text;
    TextStyle style;
};

// Neighbouring runs of the same style are merged; sizes are kept within 1..2000 units.
std::vector<TextRun> ParseRichText(std::string_view text, float baseSize);

// A <color=...> value (quotes allowed); nothing when it is not one.
std::optional<Color> ParseRichTextColor(std::string_view value);
// A <size=...> value against the label's size; nothing when it is not one.
std::optional<float> ParseRichTextSize(std::string_view value, float baseSize);

} // namespace engine
