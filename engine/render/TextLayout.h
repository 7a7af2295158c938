#pragma once
// Lays a label's styled runs out in its rectangle with Pango (HarfBuzz shapes under it), and
// draws them with cairo.
//
// Lines break at '\n' and wrap where Unicode's line-breaking rules allow (between words, after a
// hyphen, between ideographs); a word wider than the rectangle keeps a line of its own. Each line
// is centred (or starts at the left, TextAlign::Left), and so is the block. Text too big for the rectangle is
// shrunk step by step, down to a quarter of its size, until it fits; what still does not fit overflows the
// rectangle evenly on both sides. The face is DejaVu Sans unless the caller names another family list;
// characters it lacks are drawn from whichever installed font has them (fontconfig's fallback).

#include "engine/render/RichText.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace engine {

// The label's colour and alpha: text without a <color> tag takes the colour's red, green and
// blue; every character is drawn at `alpha` times its tag colour's alpha (the label's own alpha
// is the caller's part of `alpha`).
struct TextPaint {
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
};

enum class TextAlign { Centre, Left };

inline constexpr const char* kLabelFamilies = "DejaVu Sans,sans-serif";

// The face and the lines' alignment: labels take the defaults; tool pictures, captions and the
// window's key table choose theirs.
struct TextFace {
    const char* families = kLabelFamilies; // a Pango family list, first choice first
    TextAlign align = TextAlign::Centre;
};

struct TextBlock {
    std::shared_ptr<PangoLayout> layout; // nothing when there is no text
    double left = 0.0, top = 0.0;        // where the layout's origin goes in the rectangle
    double width = 0.0;                  // widest line
    double height = 0.0;                 // all lines
    double scale = 1.0;                  // what the sizes were shrunk by
    int lines = 0;
};

// What a laid-out block holds, for tests and diagnostics: each line's characters in runs of one
// font, positions in the rectangle's units.
struct LaidOutRun {
    std::string text;
    std::string family;         // the font that draws it
    double size = 0.0;          // its size in the rectangle's units
    bool missingGlyphs = false; // some character has no glyph in that font (drawn as a box)
};

struct LaidOutLine {
    std::string text;
    double left = 0.0, width = 0.0;
    double baseline = 0.0; // from the rectangle's top, downwards
    std::vector<LaidOutRun> runs;
};

// Text Pango accepts: every byte that is not part of a valid UTF-8 character (noncharacters
// included) becomes '?'.
std::string ValidUtf8(std::string_view text);

// Measures in the rectangle's own units: x to the right, y downwards from its top.
TextBlock LayOutText(const std::vector<TextRun>& runs, double width, double height,
                     const TextPaint& paint = {}, const TextFace& face = {});

std::vector<LaidOutLine> LinesOf(const TextBlock& block);

// Draws the block into cr, whose user space is the rectangle's.
void DrawTextBlock(cairo_t* cr, const TextBlock& block);
// Text of one size in the label's colour, bold or not.
inline TextStyle PlainStyle(float size, bool bold = false) {
    TextStyle style;
    style.size = size;
    style.bold = bold;
    return style;
}

// One style of plain text laid out and drawn in the rectangle at (x, y) of cr's user space.
void DrawTextIn(cairo_t* cr, std::string_view text, const TextStyle& style, double x, double y, double width,
                double height, const TextPaint& paint = {}, const TextFace& face = {});

} // namespace engine
