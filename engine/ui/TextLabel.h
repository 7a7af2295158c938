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

} // namespace engine
