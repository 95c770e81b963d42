#include "projectmodel/InfoEntry.h"

#include "platform/Archive.h"
#include "platform/Bytes.h"
#include "platform/Gbk.h"
#include "platform/Text.h"
#include "projectmodel/EntryLineBytes.h"
#include "projectmodel/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace projectmodel {
namespace {

// Reads "%d,%d,..." as the C runtime's scanner does: as many numbers as match, in order; the
// targets of the numbers that do not match keep their values.
void ScanInts(std::string_view s, int* out, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != ',')
                return;
            ++pos;
        }
        std::size_t p = pos;
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
            ++p;
        std::size_t digits = p;
        if (digits < s.size() && (s[digits] == '-' || s[digits] == '+'))
            ++digits;
        std::size_t end = digits;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end == digits)
            return;
        out[i] = platform::AtoI(s.substr(p, end - p));
        pos = end;
    }
}

// Eight bytes at a time: most texts of an entry are references of some tens of bytes. The last
// word ends with the text (it may take bytes judged already), and a text of four to seven bytes
// is two words of four that may overlap.
bool IsAscii(std::string_view text) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t high = 0;
    if (n >= 8) {
        std::uint64_t word;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&word, p + i, sizeof word);
            high |= word;
        }
        std::memcpy(&word, p + n - 8, sizeof word);
        high |= word;
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, sizeof head);
        std::memcpy(&tail, p + n - 4, sizeof tail);
        high = head | tail;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            high |= static_cast<unsigned char>(p[i]);
    }
    return (high & kHigh) == 0;
}

// Appends a text in its stored form (GBK, with its length) to an entry's bytes.
void AppendText(std::string& bytes, std::string_view text) {
    // ASCII is the same in GBK: most texts of an entry are stored without a conversion.
    if (IsAscii(text)) {
        platform::CArchive::AppendString(bytes, text);
    } else if (text.size() < 255) {
        // Converted in place behind a length byte, set once the GBK form's length is known. That
        // form is mostly shorter than the text; a longer one is moved behind its longer length.
        bytes.push_back('\0');
        const std::size_t at = bytes.size();
        platform::AppendGbk(text, bytes);
        if (const std::size_t size = bytes.size() - at; size < 255) {
            bytes[at - 1] = static_cast<char>(size);
        } else {
            const std::string gbk = bytes.substr(at);
            bytes.resize(at - 1);
            platform::CArchive::AppendString(bytes, gbk);
        }
    } else {
        thread_local std::string gbk; // its room kept from text to text
        platform::Utf8ToGbk(text, gbk);
        platform::CArchive::AppendString(bytes, gbk);
    }
}

std::string LoadText(platform::CArchive& ar) {
    return platform::FromGbk(ar.ReadString());
}

// Assigns text to a field, sharing the block of like when like holds the same text: no block of
// its own is made.
void AssignLike(CCompactText& field, std::string_view text, const CCompactText& like) {
    field.AssignLike(text, like);
}

// One "key=value" option of an entry line (already trimmed): the key and value are cut at the
// '=' outside parentheses and quotes; an option that is not exactly one key and one value is
// ignored. FUN and INF and the options without a field of their own are appended to extra, to be
// kept in m_strExtra.
void ApplyOption(CInfoEntry& entry, std::string_view option, std::string& extra) {
    std::string_view kv[2];
    std::size_t count = 0;
    ForEachTopLevelPart(
        option, [](std::size_t, char ch) { return ch == '='; },
        [&](std::size_t from, std::size_t to) {
            if (count < 2)
                kv[count] = TrimView(option.substr(from, to - from));
            ++count;
        });
    if (count != 2)
        return;
    const std::string_view key = kv[0];
    const std::string_view value = kv[1];
    bool keep = false;
    if (platform::EqualsNoCase(key, "FUN")) {
        entry.m_nFun = platform::AtoI(value);
        keep = true;
    } else if (platform::EqualsNoCase(key, "INF")) {
        entry.m_nInf = platform::AtoI(value);
        keep = true;
    } else if (key == "规则" || key == "合规则" || key == "校验规则") {
        entry.m_strCloseRule = value;
    } else if (key == "分规则") {
        entry.m_strOpenRule = value;
    } else if (key == "遥信") {
        ScanInts(value, entry.m_yx, 3);
    } else if (key == "设备") {
        ScanInts(value, entry.m_equip, 5);
    } else if (platform::EqualsNoCase(key, "FCDA")) {
        entry.m_strReference = value;
    } else {
        keep = true;
    }
    if (keep) {
        extra += extra.empty() ? ',' : ';';
        extra += option;
    }
}

} // namespace

int CInfoEntry::ParseReference(std::string_view line) {
    m_strExtra.clear();
    const std::size_t npos = std::string_view::npos;
    const std::size_t e = line.find('=');
    const std::size_t s = line.find(';');
    // The first seven commas cut the eight fields and must come before any option; an eighth
    // comma starts the options. They separate like ';' below.
    std::size_t commas[8];
    int commaCount = 0;
    for (std::size_t from = 0; commaCount < 7; ++commaCount) {
        const std::size_t comma = line.find(',', from);
        if (comma == npos || (e != npos && comma >= e) || (s != npos && comma >= s))
            return 0;
        commas[commaCount] = comma;
        from = comma + 1;
    }
    if (const std::size_t comma = line.find(',', commas[6] + 1); comma != npos) {
        if ((e != npos && e < comma) || (s != npos && s < comma))
            return 0;
        commas[commaCount++] = comma;
    } else if (e != npos || s != npos) {
        return 0;
    }

    // The parts between separators at parenthesis depth 0 outside quotes, blanks trimmed; read
    // in place, as the line is long and parsed once per point.
    std::string_view parts[8];
    std::size_t count = 0;
    int nextComma = 0;
    auto separates = [&](std::size_t i, char ch) {
        if (nextComma < commaCount && commas[nextComma] == i) {
            ++nextComma;
            return true;
        }
        return ch == ';';
    };
    // A part holding a cutting comma that did not separate (inside parentheses or quotes) reads
    // it as ';', as the cut line has it.
    std::string spelled[8];
    std::string option;
    std::string extra;
    auto take = [&](std::size_t from, std::size_t to) {
        std::string_view part = line.substr(from, to - from);
        for (int k = 0; k < commaCount; ++k) {
            if (commas[k] < from || commas[k] >= to)
                continue;
            std::string& copy = count < 8 ? spelled[count] : option;
            copy.assign(part);
            for (int j = k; j < commaCount; ++j)
                if (commas[j] < to)
                    copy[commas[j] - from] = ';';
            part = copy;
            break;
        }
        part = TrimView(part);
        if (count < 8)
            parts[count] = part;
        else
            ApplyOption(*this, part, extra);
        ++count;
    };
    ForEachTopLevelPart(line, separates, take);
    m_strExtra = extra;
    if (count < 8)
        return 0;
    m_nSeq = platform::AtoI(parts[0]);
    m_nGroup = platform::AtoI(parts[1]);
    m_nEntry = platform::AtoI(parts[2]);
    AssignLike(m_strDesc, parts[3], m_strReference);
    m_strField5 = parts[4];
    m_strField6 = parts[5];
    m_strField7 = parts[6];
    m_strField8 = parts[7];
    return 1;
}

bool CInfoEntry::TakesPlain(const std::string_view (&texts)[5], std::string_view options) {
    // Without these characters the line is cut at exactly its eight commas and the options at
    // each ';', and every part is read trimmed: what AssignTakenPlain assigns.
    for (const std::string_view text : texts)
        if (HoldsEntryLineByte(text, kLineCutByte | kOptionSeparatorByte))
            return false;
    return !HoldsEntryLineByte(options, kLineCutByte);
}

int CInfoEntry::AssignPlain(int seq, int group, int entry, const std::string_view (&texts)[5],
                            std::string_view options, const CInfoEntry* previous,
                            const CCompactText* descHolder) {
    if (!TakesPlain(texts, options))
        return 0;
    AssignTakenPlain(seq, group, entry, texts, options, previous, descHolder);
    return 1;
}

void CInfoEntry::AssignTakenPlain(int seq, int group, int entry, const std::string_view (&texts)[5],
                                  std::string_view options, const CInfoEntry* previous,
                                  const CCompactText* descHolder) {
    std::string extra;
    // An empty options text sets nothing.
    for (std::size_t from = 0; !options.empty();) {
        const std::size_t cut = options.find(';', from);
        ApplyOption(*this, TrimView(options.substr(from, cut - from)), extra);
        if (cut == std::string_view::npos)
            break;
        from = cut + 1;
    }
    m_nSeq = seq;
    m_nGroup = group;
    m_nEntry = entry;
    // A description that is the reference (a point without one of its own) shares its block.
    const std::string_view desc = TrimView(texts[0]);
    const CCompactText& like =
        previous && desc != m_strReference.View() ? previous->m_strDesc : m_strReference;
    if (like.View() == desc)
        m_strDesc = like;
    else if (descHolder && descHolder->View().size() == desc.size() &&
             (descHolder->View().data() == desc.data() || descHolder->View() == desc))
        m_strDesc = *descHolder; // mostly a view of the holder's own bytes: not compared
    else
        m_strDesc = desc;
    if (!previous) {
        m_strExtra = extra;
        m_strField5 = TrimView(texts[1]);
        m_strField6 = TrimView(texts[2]);
        m_strField7 = TrimView(texts[3]);
        m_strField8 = TrimView(texts[4]);
        return;
    }
    AssignLike(m_strExtra, extra, previous->m_strExtra);
    AssignLike(m_strField5, TrimView(texts[1]), previous->m_strField5);
    AssignLike(m_strField6, TrimView(texts[2]), previous->m_strField6);
    AssignLike(m_strField7, TrimView(texts[3]), previous->m_strField7);
    AssignLike(m_strField8, TrimView(texts[4]), previous->m_strField8);
}

namespace {

// The stored form of the text converted last in one field of the entries of an array, while the
// array is stored (the text stays in its entry until then): a text of the same identity (its block
// shared, or the same short text) takes its bytes.
struct StoredField {
    std::uintptr_t text = 0; // no text's identity
    std::string bytes;
};

// The entry's numbers and texts appended in their stored form. memos (one a text field) hold
// the stored form of the text converted last in each field.
void AppendEntry(std::string& bytes, const CInfoEntry& e, StoredField* memos) {
    using platform::CArchive;
    const CCompactText* const texts[] = {&e.m_strDesc,   &e.m_strField5,   &e.m_strField6,
                                         &e.m_strField7, &e.m_strField8,   &e.m_strGroupName,
                                         &e.m_strExtra,  &e.m_strReference};
    // The room the entry may take: a stored form is at most a length form and as many bytes as
    // the text (a GBK form is never longer). The entry is written in it in one pass and the room
    // it did not take is given back.
    std::size_t room = 5 * 4;
    for (const CCompactText* text : texts)
        room += CArchive::kMostLengthBytes + text->size();
    const std::size_t at = bytes.size();
    bytes.resize(at + room);
    char* out = bytes.data() + at;
    for (const int n : {e.m_nSeq, e.m_nGroup, e.m_nEntry, e.m_nFun, e.m_nInf})
        out = CArchive::PutU32(out, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const CCompactText& field = *texts[i];
        StoredField& memo = memos[i];
        if (memo.text == field.Identity()) {
            out = platform::PutBytes(out, memo.bytes);
            continue;
        }
        const std::string_view text = field.View();
        // ASCII is the same in GBK: most texts of an entry are stored without a conversion.
        if (IsAscii(text)) {
            out = CArchive::PutLength(out, text.size());
            out = platform::PutBytes(out, text);
            continue;
        }
        // Converted behind a one-byte length where the tables convert it whole (the GBK form of a
        // text of fewer than 255 bytes is shorter); otherwise as AppendText converts it.
        memo.text = field.Identity();
        std::size_t size = std::string_view::npos;
        if (text.size() < 255)
            size = platform::PutGbk(text, out + 1);
        if (size != std::string_view::npos) {
            *out = static_cast<char>(size);
            memo.bytes.assign(out, size + 1);
            out += size + 1;
        } else {
            memo.bytes.clear();
            AppendText(memo.bytes, text);
            out = platform::PutBytes(out, memo.bytes);
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
}

} // namespace

void CInfoEntry::Store(platform::CArchive& ar) const {
    // The entry written straight into the archive's bytes, in one piece: a cache holds hundreds
    // of thousands of entries.
    StoredField memos[8];
    ar.WriteInPlace([&](std::string& bytes) { AppendEntry(bytes, *this, memos); });
}

void CInfoEntry::Serialize(platform::CArchive& ar) {
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    for (int* n : {&m_nSeq, &m_nGroup, &m_nEntry, &m_nFun, &m_nInf})
        *n = ar.ReadI32();
    m_strDesc = LoadText(ar);
    m_strField5 = LoadText(ar);
    m_strField6 = LoadText(ar);
    m_strField7 = LoadText(ar);
    m_strField8 = LoadText(ar);
    m_strGroupName = LoadText(ar);
    m_strExtra = LoadText(ar);
    m_strReference = LoadText(ar);
    if (m_strDesc == m_strReference)
        m_strDesc = m_strReference;
}

int CInfoEntryArray::LowerBound(int entryNo) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), entryNo,
                               [](const CInfoEntry& e, int n) { return e.m_nEntry < n; });
    return static_cast<int>(it - items_.begin());
}

int CInfoEntryArray::FindIndexByEntryNo(int entryNo) const {
    int i = LowerBound(entryNo);
    return i < GetSize() && items_[static_cast<std::size_t>(i)].m_nEntry == entryNo ? i : -1;
}

CInfoEntry* CInfoEntryArray::GetByEntryNo(int entryNo) {
    return GetPtr(FindIndexByEntryNo(entryNo));
}

const CInfoEntry* CInfoEntryArray::GetByEntryNo(int entryNo) const {
    return GetPtr(FindIndexByEntryNo(entryNo));
}

int CInfoEntryArray::InsertSorted(const CInfoEntry& entry) {
    return InsertSorted(CInfoEntry(entry));
}

int CInfoEntryArray::InsertSorted(CInfoEntry&& entry) {
    // Entries mostly come in ascending order: appended without a search.
    if (items_.empty() || items_.back().m_nEntry < entry.m_nEntry) {
        items_.push_back(std::move(entry));
        return GetSize() - 1;
    }
    int i = LowerBound(entry.m_nEntry);
    if (i < GetSize() && items_[static_cast<std::size_t>(i)].m_nEntry == entry.m_nEntry)
        return -1;
    items_.insert(items_.begin() + i, std::move(entry));
    return i;
}

void CInfoEntryArray::AssignSorted(std::vector<CInfoEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CInfoEntry& a, const CInfoEntry& b) { return a.m_nEntry < b.m_nEntry; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const CInfoEntry& a, const CInfoEntry& b) { return a.m_nEntry == b.m_nEntry; }),
        entries.end());
    items_ = std::move(entries);
}

void CInfoEntryArray::Store(platform::CArchive& ar) const {
    StoredField memos[8];
    for (const CInfoEntry& e : items_)
        ar.WriteInPlace([&](std::string& bytes) { AppendEntry(bytes, e, memos); });
}

void CInfoEntryArray::RemoveByEntryNo(int entryNo) {
    RemoveAt(FindIndexByEntryNo(entryNo));
}

int CInfoEntryArray::NextFreeEntryNo() const {
    int candidate = 1;
    for (int i = LowerBound(1); i < GetSize(); ++i) {
        int n = items_[static_cast<std::size_t>(i)].m_nEntry;
        if (n > candidate)
            break;
        if (n == candidate)
            ++candidate;
    }
    return candidate;
}

} // namespace projectmodel
