// The strict XML reader: what it accepts reads exactly as written, everything else is refused
// with the line of the fault.

#include "engine/tracking/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Packs the accepted syntax into one document: a byte order mark, a declaration, comments around
// and inside the root, both quote styles, spaces around '=' and before a closing '>', and the five
// named entities.
TEST(XmlReader, ReadsElementsAttributesAndLinesOfTheSubset) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8'?>\n"
                             "<!-- before -->\n"
                             "<Root a=\"double\" b='single' c = \"x&lt;&gt;&amp;&quot;&apos;y\">\n"
                             "  <!-- inside -->\n"
                             "  <Child d='it\"s' e=\"tab\there\nnext\"/>\n"
                             "  <Child><Leaf/></Child >\n"
                             "</Root>\n"
                             "<!-- after -->\n";
    std::string error;
    // The result is empty on failure, so the ASSERT below must come before root is dereferenced.
    auto root = ParseXml(text, error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(root->line, 3);
    ASSERT_EQ(root->attributes.size(), 3u);
    EXPECT_EQ(*root->Attribute("a"), "double");
    EXPECT_EQ(*root->Attribute("b"), "single");
    EXPECT_EQ(*root->Attribute("c"), "x<>&\"'y");
    // Attribute returns a pointer, null when the name is absent; the checks above dereference it
    // because those attributes are known to be there.
    EXPECT_EQ(root->Attribute("z"), nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    const XmlElement& first = root->children[0];
    EXPECT_EQ(first.line, 5);
    EXPECT_EQ(*first.Attribute("d"), "it\"s");
    // A literal tab or line break inside a value is read as a single space.
    EXPECT_EQ(*first.Attribute("e"), "tab here next");
    EXPECT_TRUE(first.children.empty());
    ASSERT_EQ(root->children[1].children.size(), 1u);
    EXPECT_EQ(root->children[1].children[0].name, "Leaf");
}

TEST(XmlReader, RefusesWhatTheSubsetDoesNotHold) {
    // The text is a std::string because two cases are built at run time. The message is only
    // compared as a prefix, so it may leave out the end of a longer error.
    struct Case {
        std::string text;
        const char* message; // "line N: ..." starts with this
    };
    // One start tag more than the limit, with no closing tags. The depth error has to come first,
    // before the reader gets to the end and finds the elements unclosed.
    std::string nested;
    for (int i = 0; i < kXmlMaxDepth + 1; ++i)
        nested += "<a>";
    const Case cases[] = {
        {"", "line 1: no root element"},
        {"  \n<!-- only a comment -->\n", "line 3: no root element"},
        {"<a>", "line 1: <a> is not closed"},
        {"<a>\n</b>", "line 2: expected </a> to close <a> of line 1"},
        {"<a x=1/>", "line 1: the value of 'x' must be quoted"},
        {"<a x='1\n/>", "line 1: unclosed value of 'x'"},
        {"<a x='1' x=\"2\"/>", "line 1: 'x' is given twice in <a>"},
        {"<a x='1'y='2'/>", "line 1: expected whitespace before an attribute in <a>"},
        {"<a x/>", "line 1: expected '=' after 'x'"},
        {"<a \n 1='2'/>", "line 2: unexpected '1' in <a>"},
        {"<a x='a<b'/>", "line 1: '<' in the value of 'x'"},
        {"<a x='&foo;'/>", "line 1: unknown entity '&foo;'"},
        {"<a x='&#65;'/>", "line 1: character references"},
        {"<a x='fish & chips'/>", "line 1: '&' in the value of 'x' must start an entity"},
        {"<a>\n  hello\n</a>", "line 2: text is not allowed inside <a>"},
        {"<a><![CDATA[x]]></a>", "line 1: CDATA sections are not supported"},
        {"<a><?pi?></a>", "line 1: only elements and comments may appear inside <a>"},
        {"<a/>\n<b/>", "line 2: a second root element"},
        {"<a/> junk", "line 1: text after the root element"},
        {"junk <a/>", "line 1: text outside the root element"},
        {"<!DOCTYPE a>\n<a/>", "line 1: '<!' declarations are not supported"},
        {"<?pi?><a/>", "line 1: processing instructions are not supported"},
        {"<?xml version='1.1'?><a/>", "line 1: XML version '1.1' is not supported"},
        {"<?xml version='1.0' encoding='latin1'?><a/>", "line 1: encoding 'latin1' is not supported"},
        {"<?xml version='1.0'", "line 1: unclosed XML declaration"},
        {"<a>\n<!-- x -- y -->\n</a>", "line 2: '--' inside a comment"},
        {"<a><!-- x", "line 1: unclosed comment"},
        {"<>", "line 1: expected an element name after '<'"},
        {"<a\n b='1'", "line 1: unclosed start tag <a>"},
        {std::string("<a>\n") + '\x01' + "</a>", "line 2: control character 0x01"},
        {nested, "line 1: elements nest deeper than 32"},
    };
    // The trace prints the failing input, since all cases share the same two checks. The error
    // string is new for each case, so no message can carry over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseXml(c.text, error));
        EXPECT_TRUE(error.starts_with(c.message)) << error;
    }
}

// The partner of the nested case above: exactly kXmlMaxDepth levels must pass where one more is
// refused, which pins the limit from both sides.
TEST(XmlReader, NestsUpToItsDepthLimit) {
    std::string text;
    for (int i = 0; i < kXmlMaxDepth; ++i)
        text += "<a>";
    for (int i = 0; i < kXmlMaxDepth; ++i)
        text += "</a>";
    std::string error;
    EXPECT_TRUE(ParseXml(text, error)) << error;
}

} // namespace
} // namespace engine
