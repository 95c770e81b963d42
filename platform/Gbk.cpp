#include "platform/Gbk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// One conversion descriptor per direction and thread: iconv_open is far too slow to call per line.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts, replacing each invalid or unconvertible input sequence with '?', and appends the
    // result to out.
    bool Run(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(out.size() + in.size() * 2);
        bool ok = true;
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: a bad or cut sequence. Skip one character's worth and go on.
            ok = false;
            out.push_back('?');
            size_t skip = BadSequenceLength(src, srcLeft);
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        return ok;
    }

    void SetFromUtf8(bool v) { fromUtf8_ = v; }
    iconv_t Handle() const { return cd_; }

private:
    size_t BadSequenceLength(const char* src, size_t left) const {
        unsigned char lead = static_cast<unsigned char>(*src);
        size_t n = 1;
        if (fromUtf8_) {
            // A valid UTF-8 character that GBK lacks is skipped whole.
            if (lead >= 0xF0 && lead < 0xF8)
                n = 4;
            else if (lead >= 0xE0)
                n = 3;
            else if (lead >= 0xC0)
                n = 2;
        }
        n = std::min(n, left);
        // Only real continuation bytes belong to the bad character.
        for (size_t i = 1; i < n; ++i)
            if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80)
                return i;
        return n;
    }

    iconv_t cd_;
    bool fromUtf8_ = false;
};

// The length of the GB18030 sequence at src as its form says: a lead byte takes a trail byte of
// a pair, or the three bytes of a four-byte form; anything else is one byte.
std::size_t Gb18030SequenceLength(const unsigned char* src, std::size_t left) {
    if (left < 2 || src[0] < 0x81 || src[0] > 0xFE)
        return 1;
    if (src[1] >= 0x30 && src[1] <= 0x39)
        return std::min<std::size_t>(left, 4);
    if (src[1] >= 0x40 && src[1] <= 0xFE && src[1] != 0x7F)
        return 2;
    return 1;
}

// Converts one character alone with iconv: what it gives when the whole input is taken as one
// character, empty when it fails or when it takes the input as more than one.
std::string OneCharacter(iconv_t cd, std::string_view in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[16];
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0)
        return {};
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        return {};
    return std::string(buf, static_cast<std::size_t>(dst - buf));
}

// The length of the UTF-8 character that starts with lead, 0 when lead starts none.
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// What iconv gives for every pair of bytes whose first byte is not ASCII, in GBK or in GB18030,
// asked of iconv itself once, the first time a text of that encoding needs it: a text then costs
// a look-up per character, and its result stays iconv's. A pair iconv does not take as one
// character of at most three UTF-8 bytes (an invalid or cut pair, the start of a four-byte form,
// a character beyond the Basic Multilingual Plane) has no entry and is left to iconv.
class CPairTable {
public:
    explicit CPairTable(const char* charset) {
        Converter converter("UTF-8", charset);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const std::string utf8 = OneCharacter(converter.Handle(), std::string_view(pair, 2));
                const std::size_t n = utf8.size();
                if (n < 2 || n > 3 || Utf8Length(static_cast<unsigned char>(utf8[0])) != n)
                    continue;
                std::uint32_t v = static_cast<std::uint32_t>(n) << 24;
                for (std::size_t i = 0; i < n; ++i)
                    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
                utf8_[(lead & 0x7F) * 256 + trail] = v;
            }
    }

    // The UTF-8 bytes of the pair lead (0x80 and above), trail: the low three bytes, first byte
    // lowest, and their count in the high byte; 0 when the table has none.
    std::uint32_t Decode(unsigned char lead, unsigned char trail) const {
        return utf8_[(lead & 0x7F) * 256 + trail];
    }

private:
    std::array<std::uint32_t, 128 * 256> utf8_{};
};

const CPairTable& GbkPairs() {
    static const CPairTable table("GBK");
    return table;
}

const CPairTable& Gb18030Pairs() {
    static const CPairTable table("GB18030");
    return table;
}

// The GBK bytes iconv gives for every character of the Basic Multilingual Plane beyond ASCII,
// asked of iconv once, the first time a text is converted to GBK: a pair as lead * 256 + trail
// (0x8100 and above), one byte as itself (below 0x100); 0 when iconv has none (ASCII included,
// which is copied as it is).
class CGbkEncodeTable {
public:
    CGbkEncodeTable() {
        if (!FillInOneText()) {
            Converter converter("GBK", "UTF-8");
            FillByCharacter(converter.Handle());
        }
    }

    std::uint16_t Encode(std::uint32_t cp) const { return gbk_[cp]; }

private:
    // The characters beyond ASCII with a UTF-8 form, in order.
    template <class Each> static void ForEachCharacter(Each&& each) {
        for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue; // no UTF-8 form
            char utf8[3];
            std::size_t n = 0;
            if (cp < 0x800) {
                utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
            } else {
                utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
                utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            each(cp, std::string_view(utf8, n));
        }
    }

    // Files in table what iconv gave for one character alone, when it is one byte or a pair.
    static void Set(std::uint16_t* table, std::uint32_t cp, std::string_view gbk) {
        if (gbk.size() == 1 && gbk[0] != 0)
            table[cp] = static_cast<unsigned char>(gbk[0]);
        else if (gbk.size() == 2 && static_cast<unsigned char>(gbk[0]) >= 0x81)
            table[cp] = static_cast<std::uint16_t>(static_cast<unsigned char>(gbk[0]) << 8 |
                                                   static_cast<unsigned char>(gbk[1]));
    }

    // Each character asked alone.
    void FillByCharacter(iconv_t cd) {
        ForEachCharacter(
            [&](std::uint32_t cp, std::string_view utf8) { Set(gbk_.data(), cp, OneCharacter(cd, utf8)); });
    }

    // The characters in texts of a few thousand, each followed by a line feed, asked of a
    // converter that leaves out what it cannot convert: the encoder holds no state between
    // characters, so each converts as it does alone, a character iconv refuses gives nothing (as
    // it gives nothing alone), and the line feeds (which no other character's bytes hold) cut what
    // it gives. A few calls instead of one per character. False, the table left empty, when there
    // is no such converter or what it gave cannot be cut so: then each character is asked alone.
    bool FillInOneText() {
        const iconv_t cd = iconv_open("GBK//IGNORE", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return false;
        constexpr std::size_t kPiece = 4096;
        std::vector<std::uint32_t> cps;
        cps.reserve(kPiece);
        std::string in, out;
        // Converts the characters gathered and files what each gave.
        const auto convert = [&] {
            // A character gives at most two bytes and its line feed.
            out.resize(3 * cps.size());
            char* src = in.data();
            std::size_t srcLeft = in.size();
            char* dst = out.data();
            std::size_t dstLeft = out.size();
            // Each call that left something out says so, having gone on after it.
            while (srcLeft > 0) {
                const std::size_t before = srcLeft;
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1))
                    break;
                if (errno != EILSEQ || srcLeft == before)
                    break;
            }
            if (srcLeft != 0)
                return false;
            std::string_view given(out.data(), static_cast<std::size_t>(dst - out.data()));
            for (const std::uint32_t cp : cps) {
                const std::size_t feed = given.find('\n');
                if (feed == std::string_view::npos || feed > 2)
                    return false;
                Set(gbk_.data(), cp, given.substr(0, feed));
                given.remove_prefix(feed + 1);
            }
            in.clear();
            cps.clear();
            return given.empty();
        };
        bool filled = true;
        ForEachCharacter([&](std::uint32_t cp, std::string_view utf8) {
            cps.push_back(cp);
            in += utf8;
            in += '\n';
            if (cps.size() == kPiece && filled)
                filled = convert();
        });
        if (filled && !cps.empty())
            filled = convert();
        iconv_close(cd);
        if (!filled)
            gbk_.fill(0);
        return filled;
    }

    std::array<std::uint16_t, 0x10000> gbk_{};
};

const CGbkEncodeTable& GbkEncodeTable() {
    static const CGbkEncodeTable table;
    return table;
}

// The length of the run of ASCII bytes at the start of src (at most size).
std::size_t AsciiRun(const char* src, std::size_t size) {
    static_assert(std::endian::native == std::endian::little);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor allows: a whole file is checked this way.
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block)))
            return i + static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, src + i, 8);
        if (const std::uint64_t high = word & 0x8080808080808080ull)
            return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        i += 8;
    }
    while (i < size && !(src[i] & 0x80))
        ++i;
    return i;
}

// Copies the run of ASCII bytes at the start of src (at most size) to dst and gives its length:
// ASCII is the same in both encodings, and most texts of references and keys are only ASCII.
// Eight bytes are taken at a time while eight are left, and written whole: dst has room for at
// least as many bytes as are left of src.
std::size_t CopyAsciiRun(const char* src, std::size_t size, char* dst) {
    static_assert(std::endian::native == std::endian::little);
    std::size_t i = 0;
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, src + i, 8);
        std::memcpy(dst + i, &word, 8);
        if (const std::uint64_t high = word & 0x8080808080808080ull)
            return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        i += 8;
    }
    while (i < size && !(src[i] & 0x80)) {
        dst[i] = src[i];
        ++i;
    }
    return i;
}

// Converts with iconv what it takes of the few bytes at src (the sequence the tables left to it,
// and what follows of a four-byte form's length): the count of bytes it took, 0 when the first
// sequence is invalid or cut, and in out (of at least 32 bytes) the outLen bytes they gave. The
// decoder holds no state between characters, so a sequence converts alone as it does in a text.
std::size_t ConvertFew(iconv_t cd, const char* src, std::size_t n, char* out, std::size_t& outLen) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src);
    std::size_t inLeft = n;
    char* dst = out;
    std::size_t dstLeft = 32;
    iconv(cd, &in, &inLeft, &dst, &dstLeft);
    outLen = static_cast<std::size_t>(dst - out);
    return static_cast<std::size_t>(in - src);
}

} // namespace

std::size_t DecodeGb18030(std::string_view bytes, std::string* out) {
    const char* const s = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = AsciiRun(s, size);
    if (out)
        out->assign(bytes.substr(0, i));
    if (i == size)
        return std::string_view::npos;
    const CPairTable& pairs = Gb18030Pairs();
    // Room for the rest as the tables convert it: a pair gives at most three bytes (written as
    // three), an ASCII byte one; what iconv gives makes room for itself.
    constexpr std::size_t kSlack = 4;
    const auto roomFor = [](std::size_t left) { return left + left / 2 + kSlack; };
    char* dst = nullptr;
    std::size_t o = i;
    if (out) {
        out->resize(o + roomFor(size - i));
        dst = out->data();
    }
    std::size_t firstBad = std::string_view::npos;
    while (i < size) {
        if (i + 1 < size) {
            const std::uint32_t v =
                pairs.Decode(static_cast<unsigned char>(s[i]), static_cast<unsigned char>(s[i + 1]));
            if (v != 0) {
                if (out) {
                    dst[o] = static_cast<char>(v & 0xFF);
                    dst[o + 1] = static_cast<char>((v >> 8) & 0xFF);
                    dst[o + 2] = static_cast<char>((v >> 16) & 0xFF);
                }
                o += v >> 24;
                i += 2;
                if (i == size || (s[i] & 0x80))
                    continue;
                const std::size_t run =
                    out ? CopyAsciiRun(s + i, size - i, dst + o) : AsciiRun(s + i, size - i);
                i += run;
                o += run;
                continue;
            }
        }
        // A four-byte form, a character beyond the plane, or an invalid or cut sequence: iconv's.
        thread_local Converter converter("UTF-8", "GB18030");
        char got[32];
        std::size_t gotLen = 0;
        std::size_t took =
            ConvertFew(converter.Handle(), s + i, std::min<std::size_t>(size - i, 4), got, gotLen);
        if (took == 0) {
            // Invalid or cut: skipped whole, as its form says.
            if (firstBad == std::string_view::npos)
                firstBad = i;
            if (!out)
                break;
            got[0] = '?';
            gotLen = 1;
            took = Gb18030SequenceLength(reinterpret_cast<const unsigned char*>(s + i), size - i);
        }
        i += took;
        if (out) {
            if (out->size() < o + gotLen + roomFor(size - i)) {
                out->resize(o + gotLen + roomFor(size - i));
                dst = out->data();
            }
            std::memcpy(dst + o, got, gotLen);
        }
        o += gotLen;
        const std::size_t run = out ? CopyAsciiRun(s + i, size - i, dst + o) : AsciiRun(s + i, size - i);
        i += run;
        o += run;
    }
    if (out)
        out->resize(o);
    return firstBad;
}

std::string FromGb18030(std::string_view bytes) {
    std::string out;
    DecodeGb18030(bytes, &out);
    return out;
}

namespace {

// The converters of this thread, one per direction, for the conversions the tables do not cover.
Converter& GbkDecoder() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

Converter& GbkEncoder() {
    thread_local Converter c("GBK", "UTF-8");
    c.SetFromUtf8(true);
    return c;
}

} // namespace

namespace {

// Converts what the tables hold of the UTF-8 text at s (size bytes) to dst, which has room for
// size bytes (a GBK form is never longer than its UTF-8 form): up to the end or to the first
// sequence the tables leave to iconv. The bytes read in read, the bytes written returned.
std::size_t EncodeByTable(const char* s, std::size_t size, char* dst, std::size_t& read) {
    std::size_t i = 0, o = 0;
    const CGbkEncodeTable* table = nullptr;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            const std::size_t run = CopyAsciiRun(s + i, size - i, dst + o);
            i += run;
            o += run;
            continue;
        }
        // The characters of three bytes whose lead allows any two continuation bytes (no
        // overlong form follows it, and the surrogates' codes have no entry): most Chinese text,
        // converted in a row without the checks below.
        if (lead >= 0xE1 && lead <= 0xEF && i + 3 <= size) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]);
            const auto b2 = static_cast<unsigned char>(s[i + 2]);
            if (((b1 ^ 0x80u) | (b2 ^ 0x80u)) < 0x40u) {
                if (!table)
                    table = &GbkEncodeTable();
                const std::uint16_t gbk =
                    table->Encode((lead & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu));
                if (gbk >= 0x100) {
                    dst[o] = static_cast<char>(gbk >> 8);
                    dst[o + 1] = static_cast<char>(gbk & 0xFF);
                    o += 2;
                    i += 3;
                    continue;
                }
            }
        }
        // A character of two or three bytes, well formed and outside the surrogates' range.
        const auto b0 = lead;
        const std::size_t n = Utf8Length(b0);
        if ((n != 2 && n != 3) || i + n > size)
            break;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b1 & 0xC0) != 0x80)
            break;
        std::uint32_t cp;
        if (n == 2) {
            cp = (b0 & 0x1Fu) << 6 | (b1 & 0x3Fu);
        } else {
            const auto b2 = static_cast<unsigned char>(s[i + 2]);
            if ((b2 & 0xC0) != 0x80 || (b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
                break;
            cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        }
        if (!table)
            table = &GbkEncodeTable();
        const std::uint16_t gbk = table->Encode(cp);
        if (gbk == 0)
            break;
        if (gbk >= 0x100)
            dst[o++] = static_cast<char>(gbk >> 8);
        dst[o++] = static_cast<char>(gbk & 0xFF);
        i += n;
    }
    read = i;
    return o;
}

} // namespace

bool AppendGbk(std::string_view utf8, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + utf8.size());
    std::size_t i = 0;
    const std::size_t o = EncodeByTable(utf8.data(), utf8.size(), out.data() + start, i);
    out.resize(start + o);
    // What the tables do not hold is converted by iconv from there on.
    return i == utf8.size() || GbkEncoder().Run(utf8.substr(i), out);
}

std::size_t PutGbk(std::string_view utf8, char* out) {
    std::size_t read = 0;
    const std::size_t written = EncodeByTable(utf8.data(), utf8.size(), out, read);
    return read == utf8.size() ? written : std::string_view::npos;
}

bool AppendUtf8(std::string_view gbk, std::string& out) {
    const char* const s = gbk.data();
    const std::size_t size = gbk.size();
    const std::size_t start = out.size();
    // A pair becomes at most three bytes of UTF-8, an ASCII byte one.
    out.resize(start + size + size / 2);
    char* const dst = out.data() + start;
    std::size_t i = 0, o = 0;
    const CPairTable* pairs = nullptr;
    while (i < size) {
        const std::size_t run = CopyAsciiRun(s + i, size - i, dst + o);
        i += run;
        o += run;
        if (i == size)
            break;
        if (i + 1 == size)
            break;
        if (!pairs)
            pairs = &GbkPairs();
        const std::uint32_t v =
            pairs->Decode(static_cast<unsigned char>(s[i]), static_cast<unsigned char>(s[i + 1]));
        if (v == 0)
            break;
        dst[o] = static_cast<char>(v & 0xFF);
        dst[o + 1] = static_cast<char>((v >> 8) & 0xFF);
        dst[o + 2] = static_cast<char>((v >> 16) & 0xFF);
        o += v >> 24;
        i += 2;
    }
    out.resize(start + o);
    return i == size || GbkDecoder().Run(gbk.substr(i), out);
}

bool Utf8ToGbk(std::string_view utf8, std::string& out) {
    out.clear();
    return AppendGbk(utf8, out);
}

bool GbkToUtf8(std::string_view gbk, std::string& out) {
    out.clear();
    return AppendUtf8(gbk, out);
}

bool Utf8ToGbkByIconv(std::string_view utf8, std::string& out) {
    out.clear();
    return GbkEncoder().Run(utf8, out);
}

bool GbkToUtf8ByIconv(std::string_view gbk, std::string& out) {
    out.clear();
    return GbkDecoder().Run(gbk, out);
}

bool SurvivesGbk(std::string_view utf8) {
    std::string gbk, back;
    return Utf8ToGbk(utf8, gbk) && GbkToUtf8(gbk, back) && back == utf8;
}

std::string ToGbk(std::string_view utf8) {
    std::string out;
    Utf8ToGbk(utf8, out);
    return out;
}

std::string FromGbk(std::string_view gbk) {
    std::string out;
    GbkToUtf8(gbk, out);
    return out;
}

std::size_t GbkLength(std::string_view utf8) {
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0x80) == 0; });
    return ascii ? utf8.size() : ToGbk(utf8).size();
}

std::string TruncateGbkBytes(std::string_view gbk, std::size_t maxBytes) {
    if (gbk.size() <= maxBytes)
        return std::string(gbk);
    // Walk character by character: a byte of 0x81..0xFE starts a two-byte character.
    std::size_t i = 0;
    while (i < maxBytes) {
        unsigned char ch = static_cast<unsigned char>(gbk[i]);
        std::size_t len = (ch >= 0x81 && ch <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return std::string(gbk.substr(0, i));
}

std::string TruncateGbk(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes)
        return std::string(utf8); // a GBK form is never longer than its UTF-8 form
    return FromGbk(TruncateGbkBytes(ToGbk(utf8), maxBytes));
}

int CompareGbk(std::string_view a, std::string_view b) {
    std::string ga = ToGbk(a), gb = ToGbk(b);
    int r = std::memcmp(ga.data(), gb.data(), std::min(ga.size(), gb.size()));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return ga.size() < gb.size() ? -1 : (ga.size() > gb.size() ? 1 : 0);
}

int CompareGbkNoCase(std::string_view a, std::string_view b) {
    auto lower = [](std::string s) {
        for (char& ch : s)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        return s;
    };
    return CompareGbk(lower(std::string(a)), lower(std::string(b)));
}

} // namespace platform
