// The GBK conversions convert ASCII and the characters in their tables themselves and leave the
// rest to iconv: whatever the text, they give what iconv gives, result and failure alike.
#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// What a failure shows of a text: the text when short, its length and first bytes when not.
std::string Shown(const std::string& bytes) {
    if (bytes.size() <= 64)
        return testing::PrintToString(bytes);
    return std::to_string(bytes.size()) + " bytes from " + testing::PrintToString(bytes.substr(0, 32));
}

// Where two texts first differ, npos when they are equal.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    if (a == b)
        return std::string::npos;
    return static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
}

// Both conversions of one direction, compared: the text, the result and the bytes given.
void ExpectGbkToUtf8AsIconv(const std::string& gbk) {
    std::string fast, slow;
    const bool fastOk = GbkToUtf8(gbk, fast);
    const bool slowOk = GbkToUtf8ByIconv(gbk, slow);
    EXPECT_EQ(fastOk, slowOk) << testing::PrintToString(gbk);
    EXPECT_EQ(fast, slow) << testing::PrintToString(gbk);
}

void ExpectUtf8ToGbkAsIconv(const std::string& utf8) {
    std::string fast, slow;
    const bool fastOk = Utf8ToGbk(utf8, fast);
    const bool slowOk = Utf8ToGbkByIconv(utf8, slow);
    EXPECT_EQ(fastOk, slowOk) << Shown(utf8);
    EXPECT_EQ(FirstDifference(fast, slow), std::string::npos) << Shown(utf8);
    // Written in place, in the room of the text's own length: the same bytes, or none where iconv
    // is to convert (a text it refuses among them); every text of the plane is written.
    std::string put(utf8.size() + 1, '\x5A');
    const std::size_t putSize = PutGbk(utf8, put.data());
    if (putSize != std::string::npos) {
        EXPECT_TRUE(slowOk) << Shown(utf8);
        EXPECT_EQ(FirstDifference(put.substr(0, putSize), slow), std::string::npos) << Shown(utf8);
    } else if (slowOk) {
        EXPECT_TRUE(std::any_of(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0xF8) == 0xF0; }))
            << Shown(utf8);
    }
    EXPECT_EQ(put.back(), '\x5A') << Shown(utf8);
}

std::string Utf8Of(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogates too: their three bytes are not UTF-8, and must be refused as iconv refuses them.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// GB18030 decoded by iconv alone, the text at once: the offset of the first sequence iconv refuses
// (npos when none) and, when out is given, the text with '?' for each refused sequence, which is
// skipped as its form says (a lead and a trail of a pair two bytes, a lead and a digit four bytes
// or what is left of them, anything else one byte).
std::size_t DecodeGb18030ByIconv(std::string_view bytes, std::string* out) {
    static const iconv_t cd = iconv_open("UTF-8", "GB18030");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (out)
        out->clear();
    std::size_t firstBad = std::string_view::npos;
    char* src = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char buf[1024];
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        if (out)
            out->append(buf, static_cast<std::size_t>(dst - buf));
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (firstBad == std::string_view::npos)
            firstBad = static_cast<std::size_t>(src - bytes.data());
        if (!out)
            break;
        out->push_back('?');
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(src[k]); };
        std::size_t skip = 1;
        if (left >= 2 && b(0) >= 0x81 && b(0) <= 0xFE) {
            if (b(1) >= 0x30 && b(1) <= 0x39)
                skip = std::min<std::size_t>(left, 4);
            else if (b(1) >= 0x40 && b(1) <= 0xFE && b(1) != 0x7F)
                skip = 2;
        }
        src += skip;
        left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return firstBad;
}

// The decoder's text and first bad offset against iconv's, and its check alone against both.
void ExpectGb18030AsIconv(const std::string& bytes) {
    std::string fast, slow;
    const std::size_t fastBad = DecodeGb18030(bytes, &fast);
    const std::size_t slowBad = DecodeGb18030ByIconv(bytes, &slow);
    EXPECT_EQ(fastBad, slowBad) << Shown(bytes);
    EXPECT_EQ(FirstDifference(fast, slow), std::string::npos) << Shown(bytes);
    EXPECT_EQ(DecodeGb18030(bytes, nullptr), slowBad) << Shown(bytes);
    if (slowBad == std::string_view::npos) {
        EXPECT_EQ(FirstDifference(FromGb18030(bytes), slow), std::string::npos) << Shown(bytes);
    }
}

} // namespace

// Every byte pair a GBK text can hold, alone, between ASCII, and cut after its first byte.
TEST(GbkConversion, EveryBytePairDecodesAsIconvDecodesIt) {
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            ExpectGbkToUtf8AsIconv(pair);
            ExpectGbkToUtf8AsIconv("ab" + pair + "c" + pair);
            ExpectGbkToUtf8AsIconv(pair + pair.substr(0, 1));
        }
}

// Every character of the Basic Multilingual Plane (the surrogates' bytes included), alone and
// among ASCII and Chinese text, and cut short.
TEST(GbkConversion, EveryCharacterOfThePlaneEncodesAsIconvEncodesIt) {
    for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        const std::string c = Utf8Of(cp);
        ExpectUtf8ToGbkAsIconv(c);
        ExpectUtf8ToGbkAsIconv("引用=" + c + "1,2" + c);
        ExpectUtf8ToGbkAsIconv(c + c.substr(0, c.size() - 1));
    }
    // Beyond the plane, overlong forms and stray continuation bytes.
    for (const std::string& bad :
         {Utf8Of(0x1F600), Utf8Of(0x10FFFF), std::string("\xC0\x80"), std::string("\xE0\x80\x80"),
          std::string("\x80"), std::string("\xF8\x88"), std::string("\xFF")})
        ExpectUtf8ToGbkAsIconv("a" + bad + "通讯");
}

// Random texts mixing ASCII, valid pairs, bytes and characters GBK lacks, and cut sequences.
TEST(GbkConversion, RandomMixedTextsConvertAsIconvConvertsThem) {
    std::mt19937 random(20261210);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int t = 0; t < 3000; ++t) {
        std::string gbk, utf8;
        const unsigned runs = below(24);
        for (unsigned p = 0; p < runs; ++p) {
            switch (below(6)) {
            case 0: // an ASCII run, line ends included
                for (unsigned n = below(20); n-- > 0;) {
                    const char ch = static_cast<char>(below(10) == 0 ? '\n' : 0x20 + below(0x5F));
                    gbk += ch;
                    utf8 += ch;
                }
                break;
            case 1: // a pair of the common range (B0A1..F7FE)
                gbk += static_cast<char>(0xB0 + below(0x48));
                gbk += static_cast<char>(0xA1 + below(0x5E));
                utf8 += Utf8Of(0x4E00 + below(0x5200));
                break;
            case 2: // any lead and trail
                gbk += static_cast<char>(0x81 + below(0x7E));
                gbk += static_cast<char>(below(0x100));
                utf8 += Utf8Of(0x80 + below(0xFF80));
                break;
            case 3: // any byte
                gbk += static_cast<char>(below(0x100));
                utf8 += static_cast<char>(below(0x100));
                break;
            case 4: // a character beyond the plane
                utf8 += Utf8Of(0x10000 + below(0x100000));
                gbk += static_cast<char>(0x81 + below(0x7E));
                break;
            default: // the Chinese texts of the configuration files
                utf8 += "遥测,遥信;合规则=";
                gbk += ToGbk("遥测,遥信;合规则=");
                break;
            }
        }
        if (below(4) == 0 && !utf8.empty()) // cut anywhere
            utf8.pop_back();
        ExpectGbkToUtf8AsIconv(gbk);
        ExpectUtf8ToGbkAsIconv(utf8);
    }
}

TEST(GbkConversion, AppendingKeepsWhatWasThere) {
    std::string out = "前";
    EXPECT_TRUE(AppendUtf8(ToGbk("通讯ab"), out));
    EXPECT_EQ(out, "前通讯ab");
    out = "x";
    EXPECT_FALSE(AppendGbk("a\xF0\x9F\x98\x80管理", out));
    EXPECT_EQ(out, "xa?" + ToGbk("管理"));
}

// Every byte alone and every byte pair, alone, between ASCII, followed by a cut sequence, and all
// of them in one text: the characters, the bad sequences' '?' and skipped bytes, and the offset of
// the first bad one are iconv's.
TEST(Gb18030Decoding, EveryByteAndBytePairDecodesAsIconvDecodesIt) {
    for (unsigned b = 0; b <= 0xFF; ++b) {
        const std::string one(1, static_cast<char>(b));
        ExpectGb18030AsIconv(one);
        ExpectGb18030AsIconv("ab" + one + "c");
        ExpectGb18030AsIconv("\xD6\xD0" + one);
    }
    std::string all;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            ExpectGb18030AsIconv(pair);
            ExpectGb18030AsIconv("ab" + pair + "c" + pair);
            ExpectGb18030AsIconv(pair + pair.substr(0, 1));
            ExpectGb18030AsIconv(pair + "\x81\x30\x81");
            all += pair;
        }
    ExpectGb18030AsIconv(all);
    std::string valid;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                valid += {static_cast<char>(lead), static_cast<char>(trail)};
    ExpectGb18030AsIconv(valid);
}

// Every four-byte form whose bytes are in their ranges (all of the Basic Multilingual Plane's and
// the planes beyond, and the forms past the last character), each lead's in one text; and forms
// with a byte just outside its range, and cut, at each lead.
TEST(Gb18030Decoding, EveryFourByteFormDecodesAsIconvDecodesIt) {
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
        std::string text;
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2)
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3)
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4)
                    text += {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                             static_cast<char>(b4)};
        ExpectGb18030AsIconv(text);
        ExpectGb18030AsIconv("a" + text.substr(0, 4) + "\xB0\xA1" + text.substr(text.size() - 4) + "z");
        for (unsigned b2 : {0x2F, 0x30, 0x39, 0x3A})
            for (unsigned b3 : {0x00, 0x30, 0x80, 0x81, 0xFE, 0xFF})
                for (unsigned b4 : {0x2F, 0x30, 0x39, 0x3A, 0xA1}) {
                    const std::string form{static_cast<char>(b1), static_cast<char>(b2),
                                           static_cast<char>(b3), static_cast<char>(b4)};
                    ExpectGb18030AsIconv(form);
                    ExpectGb18030AsIconv("x" + form + "\xB0\xA1" + form);
                    for (std::size_t cut = 1; cut < 4; ++cut) {
                        ExpectGb18030AsIconv(form.substr(0, cut));
                        ExpectGb18030AsIconv("\xB0\xA1" + form.substr(0, cut));
                    }
                }
    }
}

// Random texts of ASCII, pairs, four-byte forms and stray bytes, cut anywhere.
TEST(Gb18030Decoding, RandomMixedTextsDecodeAsIconvDecodesThem) {
    std::mt19937 random(20261213);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int t = 0; t < 3000; ++t) {
        std::string text;
        for (unsigned p = below(24); p-- > 0;) {
            switch (below(5)) {
            case 0:
                for (unsigned n = below(20); n-- > 0;)
                    text += static_cast<char>(below(10) == 0 ? '\n' : 0x20 + below(0x5F));
                break;
            case 1:
                text += {static_cast<char>(0xB0 + below(0x48)), static_cast<char>(0xA1 + below(0x5E))};
                break;
            case 2:
                text += {static_cast<char>(0x81 + below(0x7E)), static_cast<char>(below(0x100))};
                break;
            case 3:
                text += {static_cast<char>(0x81 + below(0x7E)), static_cast<char>(0x30 + below(10)),
                         static_cast<char>(0x81 + below(0x7E)), static_cast<char>(0x30 + below(10))};
                break;
            default:
                text += static_cast<char>(below(0x100));
                break;
            }
        }
        if (below(4) == 0 && !text.empty())
            text.pop_back();
        ExpectGb18030AsIconv(text);
    }
}

// Every character beyond the Basic Multilingual Plane, and bytes that are no UTF-8 (overlong forms,
// surrogates, stray continuation bytes, leads past the last plane, cut characters) in any pair and
// with any third byte after a three-byte lead, are refused or converted as iconv does.
TEST(GbkConversion, EveryScalarBeyondThePlaneAndEveryBadFormEncodesAsIconvEncodesIt) {
    // Sixteen at a time: iconv takes time in proportion to the text for each character it refuses.
    for (std::uint32_t from = 0x10000; from <= 0x10FFFF; from += 16) {
        std::string beyond = "通";
        for (std::uint32_t cp = from; cp < from + 16; ++cp)
            beyond += Utf8Of(cp);
        ExpectUtf8ToGbkAsIconv(beyond);
    }
    for (const std::uint32_t cp : {0x10000u, 0x1FFFFu, 0x20000u, 0x2A6D6u, 0xFFFFFu, 0x10FFFFu})
        ExpectUtf8ToGbkAsIconv("a" + Utf8Of(cp) + "通讯" + Utf8Of(cp).substr(0, 3));
    for (unsigned b0 = 0x80; b0 <= 0xFF; ++b0) {
        for (unsigned b1 = 0; b1 <= 0xFF; ++b1) {
            const std::string pair{static_cast<char>(b0), static_cast<char>(b1)};
            ExpectUtf8ToGbkAsIconv(pair);
            ExpectUtf8ToGbkAsIconv("a" + pair + "通讯");
        }
        if (b0 >= 0xE0)
            for (unsigned b1 = 0x80; b1 <= 0xBF; ++b1)
                for (unsigned b2 : {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xE4, 0xFF})
                    ExpectUtf8ToGbkAsIconv(
                        "a" +
                        std::string{static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2)} +
                        "管理");
    }
}

// A bad or valid sequence after an ASCII run of any length, the runs taken many bytes at a time:
// the offset and the text are iconv's wherever the run ends.
TEST(Gb18030Decoding, SequencesAfterAsciiRunsOfEveryLengthDecodeAsIconvDecodesThem) {
    for (std::size_t length = 0; length <= 70; ++length) {
        std::string ascii;
        for (std::size_t k = 0; k < length; ++k)
            ascii += static_cast<char>('a' + k % 26);
        for (const std::string& after :
             {std::string("\x80"), std::string("\xD6\xD0"), std::string("\x81\x30\x81\x30"),
              std::string("\xFF"
                          "abc"),
              std::string("\x81")}) {
            ExpectGb18030AsIconv(ascii + after);
            ExpectGb18030AsIconv("\xD6\xD0" + ascii + after + ascii);
        }
    }
}
