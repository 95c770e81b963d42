#pragma once
// The data-set members of one IED (the FCDA references "ldInst/prefix lnClass lnInst$fc$doName$
// daName") and the test whether a point belongs to one of them. A point belongs when its reference
// equals a member (without regard to case), or when the member names a whole part of it: the
// member, without the "$" an FCDA without daName leaves at its end, is the point's reference cut
// just before one of its "$" (with case). So "ROT/PDIS1$ST$Str" takes "ROT/PDIS1$ST$Str$general"
// but not "PROT/PDIS1$ST$Str$general", and "MX$A$phsA" not "MX$A$phsAB$...".
// Each member's text is held once, in one arena, as written; two open-addressing tables of member
// numbers (one of the whole members, one of the members without their trailing "$") find it by
// the hash of its bytes lower-cased, and a hit is checked against the arena, with or without case
// (a slot holds bits of its member's hash in those its number leaves free: the slots of other
// members are mostly passed without reading them). A test reads the reference once, hashing it as
// it goes (or takes the hashes of its end read once for many references), and looks up each part
// where a "$" cuts it. The arena and tables keep their room when cleared, so that the members of
// one IED after another are held without an allocation each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scl {

class CDataSetMembers {
public:
    void Clear();
    void Add(std::string_view member);
    // Adds the member write(text) appends to text (without reading it from elsewhere first).
    template <class Write> void AddWritten(Write&& write) {
        write(arena_);
        Added();
    }
    bool Matches(std::string_view reference) const;

    // What Matches has read of the start of references: many references share one (a logical
    // node's "ldInst/name$"), which is then read once for them all.
    struct Prefix {
        std::size_t size = 0;
        std::uint64_t hash = 0; // of its bytes lower-cased
        bool matched = false;   // a member names a part of the start already
    };
    // Reads the start the references will have (the members must not change until they are tested).
    Prefix Start(std::string_view prefix) const;
    // The same for a start that begins with the one from was read from (read once for the starts
    // of many: a logical device's "ldInst/" for its nodes), only its bytes after that read.
    Prefix Start(const Prefix& from, std::string_view prefix) const;
    // Matches(reference), for a reference that starts with the prefix read.
    bool Matches(const Prefix& prefix, std::string_view reference) const;

    // What Matches reads of the ends of references, read once for the many references that end
    // alike (the leaves of one logical node type, after each node's start): the hash of the end's
    // bytes (lower-cased) before each of its "$" and of the whole end, each with the factor that
    // carries the hash of a start over those bytes.
    struct Cut {
        std::uint64_t hash = 0, scale = 1;
        std::uint32_t at = 0; // the place of the "$" in the end
    };
    struct Tail {
        std::uint64_t hash = 0, scale = 1;
        std::uint32_t size = 0;
        std::uint32_t firstCut = 0, cuts = 0; // among the cuts it was read into
    };
    // Reads an end, its cuts appended to cuts.
    static Tail ReadTail(std::string_view tail, std::vector<Cut>& cuts);
    // Matches(reference) for the reference that is the prefix read followed by the end read
    // (cuts: those the end was read into).
    bool Matches(const Prefix& prefix, const Tail& tail, const Cut* cuts, std::string_view reference) const;
    bool Empty() const { return ends_.empty(); }

    // The members added since the last Clear, in their order, as written.
    std::size_t Size() const { return ends_.size(); }
    std::string_view Member(std::size_t i) const {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(arena_.data() + from, ends_[i] - from);
    }
    // The bytes the members' arena, their ends and the tables hold (their room included).
    std::size_t HeldBytes() const;

    // Builds the tables for the members added, sized for them all; done by the first test after
    // an addition otherwise.
    void Index() const;

private:
    // The member a table slot names, cut to a part (without trailing "$") or whole.
    std::string_view Whole(std::uint32_t i) const { return Member(i); }
    std::string_view Part(std::uint32_t i) const;
    // (Most cuts of a reference are of a length no part has: told without a call.)
    bool HoldsPart(std::string_view text, std::uint64_t lowerHash) const {
        return (partLengths_ & LengthBit(text.size())) != 0 && HoldsPartOfItsLength(text, lowerHash);
    }
    bool HoldsPartOfItsLength(std::string_view text, std::uint64_t lowerHash) const;
    // The bit of a part's length among the lengths of the parts held (the longest share one).
    static std::uint64_t LengthBit(std::size_t length) {
        return std::uint64_t{1} << (length < 63 ? length : 63);
    }
    bool HoldsLowered(std::string_view text, std::uint64_t lowerHash) const;
    // The member after the last one's end in the arena has been added.
    void Added() {
        const std::size_t from = ends_.empty() ? 0 : ends_.back();
        ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
        // A part: more than "$"s.
        for (std::size_t end = arena_.size(); end > from; --end)
            if (arena_[end - 1] != '$') {
                ++parts_;
                break;
            }
        indexed_ = false;
    }

    std::string arena_;               // the members' texts, one after another
    std::vector<std::uint32_t> ends_; // where each member's text ends in the arena
    std::size_t parts_ = 0;           // the members that are more than "$"s
    // Open addressing: 1 + the number of a member in the low bits (0 free), and in the bits above
    // those the numbers need (tagBits_) the same bits of the high half of the member's hash.
    mutable std::vector<std::uint32_t> lowerTable_, partTable_;
    mutable std::uint32_t tagBits_ = 0;
    // The lengths of the parts held, a bit each (those of 63 bytes or more one bit).
    mutable std::uint64_t partLengths_ = 0;
    mutable bool indexed_ = false;
};

} // namespace scl
