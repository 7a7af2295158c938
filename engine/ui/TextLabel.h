#pragma once
// A line or block of text. The text keeps its rich-text tags as written (`<b>`, `<size=110%>`,
// `<color=#ff0000>`, `<br>`...); plainText() is what a reader sees of it.

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace engine {

class TextLabel : public Graphic {
public:
    std::string text;

    std::string plainText() const { return StripRichText(text); }

    // Drops the tags the text renderer understands; `<br>` becomes a line break. Anything else in
    // angle brackets is text and stays.
    static std::string StripRichText(std::string_view text);
};

// The rich-text tag written between angle brackets (`inside` without them), as the text renderer
// and StripRichText both read it: its name in lower case, after an optional '/' and up to '=' or
// a space ("#rrggbb" for the colour shorthand), or "" when it is no tag and stays text.
std::string RichTextTagName(std::string_view inside);

} // namespace engine
