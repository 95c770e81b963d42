#pragma once
// The bytes an information entry's line gives a meaning of its own, as bits of one table, so that
// the entry's reader and the SCD import's fast paths judge a text by the same rule and look at it
// once whatever it holds.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace projectmodel {

enum : std::uint8_t {
    // What ConfigLineSafeText(text, EntryText) changes, and the parentheses it balances.
    kLineUnsafeByte = 1,
    // What cuts a line into its parts or groups them: commas, parentheses and quotes.
    kLineCutByte = 2,
    // What separates the options and their keys from their values.
    kOptionSeparatorByte = 4,
};

inline constexpr std::array<std::uint8_t, 256> kEntryLineBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (const char ch : std::string_view(",;='\"\r\n()"))
        table[static_cast<unsigned char>(ch)] |= kLineUnsafeByte;
    for (const char ch : std::string_view(",()'\""))
        table[static_cast<unsigned char>(ch)] |= kLineCutByte;
    for (const char ch : std::string_view(";="))
        table[static_cast<unsigned char>(ch)] |= kOptionSeparatorByte;
    return table;
}();

// Whether text holds a byte of any of the kinds in what, judged byte by byte: the rule itself.
inline bool HoldsEntryLineByteSlowly(std::string_view text, std::uint8_t what) {
    for (const char ch : text)
        if ((kEntryLineBytes[static_cast<unsigned char>(ch)] & what) != 0)
            return true;
    return false;
}

#if defined(__SSE2__)
namespace entry_line_bytes {

// The lanes of bytes that are of any of the kinds in what (what is known where this is inlined:
// only its kinds' comparisons are made).
[[gnu::always_inline]] inline int Marked(__m128i bytes, std::uint8_t what) {
    const auto is = [bytes](char ch) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(ch)); };
    __m128i marked = _mm_setzero_si128();
    if ((what & (kLineCutByte | kLineUnsafeByte)) != 0)
        marked = _mm_or_si128(_mm_or_si128(_mm_or_si128(is(','), is('(')), _mm_or_si128(is(')'), is('\''))),
                              _mm_or_si128(marked, is('"')));
    if ((what & (kOptionSeparatorByte | kLineUnsafeByte)) != 0)
        marked = _mm_or_si128(marked, _mm_or_si128(is(';'), is('=')));
    if ((what & kLineUnsafeByte) != 0)
        marked = _mm_or_si128(marked, _mm_or_si128(is('\r'), is('\n')));
    return _mm_movemask_epi8(marked);
}

inline __m128i Load8(const char* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Load4(const char* p) {
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    return _mm_cvtsi32_si128(word);
}

} // namespace entry_line_bytes
#endif

// Whether text holds a byte of any of the kinds in what. Sixteen bytes are judged at once where the
// processor allows: the texts of a point are judged as its entry is made, hundreds of thousands of
// times in an import. A text of up to sixteen bytes is taken in two loads that may overlap (a byte
// judged twice is judged alike; the lanes left empty hold zeros, of no kind), and a longer one
// ends with the sixteen bytes that end it. Inlined wherever it is called: what is then known, and
// only its kinds are compared.
[[gnu::always_inline]] inline bool HoldsEntryLineByte(std::string_view text, std::uint8_t what) {
#if defined(__SSE2__)
    using namespace entry_line_bytes;
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n > 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            if (Marked(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), what) != 0)
                return true;
        return Marked(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), what) != 0;
    }
    if (n >= 8)
        return Marked(_mm_unpacklo_epi64(Load8(p), Load8(p + n - 8)), what) != 0;
    if (n >= 4)
        return Marked(_mm_unpacklo_epi32(Load4(p), Load4(p + n - 4)), what) != 0;
    // One to three bytes: the first, the middle and the last.
    return n != 0 && ((kEntryLineBytes[static_cast<unsigned char>(p[0])] |
                       kEntryLineBytes[static_cast<unsigned char>(p[n / 2])] |
                       kEntryLineBytes[static_cast<unsigned char>(p[n - 1])]) &
                      what) != 0;
#else
    return HoldsEntryLineByteSlowly(text, what);
#endif
}

} // namespace projectmodel
