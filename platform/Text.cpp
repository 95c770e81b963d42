#include "platform/Text.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <atomic>
#define PLATFORM_WIDE_UTF8 1
#endif

namespace platform {
namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches this thread to the C locale for the life of the object.
class CLocaleScope {
public:
    CLocaleScope() : old_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(old_); }

private:
    locale_t old_;
};

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

} // namespace

std::string StrFormat(const char* fmt, ...) {
    CLocaleScope scope;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(ap2);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, n);
    } else {
        out.resize(n + 1);
        std::vsnprintf(out.data(), n + 1, fmt, ap2);
        out.resize(n);
    }
    va_end(ap2);
    return out;
}

long long AtoLL(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // Numbers beyond the range saturate to its end (as strtoll does) instead of wrapping.
    constexpr unsigned long long kMax = static_cast<unsigned long long>(LLONG_MAX);
    const unsigned long long limit = neg ? kMax + 1 : kMax;
    unsigned long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (v > (limit - digit) / 10) {
            v = limit;
            break;
        }
        v = v * 10 + digit;
    }
    if (neg)
        return v == kMax + 1 ? LLONG_MIN : -static_cast<long long>(v);
    return static_cast<long long>(v);
}

int AtoI(std::string_view s) {
    const long long v = AtoLL(s);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

std::optional<long long> WholeNumberText(std::string_view s) {
    const bool plus = !s.empty() && s.front() == '+';
    if (plus)
        s.remove_prefix(1);
    const std::size_t digitsAt = !plus && !s.empty() && s.front() == '-' ? 1 : 0;
    if (s.size() <= digitsAt || s.find_first_not_of("0123456789", digitsAt) != std::string_view::npos)
        return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

double AtoF(std::string_view s) {
    CLocaleScope scope;
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) {
    return TrimLeft(TrimRight(s));
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string HexDump(const std::uint8_t* data, std::size_t size, std::size_t bytesPerLine) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 3 + size / 16 + 1);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
        out.push_back(' ');
        if (bytesPerLine != 0 && (i + 1) % bytesPerLine == 0)
            out.push_back('\n');
    }
    return out;
}

std::string DottedIPv4(std::uint32_t a) {
    return StrFormat("%u.%u.%u.%u", a >> 24 & 0xFFu, a >> 16 & 0xFFu, a >> 8 & 0xFFu, a & 0xFFu);
}

bool IsDottedIPv4(std::string_view text) {
    int parts = 0;
    std::size_t pos = 0;
    while (parts < 4) {
        std::size_t end = pos;
        int value = 0;
        while (end < text.size() && end - pos < 4 && text[end] >= '0' && text[end] <= '9')
            value = value * 10 + (text[end++] - '0');
        if (end == pos || end - pos > 3 || value > 255)
            return false;
        ++parts;
        if (parts == 4)
            return end == text.size();
        if (end >= text.size() || text[end] != '.')
            return false;
        pos = end + 1;
    }
    return false;
}

namespace {

// The end of the run of ASCII bytes from `from` on, 32 bytes at a time where the processor
// allows (the top bits of two blocks of sixteen), then eight, then one: station files are mostly
// ASCII, and a file of hundreds of MB is checked at memory speed. The byte is found by the loops
// that follow, not from the block's bits: a branch predicted ahead, where an offset computed from
// the bytes would hold up the next load until the bytes are in (Chinese text ends a run every
// hundred bytes or so). Ampersands: the first '&' of the run is noted in ampersand while it is npos
// (the bytes are passed once for both, a file rarely holding any).
template <bool Ampersands>
std::size_t AsciiRun(const unsigned char* d, std::size_t n, std::size_t from, std::size_t& ampersand) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    for (; i + 32 <= n; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0)
            break;
        if constexpr (Ampersands) {
            if (ampersand == std::string_view::npos) {
                const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, amp))) |
                                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, amp)))
                                          << 16;
                if (hits != 0)
                    ampersand = i + static_cast<std::size_t>(__builtin_ctz(hits));
            }
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, d + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        if constexpr (Ampersands) {
            // A byte of the word that is '&' made zero; the lowest zero byte found exactly.
            const std::uint64_t x = word ^ 0x2626262626262626ull;
            const std::uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            if (zero != 0 && ampersand == std::string_view::npos)
                ampersand = i + static_cast<std::size_t>(__builtin_ctzll(zero) / 8);
        }
    }
    while (i < n && d[i] < 0x80) {
        if constexpr (Ampersands) {
            if (d[i] == '&' && ampersand == std::string_view::npos)
                ampersand = i;
        }
        ++i;
    }
    return i;
}

} // namespace

namespace {

#if defined(PLATFORM_WIDE_UTF8)
// The check of 32 bytes at a time with the processor's table lookups, for a text with characters
// of several bytes among its ASCII: every byte's class, read with those of the one to three bytes
// before it, is looked up in three tables of sixteen whose bits are the faults the pair can make
// (a lead without its continuation bytes, a continuation byte without its lead, an overlong form,
// a surrogate, a code point past U+10FFFF); a third or fourth byte is wanted after the lead of a
// character of three or four. Blocks of ASCII alone pass with one test.
struct CWideUtf8 {
    static constexpr std::uint8_t kTooShort = 1 << 0;   // a lead, then no continuation byte
    static constexpr std::uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation byte
    static constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0, then 80..9F
    static constexpr std::uint8_t kTooLarge = 1 << 3;   // F4..FF, then 90..BF
    static constexpr std::uint8_t kSurrogate = 1 << 4;  // ED, then A0..BF
    static constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0 or C1, then a continuation byte
    static constexpr std::uint8_t kTooLarge80 = 1 << 6; // F5..FF, then 80..8F
    static constexpr std::uint8_t kOverlong4 = 1 << 6;  // F0, then 80..8F
    static constexpr std::uint8_t kTwoConts = 1 << 7;   // two continuation bytes
    static constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

    __attribute__((target("avx2"))) static __m256i Table(const std::uint8_t (&t)[16]) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }

    // The bytes `back` places before each of input (the earlier ones from prev).
    template <int back> __attribute__((target("avx2"))) static __m256i Before(__m256i input, __m256i prev) {
        return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - back);
    }

    // The offset from which the text is still to be checked: all bytes before it are characters
    // the blocks found well formed, and it starts one. (The blocks stop at one where a fault
    // shows; its fault, or one in the last bytes of the block before, is found one byte at a time.)
    template <bool Ampersands>
    __attribute__((target("avx2"))) static std::size_t CheckedPrefix(const unsigned char* d, std::size_t n,
                                                                     std::size_t& ampersand) {
        static constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTooLong,
                                                        kTwoConts,
                                                        kTwoConts,
                                                        kTwoConts,
                                                        kTwoConts,
                                                        kTooShort | kOverlong2,
                                                        kTooShort,
                                                        kTooShort | kOverlong3 | kSurrogate,
                                                        kTooShort | kTooLarge | kTooLarge80 | kOverlong4};
        static constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                                       kCarry | kOverlong2,
                                                       kCarry,
                                                       kCarry,
                                                       kCarry | kTooLarge,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80 | kSurrogate,
                                                       kCarry | kTooLarge | kTooLarge80,
                                                       kCarry | kTooLarge | kTooLarge80};
        static constexpr std::uint8_t kSecondHigh[16] = {
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge80 | kOverlong4,
            kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
            kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
            kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
            kTooShort,
            kTooShort,
            kTooShort,
            kTooShort};
        // A lead in the last three bytes whose character does not end in the block.
        static constexpr std::uint8_t kLastMax[32] = {
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};
        const __m256i firstHigh = Table(kFirstHigh), firstLow = Table(kFirstLow),
                      secondHigh = Table(kSecondHigh);
        const __m256i lastMax = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLastMax));
        const __m256i nibble = _mm256_set1_epi8(0x0F), amp = _mm256_set1_epi8('&');
        __m256i prev = _mm256_setzero_si256(), unfinished = _mm256_setzero_si256();
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            // A block of ASCII: the fault is a character the block before left unfinished.
            __m256i fault = unfinished;
            if (_mm256_movemask_epi8(input) != 0) {
                const __m256i prev1 = Before<1>(input, prev);
                const __m256i classes = _mm256_and_si256(
                    _mm256_and_si256(
                        _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                        _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
                    _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
                // A third byte after a lead of three or four, a fourth after one of four.
                const __m256i wanted = _mm256_and_si256(
                    _mm256_or_si256(_mm256_subs_epu8(Before<2>(input, prev), _mm256_set1_epi8(0xE0 - 0x80)),
                                    _mm256_subs_epu8(Before<3>(input, prev), _mm256_set1_epi8(0xF0 - 0x80))),
                    _mm256_set1_epi8(static_cast<char>(0x80)));
                fault = _mm256_xor_si256(wanted, classes);
                unfinished = _mm256_subs_epu8(input, lastMax);
            }
            if (!_mm256_testz_si256(fault, fault))
                break;
            if constexpr (Ampersands) {
                if (ampersand == std::string_view::npos) {
                    if (const auto hits =
                            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(input, amp))))
                        ampersand = i + static_cast<std::size_t>(__builtin_ctz(hits));
                }
            }
            prev = input;
        }
        // The bytes before the block before i are characters checked whole, at most the last
        // three before i a character not finished: from the start of the character at i - 32.
        if (i < 32)
            return 0;
        std::size_t from = i - 32;
        while (from > 0 && (d[from] & 0xC0) == 0x80)
            --from;
        return from;
    }
};

// (The processor's features are read here, before the library's constructors may have run.)
const bool kWideUtf8Supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
std::atomic<bool> wideUtf8{kWideUtf8Supported};
#endif

template <bool Ampersands> std::size_t FirstInvalidUtf8Noting(std::string_view text, std::size_t& ampersand) {
    const auto* d = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
#if defined(PLATFORM_WIDE_UTF8)
    if (wideUtf8.load(std::memory_order_relaxed))
        i = CWideUtf8::CheckedPrefix<Ampersands>(d, n, ampersand);
#endif
    for (;;) {
        // In Chinese text a character outside ASCII mostly follows another: the run of ASCII is
        // looked for only where one starts, so that its branches are predicted for runs alone.
        if (i < n && d[i] < 0x80)
            i = AsciiRun<Ampersands>(d, n, i, ampersand);
        if (i >= n)
            return std::string_view::npos;
        const unsigned char c = d[i];
        std::size_t len = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong form
            else if (c == 0xED)
                high = 0x9F; // no surrogate
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        } else {
            return i;
        }
        if (i + len > n || d[i + 1] < low || d[i + 1] > high)
            return i;
        for (std::size_t k = 2; k < len; ++k)
            if ((d[i + k] & 0xC0) != 0x80)
                return i;
        i += len;
    }
}

} // namespace

std::size_t FirstInvalidUtf8(std::string_view text) {
    std::size_t ampersand = std::string_view::npos;
    return FirstInvalidUtf8Noting<false>(text, ampersand);
}

std::size_t FirstInvalidUtf8(std::string_view text, std::size_t& ampersand) {
    ampersand = std::string_view::npos;
    return FirstInvalidUtf8Noting<true>(text, ampersand);
}

bool UseWideUtf8Check(bool on) {
#if defined(PLATFORM_WIDE_UTF8)
    wideUtf8.store(on && kWideUtf8Supported, std::memory_order_relaxed);
    return on && kWideUtf8Supported;
#else
    (void)on;
    return false;
#endif
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsXmlChar(std::uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::size_t FirstNonXmlChar(std::string_view text) {
    const std::size_t invalid = FirstInvalidUtf8(text);
    const std::size_t end = std::min(invalid, text.size());
    for (std::size_t i = 0; i < end;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8CharLength(lead);
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (!IsXmlChar(code))
            return i;
        i += length;
    }
    return invalid;
}

std::string NotReadWholeText(std::string_view file, std::string_view action) {
    return StrFormat("文件%.*s未能读出，为免丢失其内容，不能%.*s！", static_cast<int>(file.size()),
                     file.data(), static_cast<int>(action.size()), action.data());
}

} // namespace platform
