// Rich text laid out by Pango in its rectangle: lines wrap where Unicode allows and are centred,
// text shrinks to fit, pairs are kerned by the font's tables where the toy text the labels used
// before was not, and characters the face lacks come from a fallback font.

#include "engine/render/TextLayout.h"

#include "engine/render/RichText.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::test {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

TextBlock Lay(const std::string& text, double width, double height, float size = 20.0f) {
    return LayOutText(ParseRichText(text, size), width, height);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<std::string> LineTexts(const TextBlock& block) {
    std::vector<std::string> texts;
    for (const LaidOutLine& line : LinesOf(block))
        texts.push_back(Trimmed(line.text));
    return texts;
}

TEST(TextLayout, WrapsAtSpacesBreaksLinesAndCentres) {
    const TextBlock one = Lay("one two three", 1000, 200);
    EXPECT_EQ(one.lines, 1);
    EXPECT_DOUBLE_EQ(one.scale, 1.0);
    const std::vector<LaidOutLine> lines = LinesOf(one);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].left, (1000 - one.width) / 2, 0.01) << "centred";
    EXPECT_NEAR(one.top + one.height / 2, 100, 0.01) << "the block is centred too";

    const double widest = LinesOf(Lay("three", 1000, 200))[0].width;
    const TextBlock narrow = Lay("one two three", widest + 2, 200);
    EXPECT_EQ(LineTexts(narrow), (std::vector<std::string>{"one", "two", "three"}))
        << "each word on its own line";
    EXPECT_DOUBLE_EQ(narrow.scale, 1.0);
    const std::vector<LaidOutLine> narrowLines = LinesOf(narrow);
    EXPECT_LT(narrowLines[0].baseline, narrowLines[1].baseline);
    for (const LaidOutLine& line : narrowLines)
        EXPECT_LE(line.width, widest + 2) << "the space at a wrap is dropped: " << line.text;

    EXPECT_EQ(LineTexts(Lay("a<br>b\nc", 1000, 200)), (std::vector<std::string>{"a", "b", "c"}));
    const TextBlock styled = Lay("he<b>ll</b>o", 1000, 200);
    const std::vector<LaidOutLine> styledLines = LinesOf(styled);
    ASSERT_EQ(styledLines.size(), 1u);
    ASSERT_EQ(styledLines[0].runs.size(), 3u) << "a word changing style stays one word, in three runs";
    EXPECT_EQ(styledLines[0].runs[1].text, "ll");
}

// Break opportunities of Unicode's line-breaking rules that spaces alone do not give.
TEST(TextLayout, WrapsAfterHyphensAndBetweenIdeographs) {
    const double hyphenated = LinesOf(Lay("a grown-", 1000, 200))[0].width;
    EXPECT_EQ(LineTexts(Lay("a grown-up", hyphenated + 2, 200)),
              (std::vector<std::string>{"a grown-", "up"}));
    const double two = LinesOf(Lay("日本", 1000, 200))[0].width;
    const TextBlock ideographs = Lay("日本語の本", two + 2, 200);
    EXPECT_EQ(LineTexts(ideographs), (std::vector<std::string>{"日本", "語の", "本"}));
    EXPECT_DOUBLE_EQ(ideographs.scale, 1.0) << "wrapped, not shrunk";
}

TEST(TextLayout, ShrinksToFitDownToAQuarter) {
    const TextBlock fits = Lay("a few words here", 120, 200);
    EXPECT_LE(fits.width, 120.5);
    EXPECT_LE(fits.height, 200.5);

    const TextBlock shrunk = Lay("a few words here", 60, 30);
    EXPECT_LT(shrunk.scale, 1.0);
    EXPECT_GE(shrunk.scale, 0.25);
    EXPECT_LE(shrunk.height, 30.5);
    EXPECT_NEAR(LinesOf(shrunk)[0].runs[0].size, 20 * shrunk.scale, 0.01);

    const TextBlock overflow = Lay("unbreakable", 2, 2);
    EXPECT_GE(overflow.scale, 0.25);
    EXPECT_EQ(overflow.lines, 1) << "a word wider than the rectangle keeps a line of its own";
    EXPECT_GT(overflow.width, 2.0) << "past the smallest size it overflows";
    EXPECT_NEAR(LinesOf(overflow)[0].left, (2 - overflow.width) / 2, 0.01) << "evenly on both sides";
}

// The pictures, captions and key table choose their face and alignment: left-aligned lines start
// at the rectangle's left whatever their width, and a monospaced family gives every character
// the same advance, so a table set with spaces lines up.
TEST(TextLayout, AFaceOfTheCallersChoiceAndLeftAlignedLines) {
    const TextFace mono{"DejaVu Sans Mono,monospace", TextAlign::Left};
    const TextBlock left = LayOutText(ParseRichText("a\nmuch longer line", 20), 1000, 200, {}, mono);
    const std::vector<LaidOutLine> lines = LinesOf(left);
    ASSERT_EQ(lines.size(), 2u);
    for (const LaidOutLine& line : lines)
        EXPECT_NEAR(line.left, 0.0, 0.01) << line.text;
    EXPECT_LT(lines[0].width, lines[1].width / 4);
    EXPECT_EQ(lines[0].runs.at(0).family, "DejaVu Sans Mono");

    struct Case {
        TextFace face;
        bool sameAdvance;
    };
    for (const Case& c : {Case{mono, true}, Case{TextFace{}, false}}) {
        const double narrow = LinesOf(LayOutText(ParseRichText("iiii", 20), 1000, 200, {}, c.face))[0].width;
        const double wide = LinesOf(LayOutText(ParseRichText("WWWW", 20), 1000, 200, {}, c.face))[0].width;
        EXPECT_EQ(std::abs(narrow - wide) < 0.01, c.sameAdvance) << c.face.families;
    }
    EXPECT_NEAR(LinesOf(Lay("a", 1000, 200))[0].left, 500, 20) << "labels stay centred";
}

TEST(TextLayout, InvalidUtf8DoesNotBreakTheDrawing) {
    EXPECT_EQ(ValidUtf8("ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
              "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(ValidUtf8("\xff\xc3 \xc0\xaf \xed\xa0\x80 \xef\xbf\xbf"), "?? ?? ??? ???")
        << "stray, truncated, overlong, surrogate, noncharacter";
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    const TextBlock block = Lay("bad \xff\xfe bytes \xe2\x82", 1000, 200);
    EXPECT_EQ(LineTexts(block), (std::vector<std::string>{"bad ?? bytes ??"}));
    DrawTextBlock(cr.get(), block);
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
}

// The inked pixels of a picture: each band of rows with ink, with its leftmost and rightmost
// inked column.
struct Band {
    int top, bottom, left, right;
};

std::vector<Band> InkBands(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int left = width, right = -1;
        for (int x = 0; x < width; ++x)
            if ((row[x] >> 24) > 64) left = std::min(left, x), right = std::max(right, x);
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back({y, y, left, right});
        inBand = true;
        Band& band = bands.back();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
    }
    return bands;
}

Surface Picture() {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 200), cairo_surface_destroy);
    return surface;
}

// What the labels drew before: cairo's toy text, one face, advances without kerning.
Surface ToyText(const char* text, double size) {
    Surface surface = Picture();
    cairo_t* cr = cairo_create(surface.get());
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    cairo_move_to(cr, (600 - extents.x_advance) / 2, 100);
    cairo_show_text(cr, text);
    cairo_destroy(cr);
    return surface;
}

Surface PangoText(const char* text, double size, double width = 600) {
    Surface surface = Picture();
    cairo_t* cr = cairo_create(surface.get());
    cairo_translate(cr, (600 - width) / 2, 0);
    DrawTextBlock(cr, Lay(text, width, 200, static_cast<float>(size)));
    cairo_destroy(cr);
    return surface;
}

TEST(TextLayoutPixels, KernedPairsCloseUpAndTheRestDrawsAsBefore) {
    // No kerning pairs: the same ink, to the pixel, as the toy text drew.
    const std::vector<Band> toyPlain = InkBands(ToyText("HHHHHH", 40).get());
    const std::vector<Band> pangoPlain = InkBands(PangoText("HHHHHH", 40).get());
    ASSERT_EQ(toyPlain.size(), 1u);
    ASSERT_EQ(pangoPlain.size(), 1u);
    EXPECT_NEAR(pangoPlain[0].right - pangoPlain[0].left, toyPlain[0].right - toyPlain[0].left, 1);
    EXPECT_NEAR(pangoPlain[0].bottom - pangoPlain[0].top, toyPlain[0].bottom - toyPlain[0].top, 1);
    // "AV" and "To" are kerned in the face's tables: Pango closes them up, the toy text did not.
    const std::vector<Band> toyKerned = InkBands(ToyText("AVAVAV To", 40).get());
    const std::vector<Band> pangoKerned = InkBands(PangoText("AVAVAV To", 40).get());
    ASSERT_EQ(toyKerned.size(), 1u);
    ASSERT_EQ(pangoKerned.size(), 1u);
    EXPECT_LT(pangoKerned[0].right - pangoKerned[0].left, toyKerned[0].right - toyKerned[0].left - 8);
}

TEST(TextLayoutPixels, AHyphenatedWordWrapsAfterItsHyphen) {
    // Wide enough for "a grown-" but not for "a grown-up": before, "grown-up" was one word and
    // went to the second line whole, leaving "a" alone on the first.
    const double hyphenated = LinesOf(Lay("a grown-", 1000, 200, 40))[0].width;
    const std::vector<Band> bands = InkBands(PangoText("a grown-up", 40, hyphenated + 2).get());
    ASSERT_EQ(bands.size(), 2u);
    const std::vector<Band> alone = InkBands(ToyText("a", 40).get());
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_GT(bands[0].right - bands[0].left, 4 * (alone[0].right - alone[0].left))
        << "the first line is 'a grown-'";
    EXPECT_GT(bands[0].right - bands[0].left, bands[1].right - bands[1].left) << "the second is 'up'";
}

TEST(TextLayoutPixels, AnotherScriptDrawsFromAFallbackFontInsteadOfBoxes) {
    const TextBlock block = Lay("Hi 日本語", 1000, 200, 40);
    const std::vector<LaidOutLine> lines = LinesOf(block);
    ASSERT_EQ(lines.size(), 1u);
    bool fellBack = false;
    for (const LaidOutRun& run : lines[0].runs) {
        EXPECT_FALSE(run.missingGlyphs) << run.text << " in " << run.family;
        if (run.text.find("日本語") != std::string::npos) {
            EXPECT_NE(run.family, "DejaVu Sans") << "DejaVu Sans has no ideographs";
            fellBack = true;
        } else {
            EXPECT_EQ(run.family, "DejaVu Sans") << run.text;
        }
    }
    EXPECT_TRUE(fellBack);
    // The ideographs are drawn, and not as the face's empty boxes: boxes are as wide as they are
    // tall and hollow; the characters' ink differs from one to the next.
    const std::vector<Band> bands = InkBands(PangoText("日本語", 40).get());
    ASSERT_EQ(bands.size(), 1u);
    const std::vector<Band> boxes = InkBands(ToyText("日本語", 40).get());
    ASSERT_EQ(boxes.size(), 1u);
    Surface drawn = PangoText("日本語", 40), toy = ToyText("日本語", 40);
    const int stride = cairo_image_surface_get_stride(drawn.get());
    const unsigned char* a = cairo_image_surface_get_data(drawn.get());
    const unsigned char* b = cairo_image_surface_get_data(toy.get());
    int differing = 0;
    for (int i = 0; i < stride * 200; i += 4)
        differing += (a[i + 3] > 64) != (b[i + 3] > 64);
    EXPECT_GT(differing, 200) << "the fallback's glyphs, not the toy text's boxes";
}

} // namespace
} // namespace engine::test
