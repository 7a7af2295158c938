/*
 * Sets styled runs as centred lines in a box, using cairo's own text calls. LayOutText cuts the
 * runs into tokens once, then has LayOutAt break and place them, again at smaller scales while the
 * result is too big. The placed pieces carry their scaled style and final position, so
 * DrawTextBlock only paints them. Measuring and painting both choose the font through SetTextFont,
 * which keeps the widths in step with what is drawn. These calls change the font set on the
 * context.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double kShrinkStep = 0.9;
// The scale is checked before each step, so it ends no lower than 0.9 to the 13th, about 0.254.
constexpr double kMinScale = 0.25;
constexpr double kFitSlack = 0.5; // units: rounding in the metrics must not shrink a fitting text

struct Piece {
    std::string text;
    TextStyle style;
};

struct Token {
    enum class Kind { Word, Space, Newline } kind = Kind::Word;
    std::vector<Piece> pieces; // a word may change style inside; a space or newline has one
};

// Length of the valid UTF-8 character at the start of text; 0 when there is none.
std::size_t CharLength(std::string_view text) {
    // The text must not be empty, since its first byte is read at once.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) return 1;
    // 0xc0 and 0xc1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    // The smallest code that needs each length, which rules out overlong forms: e0 80 80 decodes
    // to 0, below 0x800.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Also refuses surrogates (d800 to dfff) and the noncharacters: fdd0 to fdef, and the codes
    // ending in fffe or ffff.
    const bool valid = code >= least[length] && code < 0x110000 && (code & 0xfffff800) != 0xd800 &&
                       (code < 0xfdd0 || code > 0xfdef) && (code & 0xfffe) != 0xfffe;
    return valid ? length : 0;
}

// A word goes on across runs, so `<b>he</b>llo` is one token with two pieces and can't be broken
// between them. Every space is a token of its own, a tab counts as one space, and a newline's
// piece serves only for its style.
std::vector<Token> Tokenize(const std::vector<TextRun>& runs) {
    std::vector<Token> tokens;
    bool inWord = false;
    for (const TextRun& run : runs) {
        for (char c : run.text) {
            if (c == '\n' || c == ' ' || c == '\t') {
                inWord = false;
                tokens.push_back({c == '\n' ? Token::Kind::Newline : Token::Kind::Space, {{" ", run.style}}});
                continue;
            }
            if (!inWord) tokens.push_back({Token::Kind::Word, {}});
            inWord = true;
            auto& pieces = tokens.back().pieces;
            if (pieces.empty() || !(pieces.back().style == run.style)) pieces.push_back({{}, run.style});
            pieces.back().text += c;
        }
    }
    // Checked only now because the pieces grow byte by byte, and a half-built character would look
    // invalid.
    for (Token& token : tokens)
        for (Piece& piece : token.pieces)
            piece.text = ValidUtf8(piece.text);
    return tokens;
}

TextStyle Scaled(TextStyle style, double scale) {
    style.size = static_cast<float>(style.size * scale);
    return style;
}

// The advance, not the ink width, which would be 0 for a space.
double Advance(cairo_t* cr, const Piece& piece) {
    SetTextFont(cr, piece.style);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, piece.text.c_str(), &extents);
    return extents.x_advance;
}

struct Line {
    std::vector<PlacedText> pieces;
    double width = 0.0;
    double ascent = 0.0;
    double advance = 0.0; // to the next line's top
    bool hasWords = false;

    // Keeps the largest ascent and height met, so pieces of different sizes share one baseline.
    void Measure(cairo_t* cr, const TextStyle& style) {
        SetTextFont(cr, style);
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        ascent = std::max(ascent, font.ascent);
        advance = std::max(advance, font.height);
    }
};

// Lines centred in a rectangle of width x height, the block centred too.
TextBlock LayOutAt(cairo_t* cr, const std::vector<Token>& tokens, double width, double height, double scale) {
    std::vector<Line> lines(1);
    // Spaces wait here for the next word, so those at a line's end are dropped and don't push it
    // off centre, while those before a line's first word after a newline count.
    std::vector<Piece> pendingSpaces;
    TextStyle lastStyle;
    auto endLine = [&] {
        // An empty line takes its height from the last style seen, so "a\n\nb" keeps a blank line
        // in the middle.
        if (lines.back().advance == 0.0) lines.back().Measure(cr, lastStyle);
        lines.emplace_back();
        pendingSpaces.clear();
    };
    for (const Token& token : tokens) {
        lastStyle = Scaled(token.pieces.front().style, scale);
        if (token.kind == Token::Kind::Newline) {
            endLine();
            continue;
        }
        if (token.kind == Token::Kind::Space) {
            pendingSpaces.push_back({" ", lastStyle});
            continue;
        }
        std::vector<Piece> word;
        double wordWidth = 0.0;
        std::vector<double> advances;
        for (const Piece& piece : token.pieces) {
            word.push_back({piece.text, Scaled(piece.style, scale)});
            advances.push_back(Advance(cr, word.back()));
            wordWidth += advances.back();
        }
        double spaces = 0.0;
        for (const Piece& space : pendingSpaces)
            spaces += Advance(cr, space);
        // The first word of a line is placed even when it is too wide; LayOutText then shrinks the
        // text. With width 100, a line of 60 and a space of 5, a word of 35 stays and one of 36
        // wraps.
        if (lines.back().hasWords && lines.back().width + spaces + wordWidth > width + kFitSlack) {
            endLine();
            spaces = 0.0;
        }
        Line& line = lines.back();
        // Spaces aren't drawn, but a large one still raises the line. After a wrap this list is
        // already empty.
        for (const Piece& space : pendingSpaces)
            line.Measure(cr, space.style);
        pendingSpaces.clear();
        line.width += spaces;
        for (std::size_t i = 0; i < word.size(); ++i) {
            line.Measure(cr, word[i].style);
            // x counts from the line's left edge, and the baseline is unknown until every line has
            // its height; the last loop fills in both.
            line.pieces.push_back({word[i].text, word[i].style, line.width, 0.0});
            line.width += advances[i];
        }
        line.hasWords = true;
    }
    if (lines.back().advance == 0.0) lines.back().Measure(cr, lastStyle);

    TextBlock block;
    block.scale = scale;
    block.lines = static_cast<int>(lines.size());
    for (const Line& line : lines) {
        block.width = std::max(block.width, line.width);
        block.height += line.advance;
    }
    // Negative when the block is taller than the box, so it sticks out equally above and below.
    double top = (height - block.height) * 0.5;
    for (Line& line : lines) {
        const double left = (width - line.width) * 0.5;
        for (PlacedText& piece : line.pieces) {
            piece.x += left;
            piece.baseline = top + line.ascent;
            block.pieces.push_back(std::move(piece));
        }
        top += line.advance;
    }
    return block;
}

} // namespace

// Each byte that begins no valid character becomes one '?'. cairo puts the context into an error
// state on invalid UTF-8, and after that it draws nothing more.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = CharLength(text);
        if (length == 0) {
            out += '?';
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

void SetTextFont(cairo_t* cr, const TextStyle& style) {
    cairo_select_font_face(cr, "sans-serif", style.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, style.size);
}

TextBlock LayOutText(cairo_t* cr, const std::vector<TextRun>& runs, double width, double height) {
    const std::vector<Token> tokens = Tokenize(runs);
    if (tokens.empty()) return {};
    double scale = 1.0;
    TextBlock block = LayOutAt(cr, tokens, width, height, scale);
    // Lines are broken afresh at each scale, since smaller words may fit on fewer lines. At the
    // smallest scale the block is returned even if it still doesn't fit.
    while ((block.width > width + kFitSlack || block.height > height + kFitSlack) &&
           scale * kShrinkStep >= kMinScale) {
        scale *= kShrinkStep;
        block = LayOutAt(cr, tokens, width, height, scale);
    }
    return block;
}

void DrawTextBlock(cairo_t* cr, const TextBlock& block, const Color& labelColor, float alpha) {
    for (const PlacedText& piece : block.pieces) {
        // The label colour's own alpha is not used; only the alpha argument fades such text. A
        // tag's alpha multiplies it: 0.5 and 0.5 give 0.25.
        const Color color = piece.style.color.value_or(Color(glm::vec3(labelColor), 1.0f));
        const double a = std::clamp(alpha * color.a, 0.0f, 1.0f);
        // Written this way round so that a NaN is skipped too.
        if (!(a > 0.0)) continue;
        cairo_set_source_rgba(cr, color.r, color.g, color.b, a);
        SetTextFont(cr, piece.style);
        cairo_move_to(cr, piece.x, piece.baseline);
        cairo_show_text(cr, piece.text.c_str());
    }
}

} // namespace engine
