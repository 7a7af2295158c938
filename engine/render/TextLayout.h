#pragma once
// Lays a label's styled runs out in its rectangle with cairo's text API, and draws them.
//
// Lines break at '\n' and wrap at spaces (a word wider than the rectangle keeps a line of its
// own); spaces at a wrap are dropped. Each line is centred, and so is the block. Text too big
// for the rectangle is shrunk step by step, down to a quarter of its size, until it fits; what
// still does not fit overflows the rectangle evenly on both sides.

#include "engine/render/RichText.h"

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One run of characters on a line, at its final size.
struct PlacedText {
    std::string text;
    TextStyle style;
    double x = 0.0;        // left end, from the rectangle's left
    double baseline = 0.0; // from the rectangle's top, downwards
};

struct TextBlock {
    std::vector<PlacedText> pieces;
    double width = 0.0;  // widest line
    double height = 0.0; // all lines
    double scale = 1.0;  // what the sizes were shrunk by
    int lines = 0;
};

// Text cairo accepts: every byte that is not part of a valid UTF-8 character (noncharacters
// included, as cairo refuses them) becomes '?'.
std::string ValidUtf8(std::string_view text);

// The face (sans-serif, bold and italic as styled) and size of a style.
void SetTextFont(cairo_t* cr, const TextStyle& style);

// Measures in cr's user space, which is the rectangle's: x to the right, y downwards from its top.
TextBlock LayOutText(cairo_t* cr, const std::vector<TextRun>& runs, double width, double height);

// Each piece in its tag's colour, else in `labelColor`'s red, green and blue; at `alpha` times the
// tag colour's alpha (the label's own alpha is the caller's part of `alpha`).
void DrawTextBlock(cairo_t* cr, const TextBlock& block, const Color& labelColor, float alpha);

} // namespace engine
