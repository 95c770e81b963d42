#pragma once
// A pull reader over the bytes of an XML document or of one element: a single scan yields the
// start tags (name and attributes as written, a value decoded on request), the end tags and the
// texts, and judges the bytes as a conforming XML parser with namespaces judges them in that same
// scan. No tree: it holds the names of the open elements, the namespace declarations in scope and
// the attributes of the current start tag, nothing of what it has passed.
//
// The bytes are UTF-8 (valid, as the caller has checked before), or a GBK-family encoding whose
// characters outside ASCII count as characters any name or text may hold.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scl {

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

// One attribute of a start tag as written: its name and its value between the quotes.
struct XmlAttribute {
    std::string_view name, value;
    std::size_t at;    // offset of the name
    std::size_t colon; // in the name, npos without one
    // The reader that read the value knows it is handed out as written (no blank, reference or
    // GBK-family character in it). False says nothing (the value is looked at when asked for).
    bool plain = false;
    std::string_view Prefix() const {
        return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    }
    std::string_view Local() const { return colon == std::string_view::npos ? name : name.substr(colon + 1); }
};

// What a reader holds, in counts that do not grow with what it has passed: the most elements
// open at once, the most attributes and namespace declarations in scope at once, and the bytes
// of its own storage (the open elements, bindings, attributes and declared entities).
struct XmlReadCounts {
    std::size_t peakDepth = 0;
    std::size_t peakAttributes = 0;
    std::size_t peakBindings = 0;
    std::size_t heldBytes = 0;
};

namespace detail {
// The first byte at or after from that ends a run of character data (quoted: of an attribute
// value in quotes) as the reader finds it, its first sixteen bytes one at a time and the rest
// sixteen at a time where the processor allows; the size when there is none. Bytes that end a run: control
// characters other than blanks, '<', '&',
// ']', in UTF-8 the lead byte 0xEF, in GBK-family text every byte from 0x81 to 0xFE, and quoted,
// the quotes.
std::size_t XmlRunEnd(std::string_view bytes, std::size_t from, bool gbk, bool quoted);
} // namespace detail

class CXmlReader {
public:
    enum class Event : std::uint8_t {
        Start, // a start tag (an empty element's too: no End follows it)
        End,   // an end tag
        Text,  // character data between markup (references as written) or a CDATA section's
        Done,  // the document or element ended as XML allows
        Fault, // the bytes break a rule: Fault() says where and why; Next gives Fault again
    };

    // A whole document: a declaration, a document type, one root element, comments and
    // instructions.
    CXmlReader(std::string_view bytes, bool gbk);
    // One element, its start tag to its end tag, as a child of the root of a document of context.
    CXmlReader(std::string_view bytes, bool gbk, const XmlContext& context);
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Text events are given only when asked for (by default the texts are judged and passed).
    void SetTextReported(bool reported);
    // Filled, at the root's start tag, with what the root's children inherit.
    void SetRootContext(XmlContext* root);

    Event Next();
    // Passes over what the element of the last Start event holds, to its end tag, judging it:
    // End (the element's end tag is the current event), or Fault. An empty element gives End
    // at once.
    Event SkipElement();
    // Passes over everything to the end: Done or Fault.
    Event Finish();

    // At Start and End: the element's qualified name, and its depth (the root is 1).
    std::string_view Name() const { return *name_; }
    std::size_t Depth() const { return *depth_; }
    // At Start: the tag ends with "/>".
    bool IsEmpty() const { return *empty_; }
    // At Start: its attributes as written, in order; the first of a name, or null.
    const std::vector<XmlAttribute>& Attributes() const { return *attributes_; }
    const XmlAttribute* Attribute(std::string_view name) const;
    // An attribute's value as the SCL reader hands it out: blanks made spaces, references
    // expanded, and GBK-family text converted to UTF-8.
    std::string Value(const XmlAttribute& attribute) const;
    // Value appended to out, without a text of its own when it needs no change.
    void AppendValue(const XmlAttribute& attribute, std::string& out) const;
    // Value as a view: of the bytes as written when it needs no change, otherwise of room, which
    // it is put in.
    std::string_view ValueView(const XmlAttribute& attribute, std::string& room) const {
        return attribute.plain ? attribute.value : ConvertedView(attribute, room);
    }
    // At Text: the character data as the SCL reader's tree holds it, appended to out: line ends
    // made "\n", references expanded (not in a CDATA section), GBK-family text converted to UTF-8,
    // and nothing of a text of blanks alone between markup (the tree keeps none).
    void AppendCharacterData(std::string& out) const;
    // The bytes are read as a GBK-family encoding.
    bool IsGbk() const;
    // The namespace URI a prefix is bound to where the current event stands ("" for the default
    // namespace when none is declared); false when no declaration binds it.
    bool NamespaceOf(std::string_view prefix, std::string_view& uri) const;
    // At Text: the bytes as written, and whether they are a CDATA section's.
    std::string_view Text() const;
    bool IsCData() const;

    // Where the scan stands (a byte offset): everything before it has been judged.
    std::size_t Position() const;
    // The document declared a document type.
    bool HasDocumentType() const;
    const XmlFault& Fault() const;
    XmlReadCounts Counts() const;

    class CScanner;

private:
    // ValueView of a value not taken as written when read.
    std::string_view ConvertedView(const XmlAttribute& attribute, std::string& room) const;
    // Where the scanner holds the current event's name, depth, emptiness and attributes: read
    // there by the calls above, made for every element, without a call into the scanner.
    void PointAtEvent();

    std::unique_ptr<CScanner> scanner_;
    const std::string_view* name_ = nullptr;
    const std::size_t* depth_ = nullptr;
    const bool* empty_ = nullptr;
    const std::vector<XmlAttribute>* attributes_ = nullptr;
};

} // namespace scl
