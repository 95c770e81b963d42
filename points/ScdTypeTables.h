#pragma once
// The data types of an SCD file's templates as the import walks them, in compact tables: each
// LNodeType (id) with its DO children (name, type); each DOType (id, cdc) with its DA children
// (name, fc, bType, type) and its SDO children (name, type); each DAType (id) with its BDA
// children (name, bType, type). Only direct children count, each element named as the tree
// matches names (the part after a namespace prefix), each attribute the first of its name with
// its value as the tree hands it out (missing: empty). Every text lies in one arena; a type is
// found by its id without regard to ASCII case, the first of an id in the file standing for it.
//
// The tables are filled from the templates' bytes in the scan that judges them (Read), or from
// a parsed tree (Fill) when the file was loaded whole, so that the walk reads one form only.
#include "scl/CtBase.h"
#include "scl/ElementFilter.h"
#include "scl/XmlReader.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace points {

class CScdTypeTables {
public:
    // A text: its place among the texts of the tables (0: the empty text). A text the entries
    // repeat is mostly held once.
    using Text = std::uint32_t;
    // A DO, DA, SDO or BDA: the texts its kind has (the others empty).
    struct Child {
        Text name, type, fc, bType;
    };
    // A type: its id, where its children start among those of its kind, its place among the types
    // of its kind, and its id's hash. (Files of a million empty types hold their entries only.)
    struct Type {
        Text id;
        std::uint32_t first = 0, index = 0;
        std::uint32_t hash = 0; // of the id, A-Z lower-cased
    };
    enum Kind : std::uint8_t { LNodeTypes, DOTypes, DATypes, kKinds };
    // Children in file order, for range-for.
    struct Children {
        std::deque<Child>::const_iterator from, to;
        std::deque<Child>::const_iterator begin() const { return from; }
        std::deque<Child>::const_iterator end() const { return to; }
    };

    CScdTypeTables() { Clear(); }
    // Empties the tables.
    void Clear();
    // Reads the DataTypeTemplates element the reader stands before (its start tag next), to its
    // end tag: the last event read (an End the caller finishes from, Done, or Fault; the tables
    // are then incomplete and the caller must not use them).
    // With reached, only the types it finds reached are held (the others are passed, and judged).
    scl::CXmlReader::Event Read(scl::CXmlReader& reader, const scl::CUnusedTypes* reached = nullptr);
    // Fills the tables from a parsed DataTypeTemplates element (none: empty tables).
    void Fill(const scl::CtBase& templates);

    // The first type of this kind whose id equals id once A-Z are lower-cased; null when none.
    const Type* Find(Kind kind, std::string_view id) const;
    std::string_view TextOf(Text text) const {
        const Span& span = texts_[text];
        return std::string_view(arena_).substr(span.at, span.size);
    }
    // A type's DOs, DAs or BDAs (kind: the type's), and a DOType's SDOs and class.
    Children ChildrenOf(Kind kind, const Type& type) const;
    Children SubObjects(const Type& doType) const;
    std::string_view Cdc(const Type& doType) const { return TextOf(doTypes_[doType.index].cdc); }

    // The bytes the tables hold (arena, entries and indexes, with their room).
    std::uint64_t HeldBytes() const;

private:
    // What a DOType has besides a type's: its class and where its SDOs start.
    struct DoType {
        Text cdc;
        std::uint32_t subFirst = 0;
    };
    // A text held once for the entries that use it (shared), or one for its entry alone (an id,
    // which mostly is the file's only one).
    Text Add(std::string_view text, bool shared = true);
    Text Append(std::string_view text);
    // A type begins (with its id, and a DOType's class); the tables indexed once all are read.
    void AddType(Kind kind, Text id, Text cdc);
    void AddChild(Kind kind, bool subObject, const Child& child);
    void Index();

    // The texts: their bytes in one arena, where each lies, and the texts met lately by their
    // bytes' hash (0: none).
    struct Span {
        std::uint32_t at = 0, size = 0;
    };
    std::string arena_;
    std::deque<Span> texts_;
    static constexpr std::size_t kRecent = 4096;
    struct Recent {
        Text text = 0;
        std::uint32_t tag = 0;
    };
    std::array<Recent, kRecent> recent_{};
    // In blocks, not one array: a table of millions of entries grows without being copied.
    std::deque<Type> types_[kKinds];
    std::deque<DoType> doTypes_;
    std::deque<Child> children_[kKinds];
    std::deque<Child> subObjects_;
    // Open addressing by the lower-cased id's hash: a type's index + 1, 0 for a free slot.
    std::vector<std::uint32_t> slots_[kKinds];
};

} // namespace points
