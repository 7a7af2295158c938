#pragma once
// A small, strict reader for the XML the tracker's datasets are written in: an optional
// declaration, comments, elements with attributes, and nothing else. Text content, CDATA,
// doctypes, processing instructions and character references other than the five named
// entities are refused, so a file either reads exactly as written or not at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct XmlAttribute {
    std::string name;
    std::string value; // entities decoded, tabs and line breaks turned into spaces
};

struct XmlElement {
    std::string name;
    int line = 0; // where its start tag begins, from 1
    std::vector<XmlAttribute> attributes;
    std::vector<XmlElement> children;

    const std::string* Attribute(std::string_view attributeName) const;
};

// Elements nest at most this deep; deeper documents are refused rather than risk the stack.
inline constexpr int kXmlMaxDepth = 32;

// The document's root element. On failure `error` is "line N: what is wrong".
std::optional<XmlElement> ParseXml(std::string_view text, std::string& error);

} // namespace engine
