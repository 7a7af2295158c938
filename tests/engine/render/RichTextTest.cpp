// Rich text read into styled runs: the characters are the label's plain text, and the tags set
// the style (TextLayoutTest.cpp lays the runs out).

#include "engine/render/RichText.h"

#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace engine::test
