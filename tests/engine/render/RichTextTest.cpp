// Rich text read into styled runs: the characters are the label's plain text, the tags set the
// style, and text wraps and shrinks into its rectangle.

#include "engine/render/RichText.h"

#include "engine/render/TextLayout.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine::test {
namespace {

// Drops the styles and keeps the characters in run order, so a parse can be compared with plain
// text.
std::string Joined(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& run : runs)
        out += run.text;
    return out;
}

// Checks that ParseRichText and TextLabel::StripRichText agree, without spelling out the text they
// should give. A change to which tags count as markup has to be made to both, or the strings here
// with unknown, unclosed or stray tags will differ.
TEST(RichText, CharactersAreThePlainText) {
    const char* texts[] = {
        "plain",
        "<b>bold</b> and <i>italic</i><br>next",
        "<color=#ff0000>red</color> <size=150%>big</size>",
        "a < b > c",
        "<unknown>kept</unknown>",
        "<b unclosed",
        "<<b>>",
        "<noparse><b>literal</b></noparse><b>x</b>",
        "<>",
        "<B>upper</B>",
        "</b>stray close",
        "<#FF8800>orange</color>",
    };
    for (const char* text : texts)
        EXPECT_EQ(Joined(ParseRichText(text, 36.0f)), TextLabel::StripRichText(text)) << text;
}

TEST(RichText, TagsSetTheStyleAndNest) {
    const auto runs =
        ParseRichText("a<b>b<i>c</i></b><color=#FF000080>d<color=blue>e</color>f</color><size=50%>g<size=+4>h"
                      "</size></size><size=20px>i</size><color=nonsense>j</color><size=x>k",
                      36.0f);
    // Must stop on a different count, because the loop below indexes the ten rows of want by run
    // number. The input has eleven letters, but j and k share a style and come back as one run.
    ASSERT_EQ(runs.size(), 10u) << Joined(runs);
    struct Want {
        std::string text;
        bool bold, italic;
        std::optional<Color> color;
        float size;
    };
    // Traced from a base size of 36: 50% gives 18, and the +4 nested inside it gives 36 + 4 = 40,
    // not 22. The 80 at the end of #FF000080 is alpha, 128 / 255. Closing blue brings back the
    // enclosing translucent red for f, so colours have to be stacked rather than reset.
    const Want want[] = {{"a", false, false, std::nullopt, 36},
                         {"b", true, false, std::nullopt, 36},
                         {"c", true, true, std::nullopt, 36},
                         {"d", false, false, Color(1, 0, 0, 128.0f / 255.0f), 36},
                         {"e", false, false, Color(0, 0, 1, 1), 36},
                         {"f", false, false, Color(1, 0, 0, 128.0f / 255.0f), 36},
                         {"g", false, false, std::nullopt, 18},
                         {"h", false, false, std::nullopt, 40}, // the offset is from the label's size
                         {"i", false, false, std::nullopt, 20},
                         // a bad value keeps the style as it was until its closing tag
                         {"jk", false, false, std::nullopt, 36}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, want[i].text) << i;
        EXPECT_EQ(runs[i].style.bold, want[i].bold) << i;
        EXPECT_EQ(runs[i].style.italic, want[i].italic) << i;
        EXPECT_EQ(runs[i].style.color, want[i].color) << i;
        EXPECT_FLOAT_EQ(runs[i].style.size, want[i].size) << i;
    }
}

TEST(RichText, TheColourShorthandColoursUntilItsClose) {
    const auto runs = ParseRichText("<#FF8800>o</color>p", 36.0f);
    ASSERT_EQ(runs.size(), 2u) << Joined(runs);
    // Hex 88 is 136, hence 136 / 255 for green; with no alpha digits the colour is opaque.
    EXPECT_EQ(runs[0].style.color, Color(1, 136.0f / 255.0f, 0, 1));
    // No value means the run sets no colour of its own, which is different from being white or
    // black.
    EXPECT_EQ(runs[1].style.color, std::nullopt);
}

TEST(RichText, ColourAndSizeValues) {
    // With three digits, one digit stands for a whole channel, so F alone is full red.
    EXPECT_EQ(ParseRichTextColor("#F00"), Color(1, 0, 0, 1));
    // Quotes around the value are accepted and ignored.
    EXPECT_EQ(ParseRichTextColor("\"#00ff0080\""), Color(0, 1, 0, 128.0f / 255.0f));
    EXPECT_EQ(ParseRichTextColor("WHITE"), Color(1, 1, 1, 1));
    // Five digits match no hex form, G is not a hex digit, and "reddish" shows that a colour name
    // must match whole, not by its first letters.
    for (const char* bad : {"", "#", "#12345", "#GG0000", "reddish"})
        EXPECT_FALSE(ParseRichTextColor(bad)) << bad;

    // The second argument is the base that relative sizes work from: 1.5 * 20 = 30.
    EXPECT_FLOAT_EQ(*ParseRichTextSize("1.5em", 20), 30.0f);
    // A leading sign makes the value an offset, 20 - 4 = 16, so a size can't be given as a
    // negative number.
    EXPECT_FLOAT_EQ(*ParseRichTextSize("-4", 20), 16.0f);
    EXPECT_FLOAT_EQ(*ParseRichTextSize("0", 20), 1.0f) << "kept to a drawable size";
    // The upper limit is 2000, as the lower one is 1; out-of-range numbers are clamped, while the
    // malformed ones below give no value.
    EXPECT_FLOAT_EQ(*ParseRichTextSize("1e9", 20), 2000.0f);
    // "nan" and "inf" need refusing explicitly if the number is read by a standard parser such as
    // strtod, which accepts both.
    for (const char* bad : {"", "px", "%", "+", "big", "nan", "inf", "12pt"})
        EXPECT_FALSE(ParseRichTextSize(bad, 20)) << bad;
}

// Gives the tests a cairo context to measure text with. The 64 by 64 surface does not limit the
// layout, whose rectangle is passed to Lay.
class TextLayoutTest : public ::testing::Test {
protected:
    TextLayoutTest()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64), cairo_surface_destroy),
          cr_(cairo_create(surface_.get()), cairo_destroy) {}

    TextBlock Lay(const std::string& text, double width, double height, float size = 20.0f) {
        return LayOutText(cr_.get(), ParseRichText(text, size), width, height);
    }

    // Declared before cr_, which is created from it; members are destroyed in reverse, so the
    // context goes first.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
};

TEST_F(TextLayoutTest, WrapsAtSpacesBreaksLinesAndCentres) {
    const TextBlock one = Lay("one two three", 1000, 200);
    EXPECT_EQ(one.lines, 1);
    EXPECT_DOUBLE_EQ(one.scale, 1.0);
    ASSERT_EQ(one.pieces.size(), 3u);
    EXPECT_NEAR(one.pieces.front().x, (1000 - one.width) / 2, 1e-9) << "centred";

    // The line's width less the distance from the first piece to the third leaves the width of the
    // third. With pieces at 400 and 500 and a line width of 150, "three" is 50 wide. Deriving it
    // keeps the test independent of the installed font.
    const double widest = one.width - (one.pieces[2].x - one.pieces[0].x); // "three"
    const TextBlock narrow = Lay("one two three", widest + 2, 200);
    EXPECT_EQ(narrow.lines, 3) << "each word on its own line";
    EXPECT_DOUBLE_EQ(narrow.scale, 1.0);
    // Baselines grow downwards, so a later line has the larger value.
    EXPECT_LT(narrow.pieces[0].baseline, narrow.pieces[1].baseline);

    // A br tag and a newline character both end a line, so two breaks make three lines.
    const TextBlock broken = Lay("a<br>b\nc", 1000, 200);
    EXPECT_EQ(broken.lines, 3);
    const TextBlock styled = Lay("he<b>ll</b>o", 1000, 200);
    ASSERT_EQ(styled.pieces.size(), 3u) << "a word changing style stays one word";
    // The style change splits the word into three pieces, but no space separates them, so they
    // have to stay on one line.
    EXPECT_EQ(styled.pieces[0].baseline, styled.pieces[2].baseline);
}

TEST_F(TextLayoutTest, ShrinksToFitDownToAQuarter) {
    const TextBlock fits = Lay("a few words here", 120, 200);
    EXPECT_LE(fits.width, 120.5);
    EXPECT_LE(fits.height, 200.5);

    const TextBlock shrunk = Lay("a few words here", 60, 30);
    EXPECT_LT(shrunk.scale, 1.0);
    EXPECT_GE(shrunk.scale, 0.25);
    EXPECT_LE(shrunk.height, 30.5);
    // The scale is already applied to the piece's style: at a scale of 0.5 the size would be 10.
    // Drawing code must not multiply by it again.
    EXPECT_FLOAT_EQ(shrunk.pieces[0].style.size, static_cast<float>(20 * shrunk.scale));

    // One word with no space to wrap at, in a 2 by 2 rectangle. Shrinking stops at a quarter, a
    // size of 5, and the text is left wider than its rectangle.
    const TextBlock overflow = Lay("unbreakable", 2, 2);
    EXPECT_GE(overflow.scale, 0.25);
    EXPECT_GT(overflow.width, 2.0) << "past the smallest size it overflows";
}

TEST_F(TextLayoutTest, InvalidUtf8DoesNotBreakTheDrawing) {
    // Well-formed sequences of two, three and four bytes pass through unchanged.
    EXPECT_EQ(ValidUtf8("ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
              "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
    // One question mark replaces one bad byte, so the length stays the same: the two-byte overlong
    // form gives two, the surrogate three. The last group is correctly encoded but stands for
    // U+FFFF, and is replaced too.
    EXPECT_EQ(ValidUtf8("\xff\xc3 \xc0\xaf \xed\xa0\x80 \xef\xbf\xbf"), "?? ?? ??? ???")
        << "stray, truncated, overlong, surrogate, noncharacter";
    const TextBlock block = Lay("bad \xff\xfe bytes \xe2\x82", 1000, 200);
    DrawTextBlock(cr_.get(), block, Color(1, 1, 1, 1), 1.0f);
    // cairo keeps the first error in the context, and text that is not valid UTF-8 sets one.
    // Success here means the bad bytes were replaced before they reached it.
    EXPECT_EQ(cairo_status(cr_.get()), CAIRO_STATUS_SUCCESS);
}

} // namespace
} // namespace engine::test
