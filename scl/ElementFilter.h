#pragma once
// Leaves out of an element's bytes, before they are parsed, the elements below it that its reader
// never looks at, so that the parsed tree holds what is read and nothing else: a logical node
// padded with a million empty elements costs the bytes of the padding, not a tree node for each.
//
// What is read is told by a rule over element names: each element has a state (the streamed
// element 0), and the rule gives the state of each child and whether the reader reads it. A child
// that is not read is still looked through for elements below it that are (a data-set member deep
// in an element of no interest); it is kept, as a path to them, only when one of them is found.
//
// Whatever is left out is still checked by the caller's parser, a run of whole sibling elements
// at a time (a big element as its start tag with its end tag, and its content in runs), so that
// a file is accepted or refused as when parsed whole. Where the bytes hold what this filter does
// not follow as the parser does (a NUL byte, a document type or markup declaration, a comment or
// section that does not end), nothing is left out and the caller parses them whole.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scl {

struct KeptChild {
    std::uint8_t state = 0;
    bool kept = false;
};

// The state of a child element whose name (after its last ':') is localName, below an element in
// parentState, and whether the reader reads it.
using KeepRule = KeptChild (*)(std::uint8_t parentState, std::string_view localName);

// A rule that may also read the child's start tag as written (its attributes, StartTagAttribute).
class CKeepRule {
public:
    virtual ~CKeepRule() = default;
    virtual KeptChild Child(std::uint8_t parentState, std::string_view localName,
                            std::string_view startTag) const = 0;
};

// A rule of element names alone.
class CNameRule final : public CKeepRule {
public:
    explicit CNameRule(KeepRule rule) : rule_(rule) {}
    KeptChild Child(std::uint8_t parentState, std::string_view localName, std::string_view) const override {
        return rule_(parentState, localName);
    }

private:
    KeepRule rule_;
};

// The value of the first attribute named name (compared byte for byte) of a start tag as written:
// 1 and the value as it stands in the file (references not expanded), 0 when the tag has none, -1
// when the tag is not written plainly enough to tell.
int StartTagAttribute(std::string_view startTag, std::string_view name, std::string_view& value);

// The bytes d[0, n) of one element, with the elements the rule does not keep taken out in place;
// returns the length left. check(bytes) parses a run of what is taken out as a fragment (whole
// elements with text between them); false from it, or bytes the filter does not follow, return
// npos and leave the bytes as they were (the caller parses them whole). A run is at most
// kCheckedRunBytes long unless it is longer alone: a single start tag with its end tag, a single
// comment, section, instruction or empty element, or text.
std::size_t LeaveOutUnread(char* d, std::size_t n, const CKeepRule& rule,
                           const std::function<bool(std::string_view bytes)>& check);

// The bytes d[0, n) of one element in state (as the rule's Child gave it), appended to `to` without
// the elements below it the rule does not keep, what is left out checked as LeaveOutUnread checks
// it: 1 when something was left out, 0 when nothing was; -1 when the bytes are not followed or what
// is left out does not check, and then they are appended whole (for the caller's parser to judge).
int AppendKept(const char* d, std::size_t n, const CKeepRule& rule, std::uint8_t state,
               const std::function<bool(std::string_view bytes)>& check, std::string& to);

// The types of a DataTypeTemplates element the import never reaches: the LNodeTypes whose id no
// "lnType" names (see NodeTypeReferences; every one is reached when not told), and the DOTypes and
// DATypes that no "type" attribute of a reached type names, directly or through other types. Ids
// are compared without regard to ASCII case, as the import looks them up, by a hash (two ids of
// one hash are both kept). A type whose id is written with a character reference or a blank the
// parser changes is reached, with what it names; a reference so written makes every type reached.
// What it holds is a few bytes a type, freed but the keys reached once read.
class CUnusedTypes {
public:
    // Reads the templates d[0, n) (one pass); false when every type is to be kept (bytes not
    // followed, a reference not written plainly). nodeTypes (sorted) must outlive the object.
    bool Read(const char* d, std::size_t n, const std::vector<std::uint64_t>* nodeTypes);
    // Whether the child of the templates of this name and start tag is reached (true for what is
    // not an LNodeType, DOType or DAType).
    bool Used(std::string_view localName, std::string_view startTag) const;
    // The same for a child whose first "id" attribute is id as written (null: it has none).
    bool UsedId(std::string_view localName, const std::string_view* id) const;

private:
    struct Type {
        std::uint64_t key = 0;
        std::uint32_t namesFrom = 0; // in names_, up to the next type's
        bool node = false;           // an LNodeType
        bool plain = false;          // its id written plainly
    };
    bool NodeTypeNamed(std::uint64_t key) const;

    bool all_ = true;
    const std::vector<std::uint64_t>* nodeTypes_ = nullptr;
    std::vector<Type> types_;
    std::vector<std::uint64_t> names_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byKey_;
    std::vector<std::uint64_t> reached_; // the keys reached, sorted
};

// The bytes d[0, n) of a DataTypeTemplates element with the types CUnusedTypes finds the import
// never reaches taken out, as LeaveOutUnread takes out what it does not keep.
std::size_t LeaveOutUnreferencedTypes(char* d, std::size_t n,
                                      const std::function<bool(std::string_view bytes)>& check,
                                      const std::vector<std::uint64_t>* nodeTypes = nullptr);

// The values of every "lnType" attribute in d[0, n) (wherever it stands, so more than the IEDs'
// logical nodes name), as CUnusedTypes compares ids: sorted, once each, into keys; false when one
// is not written plainly enough to tell.
bool NodeTypeReferences(const char* d, std::size_t n, std::vector<std::uint64_t>& keys);

inline constexpr std::size_t kCheckedRunBytes = std::size_t{64} << 10;

// The size from which an element is worth filtering: a smaller one's tree is small whatever it
// holds, and the filter reads its bytes once more before they are parsed.
inline constexpr std::size_t kFilteredElementBytes = std::size_t{256} << 10;

} // namespace scl
