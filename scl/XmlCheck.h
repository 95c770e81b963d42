#pragma once
// Judges bytes as a conforming XML parser with namespaces judges them, for what the tree parser
// lets through: a bare "&" or "]]>" in text, "<" in an attribute value, "--" in a comment, a
// duplicated attribute (by name or by namespace and local name), a name of two colons or a prefix
// no declaration binds, a reference to an entity nobody declared, an XML declaration elsewhere
// than at the start, and characters XML does not allow written as they are (U+FFFE, U+FFFF, 0x01).
// The pull reader (XmlReader.h) driven to the end with nothing read: one pass over the bytes
// whatever their nesting, holding the names of the open elements and the namespace declarations
// in scope.
//
// The bytes are UTF-8 (valid, as the reader has checked before), or a GBK-family encoding whose
// characters outside ASCII count as characters any name or text may hold.
#include "scl/XmlReader.h"

#include <string_view>

namespace scl {

// A whole document (a declaration, a document type, one root element, comments and instructions);
// root, when given, gets what the root element's children inherit.
XmlFault CheckXmlDocument(std::string_view bytes, bool gbk, XmlContext* root = nullptr);
// One element, its start tag to its end tag, as a child of the root of a document of context.
XmlFault CheckXmlElement(std::string_view bytes, bool gbk, const XmlContext& context);

} // namespace scl
