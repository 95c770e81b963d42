#include "scl/ElementFilter.h"

#include "scl/SclScan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scl {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// What starts at the "<" at pos, read as the parser reads it.
struct Markup {
    enum Kind { Skipped, Start, Empty, End, Unfollowed } kind = Unfollowed;
    std::size_t end = npos; // one past it
};

Markup ReadMarkup(const char* d, std::size_t n, std::size_t pos) {
    Markup m;
    if (pos + 1 >= n)
        return m;
    const char c = d[pos + 1];
    if (c == '!' || c == '?') {
        // Comments, sections and processing instructions end where the parser ends them. A
        // document type or markup declaration inside an element is an error the parser gives
        // there, but not in a fragment of its own: such bytes are not followed.
        const bool commentOrSection = c == '?' || (n - pos >= 4 && std::memcmp(d + pos, "<!--", 4) == 0) ||
                                      (n - pos >= 9 && std::memcmp(d + pos, "<![CDATA[", 9) == 0);
        const std::size_t e = commentOrSection ? scan::SkipSpecial(d, n, pos) : npos;
        if (e != npos) {
            m.kind = Markup::Skipped;
            m.end = e;
        }
        return m;
    }
    // Most tags are short and without quoted values: their end is read here, the others' by
    // TagEnd (the first ">" outside quoted values either way).
    std::size_t e = npos;
    for (std::size_t i = pos + 1, stop = std::min(n, pos + 64); i < stop; ++i) {
        if (d[i] == '>') {
            e = i + 1;
            break;
        }
        if (d[i] == '"' || d[i] == '\'')
            break;
    }
    if (e == npos)
        e = scan::TagEnd(d, n, pos);
    if (e == npos)
        return m;
    m.end = e;
    if (c == '/')
        m.kind = Markup::End;
    else
        m.kind = d[e - 2] == '/' ? Markup::Empty : Markup::Start;
    return m;
}

// The end of the element whose start tag runs from pos to tagEnd, in [pos, limit): one past its
// end tag, with where the end tag starts; npos when it does not end there or holds what is not
// followed.
std::size_t ElementEnd(const char* d, std::size_t limit, std::size_t tagEnd, std::size_t& endTag) {
    std::size_t depth = 1;
    for (std::size_t pos = tagEnd;;) {
        const void* lt = pos < limit ? std::memchr(d + pos, '<', limit - pos) : nullptr;
        if (!lt)
            return npos;
        pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        const Markup m = ReadMarkup(d, limit, pos);
        if (m.kind == Markup::Unfollowed)
            return npos;
        if (m.kind == Markup::Start)
            ++depth;
        else if (m.kind == Markup::End && --depth == 0) {
            endTag = pos;
            return m.end;
        }
        pos = m.end;
    }
}

// An element longer than kCheckedRunBytes, found while the bytes were followed: its start, the
// start of its end tag and its end.
struct BigElement {
    std::size_t start, endTag, end;
};

// Checks what is taken out in [from, to): whole sibling elements with text between them, given
// to check in runs of at most kCheckedRunBytes; an element longer than that as its start tag with
// its end tag (several such pairs checked together), and its content the same way; other markup
// or text longer than that as a run alone. One pass over the bytes whatever the nesting: the big
// elements' ends are known (bigs, by their start), and a small element is read once, at the level
// where it is met.
class CRunChecker {
public:
    CRunChecker(const char* d, const std::function<bool(std::string_view)>& check,
                const std::vector<BigElement>& bigs)
        : d_(d), check_(check), bigs_(bigs) {}

    bool Check(std::size_t from, std::size_t to) {
        std::vector<const BigElement*> levels; // the big elements entered
        std::size_t limit = to;                // where the content of the innermost ends
        std::size_t run = from;
        std::size_t pos = from; // past the markup before
        std::size_t big = static_cast<std::size_t>(
            std::lower_bound(bigs_.begin(), bigs_.end(), from,
                             [](const BigElement& e, std::size_t at) { return e.start < at; }) -
            bigs_.begin());
        for (;;) {
            const void* lt = pos < limit ? std::memchr(d_ + pos, '<', limit - pos) : nullptr;
            if (!lt) {
                if (!Flush(run, pos, limit))
                    return false;
                if (levels.empty())
                    break;
                // On after the big element in the level that holds it.
                pos = run = levels.back()->end;
                levels.pop_back();
                limit = levels.empty() ? to : levels.back()->endTag;
                continue;
            }
            const std::size_t last = pos;
            pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d_);
            const Markup m = ReadMarkup(d_, limit, pos);
            if (m.kind == Markup::Unfollowed || m.kind == Markup::End)
                return false;
            while (big < bigs_.size() && bigs_[big].start < pos)
                ++big;
            const BigElement* entered = nullptr;
            std::size_t end = m.end, endTag = npos;
            if (m.kind == Markup::Start) {
                if (big < bigs_.size() && bigs_[big].start == pos) {
                    entered = &bigs_[big++];
                    end = entered->end;
                } else if ((end = ElementEnd(d_, limit, m.end, endTag)) == npos) {
                    return false;
                }
            }
            if (end - run > kCheckedRunBytes && pos > run && !Flush(run, last, pos))
                return false;
            if (entered) {
                pairs_.append(d_ + pos, m.end - pos)
                    .append(d_ + entered->endTag, entered->end - entered->endTag);
                if (pairs_.size() > kCheckedRunBytes && !FlushPairs())
                    return false;
                levels.push_back(entered);
                limit = entered->endTag;
                pos = run = m.end;
                continue;
            }
            pos = end;
        }
        return FlushPairs();
    }

private:
    // Checks [run, to) and moves run there: as one run when it is short enough, else the markup
    // up to last, the end of its last markup (a run short enough, or a single comment, section,
    // instruction or empty element), and the text after it as two, so that the text between two
    // runs does not make one longer. Out of line: the loop over every element stays as tight.
    [[gnu::noinline]] bool Flush(std::size_t& run, std::size_t last, std::size_t to) {
        const std::size_t cut = to - run > kCheckedRunBytes && last > run ? last : run;
        for (const auto& [a, b] : {std::pair{run, cut}, std::pair{cut, to}})
            if (b > a && !check_(std::string_view(d_ + a, b - a)))
                return false;
        run = to;
        return true;
    }
    // The start and end tags of big elements gathered so far, checked as sibling elements.
    bool FlushPairs() {
        const bool ok = pairs_.empty() || check_(pairs_);
        pairs_.clear();
        return ok;
    }

    const char* d_;
    const std::function<bool(std::string_view)>& check_;
    const std::vector<BigElement>& bigs_;
    std::string pairs_;
};

// Whether [from, to) holds only blanks, comments and processing instructions: siblings taken out
// with only such between them are taken out as one run, so that padding of elements and comments
// costs one range, not one a comment.
bool OnlyBlanksAndNotes(const char* d, std::size_t from, std::size_t to) {
    for (std::size_t pos = from; pos < to;) {
        const char c = d[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
            continue;
        }
        if (c != '<' || to - pos < 2 ||
            (d[pos + 1] != '?' && (to - pos < 4 || std::memcmp(d + pos, "<!--", 4) != 0)))
            return false;
        const std::size_t e = scan::SkipSpecial(d, to, pos);
        if (e == npos || e == pos)
            return false;
        pos = e;
    }
    return true;
}

// The ranges of d[0, n), in file order, that the rule does not keep, each checked; false when the
// bytes are not followed or what is taken out does not check. rule(parentState, localName, tag);
// the element d starts with is in topState.
template <typename Rule>
bool TakenOut(const char* d, std::size_t n, const Rule& rule, std::uint8_t topState,
              const std::function<bool(std::string_view)>& check,
              std::vector<std::pair<std::size_t, std::size_t>>& out) {
    out.clear();
    if (n == 0 || std::memchr(d, 0, n))
        return false;
    struct Open {
        std::size_t start;
        std::size_t outBefore; // the ranges taken out before it
        std::uint8_t state;
        bool kept;
        bool holdsKept;
    };
    std::vector<Open> open;
    std::vector<BigElement> bigs; // longer than a checked run, by their end
    const auto takeOut = [&](std::size_t from, std::size_t to) {
        // Siblings with only text (or only blanks, comments and instructions) between them are
        // taken out as one run.
        if (!out.empty() && (!std::memchr(d + out.back().second, '<', from - out.back().second) ||
                             OnlyBlanksAndNotes(d, out.back().second, from)))
            out.back().second = to;
        else
            out.emplace_back(from, to);
    };
    std::size_t pos = 0;
    bool closed = false;
    while (!closed) {
        const void* lt = pos < n ? std::memchr(d + pos, '<', n - pos) : nullptr;
        if (!lt)
            return false;
        pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        const Markup m = ReadMarkup(d, n, pos);
        switch (m.kind) {
        case Markup::Unfollowed:
            return false;
        case Markup::Skipped:
            break;
        case Markup::End: {
            if (open.empty())
                return false;
            const Open e = open.back();
            open.pop_back();
            if (m.end - e.start > kCheckedRunBytes)
                bigs.push_back({e.start, pos, m.end});
            if (open.empty()) {
                closed = true;
            } else if (e.kept || e.holdsKept) {
                open.back().holdsKept = true;
            } else {
                out.resize(e.outBefore);
                takeOut(e.start, m.end);
            }
            break;
        }
        case Markup::Start:
        case Markup::Empty: {
            KeptChild child{topState, true};
            if (!open.empty())
                child = rule(open.back().state, scan::LocalName(scan::TagName(d, n, pos)),
                             std::string_view(d + pos, m.end - pos));
            if (m.kind == Markup::Start)
                open.push_back({pos, out.size(), child.state, child.kept, false});
            else if (open.empty())
                closed = true;
            else if (child.kept)
                open.back().holdsKept = true;
            else
                takeOut(pos, m.end);
            break;
        }
        }
        pos = m.end;
    }
    if (out.empty())
        return true;
    std::sort(bigs.begin(), bigs.end(),
              [](const BigElement& a, const BigElement& b) { return a.start < b.start; });
    CRunChecker checker(d, check, bigs);
    for (const auto& [from, to] : out)
        if (!checker.Check(from, to))
            return false;
    return true;
}

// LeaveOutUnread with a rule that may read the child's start tag: rule(parentState, localName, tag).
template <typename Rule>
std::size_t LeaveOut(char* d, std::size_t n, const Rule& rule,
                     const std::function<bool(std::string_view)>& check) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (!TakenOut(d, n, rule, 0, check, out))
        return npos;
    if (out.empty())
        return n;
    // What is kept moves down over what is taken out.
    std::size_t write = out.front().first;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::size_t from = out[k].second;
        const std::size_t to = k + 1 < out.size() ? out[k + 1].first : n;
        std::memmove(d + write, d + from, to - from);
        write += to - from;
    }
    return write;
}

// The value of the first attribute named name in a start tag (names compared byte for byte, as
// the reader's lookups compare them): 1 and the value, 0 when the tag has none, -1 when the tag
// is not written plainly enough to tell.
int AttributeOf(std::string_view tag, std::string_view name, std::string_view& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 1;
    while (i < tag.size() && !blank(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    for (;;) {
        while (i < tag.size() && blank(tag[i]))
            ++i;
        if (i >= tag.size())
            return -1;
        if (tag[i] == '>' || tag[i] == '/')
            return 0;
        const std::size_t nameStart = i;
        while (i < tag.size() && !blank(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
            ++i;
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && blank(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            return -1;
        ++i;
        while (i < tag.size() && blank(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return -1;
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == npos)
            return -1;
        if (attribute == name) {
            value = tag.substr(i + 1, close - i - 1);
            return 1;
        }
        i = close + 1;
    }
}

// Whether name is the literal: compared in place, the literal's length being known.
template <std::size_t N> bool Is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// A type's id or a reference to one as the reader compares them, as a hash (FNV-1a) of its bytes
// with ASCII letters lower-cased. False for a value the parser would change (a reference, or a
// blank it turns into a space).
bool TypeKey(std::string_view value, std::uint64_t& key) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : value) {
        if (c == '&' || c == '\t' || c == '\r' || c == '\n')
            return false;
        h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        h *= 1099511628211ull;
    }
    key = h;
    return true;
}

// A start tag as the pass over the templates reads it: its name, the first "id" and "type"
// attributes (found 1, else 0, as AttributeOf gives them) and its end.
struct TypeTag {
    std::size_t end = npos;
    bool empty = false; // ends in "/>"
    std::string_view name;
    int id = 0, type = 0;
    std::string_view idValue, typeValue;
};

// Reads the start tag at pos ("<" and a name) in one walk when it is written plainly: a name, then
// attributes name="value" or name='value' (blanks allowed around "="), then ">" or "/>". Then its
// end is where ReadMarkup ends it (the first ">" outside the values) and its attributes are what
// AttributeOf finds. False for any other form, which the caller reads as they do.
bool ReadPlainTag(const char* d, std::size_t n, std::size_t pos, TypeTag& t) {
    // The bytes of names (any but blanks, "/", ">", "=" and quotes) and the blanks, told by a table.
    enum : std::uint8_t { kNameByte = 1, kBlank = 2 };
    static constexpr auto kClass = [] {
        std::array<std::uint8_t, 256> c{};
        for (unsigned b = 0; b < 256; ++b)
            c[b] = kNameByte;
        for (const unsigned char b : {' ', '\t', '\r', '\n'})
            c[b] = kBlank;
        for (const unsigned char b : {'/', '>', '=', '"', '\''})
            c[b] = 0;
        return c;
    }();
    const auto blank = [](char c) { return kClass[static_cast<unsigned char>(c)] == kBlank; };
    const auto nameByte = [](char c) { return kClass[static_cast<unsigned char>(c)] == kNameByte; };
    std::size_t i = pos + 1;
    while (i < n && nameByte(d[i]))
        ++i;
    if (i >= n || i == pos + 1 || d[i] == '=' || d[i] == '"' || d[i] == '\'')
        return false;
    t.name = std::string_view(d + pos + 1, i - pos - 1);
    t.id = t.type = 0;
    for (;;) {
        while (i < n && blank(d[i]))
            ++i;
        if (i >= n)
            return false;
        if (d[i] == '>' || d[i] == '/') {
            t.empty = d[i] == '/';
            if (t.empty && (i + 1 >= n || d[i + 1] != '>'))
                return false;
            t.end = i + (t.empty ? 2 : 1);
            return true;
        }
        const std::size_t nameStart = i;
        while (i < n && nameByte(d[i]))
            ++i;
        if (i >= n || i == nameStart || d[i] == '"' || d[i] == '\'')
            return false;
        const std::size_t nameLength = i - nameStart;
        while (i < n && blank(d[i]))
            ++i;
        if (i >= n || d[i] != '=')
            return false;
        ++i;
        while (i < n && blank(d[i]))
            ++i;
        if (i >= n || (d[i] != '"' && d[i] != '\''))
            return false;
        // Values are short: looked through here, without a library call each.
        std::size_t closeAt = i + 1;
        while (closeAt < n && d[closeAt] != d[i])
            ++closeAt;
        if (closeAt >= n)
            return false;
        const std::string_view value(d + i + 1, closeAt - i - 1);
        const char* name = d + nameStart;
        if (nameLength == 2 && name[0] == 'i' && name[1] == 'd' && !t.id) {
            t.id = 1;
            t.idValue = value;
        } else if (Is(std::string_view(name, nameLength), "type") && !t.type) {
            t.type = 1;
            t.typeValue = value;
        }
        i = closeAt + 1;
    }
}

} // namespace

int StartTagAttribute(std::string_view startTag, std::string_view name, std::string_view& value) {
    return AttributeOf(startTag, name, value);
}

std::size_t LeaveOutUnread(char* d, std::size_t n, const CKeepRule& rule,
                           const std::function<bool(std::string_view bytes)>& check) {
    return LeaveOut(
        d, n,
        [&rule](std::uint8_t state, std::string_view name, std::string_view tag) {
            return rule.Child(state, name, tag);
        },
        check);
}

int AppendKept(const char* d, std::size_t n, const CKeepRule& rule, std::uint8_t state,
               const std::function<bool(std::string_view bytes)>& check, std::string& to) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (!TakenOut(
            d, n,
            [&rule](std::uint8_t parent, std::string_view name, std::string_view tag) {
                return rule.Child(parent, name, tag);
            },
            state, check, out)) {
        to.append(d, n);
        return -1;
    }
    std::size_t from = 0;
    for (const auto& [a, b] : out) {
        to.append(d + from, a - from);
        from = b;
    }
    to.append(d + from, n - from);
    return out.empty() ? 0 : 1;
}

namespace {

// The first "lnType" at or after from, npos when there is none. Sixteen places are tried at a time
// where the processor allows, by three of the name's bytes ("l", "T" and "e" where they stand),
// and the few that have them compared whole: the whole file is searched, and the name is rare.
std::size_t FindNodeTypeName(const char* d, std::size_t n, std::size_t from) {
    constexpr std::string_view kName = "lnType";
#if defined(__SSE2__)
    const __m128i l = _mm_set1_epi8('l'), T = _mm_set1_epi8('T'), e = _mm_set1_epi8('e');
    for (; from + 16 + kName.size() - 1 <= n; from += 16) {
        const auto at = [&](std::size_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from + k));
        };
        unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(at(0), l), _mm_cmpeq_epi8(at(2), T)), _mm_cmpeq_epi8(at(5), e))));
        for (; candidates; candidates &= candidates - 1) {
            const std::size_t k = from + static_cast<std::size_t>(__builtin_ctz(candidates));
            if (std::memcmp(d + k, kName.data(), kName.size()) == 0)
                return k;
        }
    }
#endif
    if (from >= n)
        return npos;
    const void* hit = memmem(d + from, n - from, kName.data(), kName.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - d) : npos;
}

} // namespace

bool NodeTypeReferences(const char* d, std::size_t n, std::vector<std::uint64_t>& keys) {
    constexpr std::string_view kName = "lnType";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::uint64_t key = 0;
    keys.clear();
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t at = FindNodeTypeName(d, n, pos);
        if (at == npos)
            break;
        pos = at + kName.size();
        // Only an attribute of that very name: after a blank, followed by "=" and a quoted value.
        if (at == 0 || !blank(d[at - 1]))
            continue;
        std::size_t i = pos;
        while (i < n && blank(d[i]))
            ++i;
        if (i >= n || d[i] != '=')
            continue;
        ++i;
        while (i < n && blank(d[i]))
            ++i;
        if (i >= n || (d[i] != '"' && d[i] != '\''))
            continue;
        const void* close = std::memchr(d + i + 1, d[i], n - i - 1);
        if (!close)
            continue;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(close) - d);
        if (!TypeKey(std::string_view(d + i + 1, end - i - 1), key))
            return false;
        keys.push_back(key);
        pos = end + 1;
        // Kept small while read: a file naming few types many times holds few keys.
        if (keys.size() >= 4096 && (keys.size() & (keys.size() - 1)) == 0) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return true;
}

bool CUnusedTypes::Read(const char* d, std::size_t n, const std::vector<std::uint64_t>* nodeTypes) {
    all_ = true;
    types_.clear();
    names_.clear();
    byKey_.clear();
    reached_.clear();
    nodeTypes_ = nodeTypes;
    // The types (the template's children) with their ids and the types their "type" attributes
    // name; a type whose id is not written plainly is kept, and so is what it names.
    // A tag written plainly is read in one walk (ReadPlainTag), any other as the parser reads it.
    std::uint64_t key = 0;
    std::size_t depth = 0, names = 0;
    bool followed = true; // the names of the type read are followed when it is reached
    TypeTag t;
    for (std::size_t pos = 0;;) {
        // The next markup most often follows the last at once.
        if (pos >= n)
            break;
        if (d[pos] != '<') {
            const void* lt = std::memchr(d + pos, '<', n - pos);
            if (!lt)
                break;
            pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        }
        const char next = pos + 1 < n ? d[pos + 1] : '\0';
        if (next == '/' || next == '!' || next == '?' || !ReadPlainTag(d, n, pos, t)) {
            const Markup m = ReadMarkup(d, n, pos);
            if (m.kind == Markup::Unfollowed)
                return false;
            if (m.kind == Markup::End && depth > 0)
                --depth;
            if (m.kind != Markup::Start && m.kind != Markup::Empty) {
                pos = m.end;
                continue;
            }
            const std::string_view tag(d + pos, m.end - pos);
            t.end = m.end;
            t.empty = m.kind == Markup::Empty;
            t.name = scan::TagName(d, n, pos);
            t.id = depth == 1 ? AttributeOf(tag, "id", t.idValue) : 0;
            t.type = AttributeOf(tag, "type", t.typeValue);
        }
        if (depth == 1) {
            // A type that names none adds nothing to what is reached (whether it is reached
            // itself is told by its id): it is not held.
            if (!types_.empty() && types_.back().namesFrom == names_.size())
                types_.pop_back();
            Type type;
            type.node = Is(scan::LocalName(t.name), "LNodeType");
            type.plain = t.id > 0 && TypeKey(t.idValue, type.key);
            if (!type.plain)
                type.key = 0;
            type.namesFrom = static_cast<std::uint32_t>(names_.size());
            // A node type no "lnType" names is never reached, nor anything through it: what it
            // names is not held.
            followed = !type.node || !type.plain || NodeTypeNamed(type.key);
            types_.push_back(type);
        }
        if (t.type < 0 || (t.type > 0 && !TypeKey(t.typeValue, key)))
            return false;
        if (t.type > 0 && depth >= 1) {
            // A name the type gave just before is not held twice.
            if (followed && (names_.size() == types_.back().namesFrom || names_.back() != key))
                names_.push_back(key);
            if (++names >= UINT32_MAX)
                return false;
        }
        if (!t.empty)
            ++depth;
        pos = t.end;
    }
    // What the import reaches: the node types named (every one when not told), and from them
    // every type named, by id whatever its kind.
    for (std::uint32_t k = 0; k < types_.size(); ++k)
        if (!types_[k].node && types_[k].plain)
            byKey_.push_back({types_[k].key, k});
    std::sort(byKey_.begin(), byKey_.end());
    std::vector<std::uint32_t> todo;
    std::unordered_set<std::uint64_t> reached;
    for (std::uint32_t k = 0; k < types_.size(); ++k)
        if (!types_[k].plain || (types_[k].node && NodeTypeNamed(types_[k].key)))
            todo.push_back(k);
    while (!todo.empty()) {
        const std::uint32_t k = todo.back();
        todo.pop_back();
        // A type's names run up to the next type's.
        const std::size_t namesTo = k + 1 < types_.size() ? types_[k + 1].namesFrom : names_.size();
        for (std::size_t i = types_[k].namesFrom; i < namesTo; ++i) {
            if (!reached.insert(names_[i]).second)
                continue;
            auto it = std::lower_bound(byKey_.begin(), byKey_.end(), std::pair{names_[i], std::uint32_t{0}});
            for (; it != byKey_.end() && it->first == names_[i]; ++it)
                todo.push_back(it->second);
        }
    }
    // Held sorted, for the look-up of each type the reader meets.
    reached_.assign(reached.begin(), reached.end());
    std::sort(reached_.begin(), reached_.end());
    std::vector<Type>().swap(types_);
    std::vector<std::uint64_t>().swap(names_);
    std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(byKey_);
    all_ = false;
    return true;
}

bool CUnusedTypes::NodeTypeNamed(std::uint64_t key) const {
    return !nodeTypes_ || std::binary_search(nodeTypes_->begin(), nodeTypes_->end(), key);
}

bool CUnusedTypes::Used(std::string_view localName, std::string_view startTag) const {
    if (all_)
        return true;
    std::string_view id;
    return UsedId(localName, AttributeOf(startTag, "id", id) > 0 ? &id : nullptr);
}

bool CUnusedTypes::UsedId(std::string_view localName, const std::string_view* id) const {
    if (all_)
        return true;
    const bool node = Is(localName, "LNodeType");
    if (!node && !Is(localName, "DOType") && !Is(localName, "DAType"))
        return true;
    std::uint64_t key = 0;
    if (!id || !TypeKey(*id, key))
        return true;
    return node ? NodeTypeNamed(key) : std::binary_search(reached_.begin(), reached_.end(), key);
}

std::size_t LeaveOutUnreferencedTypes(char* d, std::size_t n,
                                      const std::function<bool(std::string_view bytes)>& check,
                                      const std::vector<std::uint64_t>* nodeTypes) {
    CUnusedTypes unused;
    if (!unused.Read(d, n, nodeTypes))
        return n;
    // A type not reached is left out with all it holds; everything else is kept whole.
    enum : std::uint8_t { kTemplates, kKept, kUnused };
    const auto rule = [&](std::uint8_t state, std::string_view name, std::string_view tag) {
        if (state == kUnused)
            return KeptChild{kUnused, false};
        if (state != kTemplates)
            return KeptChild{kKept, true};
        return unused.Used(name, tag) ? KeptChild{kKept, true} : KeptChild{kUnused, false};
    };
    return LeaveOut(d, n, rule, check);
}

} // namespace scl
