#include "scl/DataSetMembers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace scl {

namespace {

constexpr std::uint64_t kBasis = 0;
constexpr std::uint64_t kFactor = 0x9E3779B97F4A7C15ull;

char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// A multiplicative hash, one byte at a time, so that a reference's parts are hashed on the way
// through it; Home mixes its bits before they choose a slot.
std::uint64_t Step(std::uint64_t hash, char ch) {
    return (hash + static_cast<unsigned char>(ch) + 1) * kFactor;
}

// Eight bytes lower-cased at once (A-Z only; bytes of 0x80 and above are left as they are): a
// byte's top bit, with those above it kept out of the sums, tells whether it lies within A-Z.
std::uint64_t LowerAsciiWord(std::uint64_t word) {
    constexpr std::uint64_t kEach = 0x0101010101010101ull;
    const std::uint64_t low = word & (0x7F * kEach);
    const std::uint64_t fromA = low + (0x80 - 'A') * kEach;     // top bit: at least 'A'
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEach; // top bit: past 'Z'
    const std::uint64_t upper = fromA & ~pastZ & ~word & (0x80 * kEach);
    return word | upper >> 2; // 0x80 >> 2: the bit that makes a capital small
}

// Steps over the bytes lower-cased, as many Steps do: eight bytes at a time (read as one word on
// a little-endian machine), then four, the product of the hash so far by the factor's power the
// only one each waits for.
std::uint64_t StepOver(std::uint64_t hash, std::string_view bytes) {
    constexpr std::uint64_t k1 = kFactor, k2 = k1 * kFactor, k3 = k2 * kFactor, k4 = k3 * kFactor;
    const auto c = [&bytes](std::size_t i) -> std::uint64_t {
        return static_cast<unsigned char>(LowerAscii(bytes[i])) + 1u;
    };
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t k5 = k4 * kFactor, k6 = k5 * kFactor, k7 = k6 * kFactor, k8 = k7 * kFactor;
        // Each byte's "+ 1" of a Step, carried by its factor, summed once.
        constexpr std::uint64_t kOnes = k1 + k2 + k3 + k4 + k5 + k6 + k7 + k8;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            word = LowerAsciiWord(word);
            const auto b = [word](int n) -> std::uint64_t { return (word >> (8 * n)) & 0xFF; };
            hash = hash * k8 + b(0) * k8 + b(1) * k7 + b(2) * k6 + b(3) * k5 + b(4) * k4 + b(5) * k3 +
                   b(6) * k2 + b(7) * k1 + kOnes;
        }
    }
    for (; i + 4 <= bytes.size(); i += 4)
        hash = (hash + c(i)) * k4 + c(i + 1) * k3 + c(i + 2) * k2 + c(i + 3) * k1;
    for (; i < bytes.size(); ++i)
        hash = Step(hash, LowerAscii(bytes[i]));
    return hash;
}

// The slot a hash starts at: its high bits folded in, since the low bits of a product depend on
// the low bits of its factors only.
std::size_t Home(std::uint64_t hash, std::size_t mask) {
    return static_cast<std::size_t>(hash ^ hash >> 23 ^ hash >> 41) & mask;
}

std::string_view WithoutTrailingDollars(std::string_view member) {
    while (!member.empty() && member.back() == '$')
        member.remove_suffix(1);
    return member;
}

using Slot = std::uint32_t;

// Enters member number i at the first free slot from its hash's home, tagged.
void Enter(std::vector<Slot>& table, std::uint64_t hash, std::uint32_t i, Slot tagBits) {
    const std::size_t mask = table.size() - 1;
    std::size_t s = Home(hash, mask);
    while (table[s] != 0)
        s = (s + 1) & mask;
    table[s] = (static_cast<Slot>(hash >> 32) & tagBits) | (i + 1);
}

// A table of at least twice the slots it is to hold, a power of two.
void Reserve(std::vector<Slot>& table, std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    table.assign(capacity, 0);
}

} // namespace

std::string_view CDataSetMembers::Part(std::uint32_t i) const {
    return WithoutTrailingDollars(Member(i));
}

std::size_t CDataSetMembers::HeldBytes() const {
    return arena_.capacity() + sizeof(std::uint32_t) * ends_.capacity() +
           sizeof(Slot) * (lowerTable_.capacity() + partTable_.capacity());
}

void CDataSetMembers::Index() const {
    if (indexed_)
        return;
    indexed_ = true;
    // The numbers' bits (1 + the last member's number fits) and the tag's above them.
    const auto numberBits = static_cast<unsigned>(std::bit_width(ends_.size()));
    tagBits_ = numberBits >= 32 ? 0 : ~Slot{0} << numberBits;
    partLengths_ = 0;
    Reserve(lowerTable_, ends_.size());
    Reserve(partTable_, parts_);
    // The members are entered a batch at a time: the batch's hashes first, with their slots asked
    // of the memory ahead, so that the tables' cache misses overlap rather than follow each other.
    constexpr std::uint32_t kBatch = 16;
    std::uint64_t partHashes[kBatch], lowerHashes[kBatch];
    bool hasPart[kBatch];
    const std::uint32_t count = static_cast<std::uint32_t>(ends_.size());
    for (std::uint32_t first = 0; first < count; first += kBatch) {
        const std::uint32_t n = std::min(kBatch, count - first);
        for (std::uint32_t b = 0; b < n; ++b) {
            const std::string_view whole = Whole(first + b);
            const std::string_view part = WithoutTrailingDollars(whole);
            // Both hashes in one pass: the part is the start of the whole.
            const std::uint64_t partHash = StepOver(kBasis, part);
            const std::uint64_t lowerHash = StepOver(partHash, whole.substr(part.size()));
            partHashes[b] = partHash;
            lowerHashes[b] = lowerHash;
            hasPart[b] = !part.empty();
            if (hasPart[b])
                partLengths_ |= LengthBit(part.size());
            __builtin_prefetch(&lowerTable_[Home(lowerHash, lowerTable_.size() - 1)], 1);
            if (hasPart[b])
                __builtin_prefetch(&partTable_[Home(partHash, partTable_.size() - 1)], 1);
        }
        for (std::uint32_t b = 0; b < n; ++b) {
            Enter(lowerTable_, lowerHashes[b], first + b, tagBits_);
            if (hasPart[b])
                Enter(partTable_, partHashes[b], first + b, tagBits_);
        }
    }
}

bool CDataSetMembers::HoldsPartOfItsLength(std::string_view text, std::uint64_t lowerHash) const {
    const std::size_t mask = partTable_.size() - 1;
    const Slot tag = static_cast<Slot>(lowerHash >> 32) & tagBits_;
    for (std::size_t s = Home(lowerHash, mask); partTable_[s] != 0; s = (s + 1) & mask)
        if ((partTable_[s] & tagBits_) == tag && Part((partTable_[s] & ~tagBits_) - 1) == text)
            return true;
    return false;
}

bool CDataSetMembers::HoldsLowered(std::string_view text, std::uint64_t lowerHash) const {
    const std::size_t mask = lowerTable_.size() - 1;
    const Slot tag = static_cast<Slot>(lowerHash >> 32) & tagBits_;
    for (std::size_t s = Home(lowerHash, mask); lowerTable_[s] != 0; s = (s + 1) & mask) {
        if ((lowerTable_[s] & tagBits_) != tag)
            continue;
        const std::string_view held = Whole((lowerTable_[s] & ~tagBits_) - 1);
        if (held.size() != text.size())
            continue;
        if (held == text) // mostly written as referred to
            return true;
        bool equal = true;
        for (std::size_t k = 0; k < text.size() && equal; ++k)
            equal = LowerAscii(held[k]) == LowerAscii(text[k]);
        if (equal)
            return true;
    }
    return false;
}

void CDataSetMembers::Clear() {
    arena_.clear();
    ends_.clear();
    parts_ = 0;
    indexed_ = false;
}

void CDataSetMembers::Add(std::string_view member) {
    arena_ += member;
    Added();
}

CDataSetMembers::Prefix CDataSetMembers::Start(std::string_view prefix) const {
    return Start(Prefix{}, prefix);
}

CDataSetMembers::Prefix CDataSetMembers::Start(const Prefix& from, std::string_view prefix) const {
    if (ends_.empty())
        return {};
    Index();
    Prefix start = from;
    // From "$" to "$": a part is looked up before each.
    const bool parts = parts_ != 0;
    for (std::size_t at = from.size; at < prefix.size();) {
        const std::size_t cut = prefix.find('$', at);
        start.hash = StepOver(start.hash, prefix.substr(at, cut - at));
        if (cut == std::string_view::npos)
            break;
        if (parts && !start.matched && HoldsPart(prefix.substr(0, cut), start.hash))
            start.matched = true;
        start.hash = Step(start.hash, '$');
        at = cut + 1;
    }
    start.size = prefix.size();
    return start;
}

bool CDataSetMembers::Matches(const Prefix& prefix, std::string_view reference) const {
    if (ends_.empty())
        return false;
    if (prefix.matched)
        return true;
    Index();
    const bool parts = parts_ != 0;
    std::uint64_t hash = prefix.hash;
    for (std::size_t i = prefix.size; i < reference.size(); ++i) {
        const char ch = reference[i];
        if (ch == '$' && parts && HoldsPart(reference.substr(0, i), hash))
            return true;
        hash = Step(hash, LowerAscii(ch));
    }
    return HoldsLowered(reference, hash);
}

// The hash of bytes read after a start equals the start's hash times a factor (the hash's factor to
// the power of their count) plus their own hash from nothing: each step is h -> (h + c + 1) * K.
CDataSetMembers::Tail CDataSetMembers::ReadTail(std::string_view tail, std::vector<Cut>& cuts) {
    Tail read;
    read.firstCut = static_cast<std::uint32_t>(cuts.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char ch = tail[i];
        if (ch == '$')
            cuts.push_back({read.hash, read.scale, static_cast<std::uint32_t>(i)});
        read.hash = Step(read.hash, LowerAscii(ch));
        read.scale *= kFactor;
    }
    read.size = static_cast<std::uint32_t>(tail.size());
    read.cuts = static_cast<std::uint32_t>(cuts.size()) - read.firstCut;
    return read;
}

bool CDataSetMembers::Matches(const Prefix& prefix, const Tail& tail, const Cut* cuts,
                              std::string_view reference) const {
    if (ends_.empty())
        return false;
    if (prefix.matched)
        return true;
    Index();
    if (parts_ != 0)
        for (const Cut* cut = cuts + tail.firstCut; cut != cuts + tail.firstCut + tail.cuts; ++cut)
            if (HoldsPart(reference.substr(0, prefix.size + cut->at), prefix.hash * cut->scale + cut->hash))
                return true;
    return HoldsLowered(reference, prefix.hash * tail.scale + tail.hash);
}

bool CDataSetMembers::Matches(std::string_view reference) const {
    return Matches(Prefix{}, reference);
}

} // namespace scl
