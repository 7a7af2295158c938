/*
 * Parses a whole document in one pass by recursive descent, building a tree of elements that owns
 * its strings. ParseXml makes a Parser for the one text, and Document returns either the finished
 * root or the error, never a partial tree. The reading methods share the cursor pos_: each expects
 * it at the start of its construct and leaves it just past the end on success. On failure they
 * return false up the whole call chain, with the message already stored by Fail.
 */
#include "engine/tracking/XmlReader.h"

#include <cstdio>

namespace engine {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from 0x80 up count as name characters, so UTF-8 names pass through without being decoded.
// The cast matters where char is signed, since such bytes would compare as negative.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<XmlElement> Document(std::string& error) {
        XmlElement root;
        const bool ok = ReadDocument(root);
        if (!ok) {
            error = error_;
            return std::nullopt;
        }
        return root;
    }

private:
    bool ReadDocument(XmlElement& root) {
        // The whole text is scanned before any parsing, so a control character is reported ahead
        // of any syntax error, even one on an earlier line. The later steps need no such test of
        // their own.
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const auto c = static_cast<unsigned char>(text_[i]);
            if (c < 0x20 && !IsSpace(text_[i])) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", c);
                return Fail(i, std::string("control character ") + code);
            }
        }
        // Skips the three bytes of a UTF-8 byte order mark, which would otherwise read as text
        // outside the root element.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        // The character after "<?xml" must be a blank or '?'. A name that merely begins that way,
        // such as "<?xml-stylesheet", falls through to Misc and is refused as a processing
        // instruction.
        if (Ahead("<?xml") && pos_ + 5 < text_.size() && (IsSpace(text_[pos_ + 5]) || text_[pos_ + 5] == '?'))
            if (!Declaration()) return false;
        if (!Misc()) return false;
        if (AtEnd()) return Fail(pos_, "no root element");
        if (text_[pos_] != '<') return Fail(pos_, "text outside the root element");
        if (!Element(root, 1)) return false;
        if (!Misc()) return false;
        if (!AtEnd())
            return Fail(pos_, text_[pos_] == '<' ? "a second root element" : "text after the root element");
        return true;
    }

    bool Declaration() {
        const std::size_t start = pos_;
        pos_ += 5;
        // A scratch element lets the declaration share Attribute with ordinary tags, including its
        // quoting rules and its refusal of duplicates.
        XmlElement declaration;
        declaration.name = "?xml";
        for (;;) {
            const bool spaced = SkipSpace();
            if (Ahead("?>")) {
                pos_ += 2;
                break;
            }
            if (AtEnd()) return Fail(start, "unclosed XML declaration");
            if (!spaced) return Fail(pos_, "expected whitespace before an attribute in the XML declaration");
            if (!Attribute(declaration)) return false;
        }
        for (const XmlAttribute& a : declaration.attributes) {
            if (a.name == "version") {
                if (a.value != "1.0")
                    return Fail(start, "XML version '" + a.value + "' is not supported (1.0)");
            } else if (a.name == "encoding") {
                if (a.value != "UTF-8" && a.value != "utf-8")
                    return Fail(start, "encoding '" + a.value + "' is not supported (UTF-8)");
            } else if (a.name != "standalone") {
                return Fail(start, "unknown attribute '" + a.name + "' in the XML declaration");
            }
        }
        return true;
    }

    // Blanks and comments between elements.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (Ahead("<!--")) {
                if (!Comment()) return false;
            } else if (Ahead("<?")) {
                return Fail(pos_, "processing instructions are not supported");
            } else if (Ahead("<!")) {
                return Fail(pos_, "'<!' declarations are not supported, only comments");
            } else {
                return true;
            }
        }
    }

    bool Comment() {
        const std::size_t start = pos_;
        // The search starts past the four characters of "<!--", so the opening dashes cannot serve
        // as the closing ones: "<!-->" alone is unclosed.
        const std::size_t end = text_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return Fail(start, "unclosed comment");
        if (text_.substr(pos_ + 4, end - pos_ - 4).find("--") != std::string_view::npos)
            return Fail(start, "'--' inside a comment");
        pos_ = end + 3;
        return true;
    }

    // Reads one element with everything in it, from its '<' to just past its end tag or "/>". Each
    // nesting level is one recursive call, and the root has depth 1.
    bool Element(XmlElement& element, int depth) {
        const std::size_t start = pos_;
        ++pos_; // '<'
        element.name = Name();
        element.line = LineAt(start);
        if (element.name.empty()) return Fail(pos_, "expected an element name after '<'");
        const std::string tag = "<" + element.name + ">";
        for (;;) {
            // Blanks are optional before '>' or "/>" but required before an attribute, so
            // a="1"b="2" is refused at the b.
            const bool spaced = SkipSpace();
            if (AtEnd()) return Fail(start, "unclosed start tag " + tag);
            if (Ahead("/>")) {
                pos_ += 2;
                return true;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                break;
            }
            if (!spaced) return Fail(pos_, "expected whitespace before an attribute in " + tag);
            if (!Attribute(element)) return false;
        }
        for (;;) {
            SkipSpace();
            if (AtEnd()) return Fail(start, tag + " is not closed");
            if (Ahead("</")) {
                // Kept so that a wrong end tag is reported where it begins; the message adds the
                // line of the start tag it should match.
                const std::size_t close = pos_;
                pos_ += 2;
                const std::string name = Name();
                SkipSpace();
                if (name != element.name || AtEnd() || text_[pos_] != '>')
                    return Fail(close, "expected </" + element.name + "> to close " + tag + " of line " +
                                           std::to_string(element.line));
                ++pos_;
                return true;
            }
            // The longer openings are tested first. A bare '<' test placed earlier would take
            // comments and CDATA for child elements.
            if (Ahead("<!--")) {
                if (!Comment()) return false;
            } else if (Ahead("<![CDATA[")) {
                return Fail(pos_, "CDATA sections are not supported");
            } else if (Ahead("<!") || Ahead("<?")) {
                return Fail(pos_, "only elements and comments may appear inside " + tag);
            } else if (text_[pos_] == '<') {
                // Tested before the recursion, so an element at depth 32 may exist but may not
                // hold a child element.
                if (depth >= kXmlMaxDepth)
                    return Fail(pos_, "elements nest deeper than " + std::to_string(kXmlMaxDepth));
                element.children.emplace_back();
                // The child is filled in place. The reference into children stays valid because
                // the recursive call adds only to the child's own list, not to this one.
                if (!Element(element.children.back(), depth + 1)) return false;
            } else {
                return Fail(pos_, "text is not allowed inside " + tag);
            }
        }
    }

    bool Attribute(XmlElement& element) {
        const std::size_t start = pos_;
        XmlAttribute attribute;
        attribute.name = Name();
        // Both callers have ruled out the end of the text, and an empty name leaves the cursor
        // where it was, so there is a character here to quote.
        if (attribute.name.empty())
            return Fail(pos_, "unexpected '" + std::string(1, text_[pos_]) + "' in <" + element.name + ">");
        SkipSpace();
        if (AtEnd() || text_[pos_] != '=') return Fail(pos_, "expected '=' after '" + attribute.name + "'");
        ++pos_;
        SkipSpace();
        const char quote = AtEnd() ? '\0' : text_[pos_];
        if (quote != '"' && quote != '\'')
            return Fail(pos_, "the value of '" + attribute.name + "' must be quoted with \" or '");
        // Only the same kind of quote ends the value, so "it's" may hold an apostrophe.
        const std::size_t end = text_.find(quote, pos_ + 1);
        if (end == std::string_view::npos) return Fail(pos_, "unclosed value of '" + attribute.name + "'");
        // The offset of the value's first character goes along, so Decode can report errors at
        // their place in the whole text.
        if (!Decode(text_.substr(pos_ + 1, end - pos_ - 1), pos_ + 1, attribute)) return false;
        pos_ = end + 1;
        if (element.Attribute(attribute.name))
            return Fail(start, "'" + attribute.name + "' is given twice in <" + element.name + ">");
        element.attributes.push_back(std::move(attribute));
        return true;
    }

    bool Decode(std::string_view raw, std::size_t at, XmlAttribute& attribute) {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '<') return Fail(at + i, "'<' in the value of '" + attribute.name + "'");
            if (IsSpace(c)) {
                // Each blank becomes one space; runs are not shortened.
                attribute.value += ' ';
                continue;
            }
            if (c != '&') {
                attribute.value += c;
                continue;
            }
            // For "a&lt;b" the '&' is at 1 and the ';' at 4, which gives the name "lt". Setting i
            // to 4 resumes the loop at 'b'. The replacement is not scanned again, so "&amp;lt;"
            // decodes to "&lt;" and stops there.
            const std::size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos)
                return Fail(at + i, "'&' in the value of '" + attribute.name + "' must start an entity");
            const std::string_view name = raw.substr(i + 1, semi - i - 1);
            if (name.starts_with('#')) return Fail(at + i, "character references (&#...;) are not supported");
            bool known = false;
            for (const auto& [entity, replacement] : kEntities)
                if (name == entity) {
                    attribute.value += replacement;
                    known = true;
                }
            if (!known) return Fail(at + i, "unknown entity '&" + std::string(name) + ";'");
            i = semi;
        }
        return true;
    }

    // Returns an empty string without moving when no name starts here; callers take that as the
    // failure.
    std::string Name() {
        const std::size_t start = pos_;
        if (AtEnd() || !IsNameStart(text_[pos_])) return {};
        while (!AtEnd() && IsNameChar(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    bool SkipSpace() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsSpace(text_[pos_]))
            ++pos_;
        return pos_ > start;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The cursor never passes the end of the text, which substr needs: beyond it, substr would
    // throw. At the end itself the rest is empty and the answer is false.
    bool Ahead(std::string_view what) const { return text_.substr(pos_).starts_with(what); }

    // Lines are counted forward from the last position asked about; an earlier one recounts.
    int LineAt(std::size_t pos) {
        if (pos < linePos_) {
            linePos_ = 0;
            line_ = 1;
        }
        for (; linePos_ < pos && linePos_ < text_.size(); ++linePos_)
            if (text_[linePos_] == '\n') ++line_;
        return line_;
    }

    bool Fail(std::size_t pos, const std::string& what) {
        // The first message is kept. The return value is always false, so a caller can report and
        // give up in one statement.
        if (error_.empty()) error_ = "line " + std::to_string(LineAt(pos)) + ": " + what;
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t linePos_ = 0;
    int line_ = 1;
    std::string error_;
};

} // namespace

const std::string* XmlElement::Attribute(std::string_view attributeName) const {
    for (const XmlAttribute& a : attributes)
        if (a.name == attributeName) return &a.value;
    return nullptr;
}

// The parser only views the text, but the returned tree copies what it needs and may outlive it.
// The error string is left as it was on success.
std::optional<XmlElement> ParseXml(std::string_view text, std::string& error) {
    return Parser(text).Document(error);
}

} // namespace engine
