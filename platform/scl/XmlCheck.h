#pragma once
// Judges bytes as a conforming XML parser with namespaces judges them, for what the tree parser
// lets through: a bare "&" or "]]>" in text, "<" in an attribute value, "--" in a comment, a
// duplicated attribute (by name or by namespace and local name), a name of two colons or a prefix
// no declaration binds, a reference to an entity nobody declared, an XML declaration elsewhere
// than at the start, and characters XML does not allow written as they are (U+FFFE, U+FFFF, 0x01).
// One pass over the bytes whatever their nesting; it holds the names of the open elements and the
// namespace declarations in scope.
//
// The bytes are UTF-8 (valid, as the reader has checked before), or a GBK-family encoding whose
// characters outside ASCII count as characters any name or text may hold.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::scl {

// What a part of a document inherits from the document around it: the namespace prefixes bound
// on the root element, and the general entities its document type declares.
struct XmlContext {
    std::vector<std::pair<std::string, std::string>> bindings; // prefix -> URI as written
    std::vector<std::string> entities;
    // A reference to an entity not declared is no error where the document type has an external
    // part or a parameter entity reference and the document is not standalone.
    bool undeclaredEntitiesAllowed = false;
};

// Where bytes break the rules, and why (UTF-8 text). content: a character XML does not allow,
// rather than markup.
struct XmlFault {
    std::size_t at = std::string_view::npos;
    std::string what;
    bool content = false;
    explicit operator bool() const { return at != std::string_view::npos; }
};

// A whole document (a declaration, a document type, one root element, comments and instructions);
// root, when given, gets what the root element's children inherit.
XmlFault CheckXmlDocument(std::string_view bytes, bool gbk, XmlContext* root = nullptr);
// One element, its start tag to its end tag, as a child of the root of a document of context.
XmlFault CheckXmlElement(std::string_view bytes, bool gbk, const XmlContext& context);

} // namespace platform::scl
