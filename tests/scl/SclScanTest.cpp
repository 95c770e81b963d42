// The cutter that finds the tags of the root's children: on markup of every kind, cut short
// anywhere, it finds what a plain byte-by-byte reading finds.
#include "scl/SclScan.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>

using namespace scl::scan;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The cutter's rules read one byte at a time: a tag ends at the first ">" outside its quoted
// values; comments, sections, instructions and declarations are passed over.
// With the depth in the file at `from` known (startDepth), only the tags of the root's children
// and the root's end tag are kept; without it every tag at the lowest depth so far, up to
// kMaxRunTags of them.
CutRun ReadByBytes(std::string_view text, std::size_t from, std::size_t limit, std::int64_t startDepth = -1) {
    const char* d = text.data();
    const std::size_t n = text.size();
    CutRun run;
    run.from = from;
    run.limit = limit;
    run.startDepth = startDepth;
    for (std::size_t pos = from;;) {
        while (pos < n && d[pos] != '<')
            ++pos;
        if (pos >= n) {
            run.exit = npos;
            return run;
        }
        if (run.first == npos)
            run.first = pos;
        if (pos >= limit) {
            run.exit = pos;
            return run;
        }
        const std::size_t skip = SkipSpecial(d, n, pos);
        if (skip == npos) {
            run.failAt = pos;
            return run;
        }
        if (skip != pos) {
            pos = skip;
            continue;
        }
        std::size_t end = npos;
        char quote = 0;
        for (std::size_t i = pos + 1; i < n; ++i) {
            if (quote) {
                if (d[i] == quote)
                    quote = 0;
            } else if (d[i] == '"' || d[i] == '\'') {
                quote = d[i];
            } else if (d[i] == '>') {
                end = i + 1;
                break;
            }
        }
        if (end == npos) {
            run.failAt = pos;
            return run;
        }
        const std::int8_t kind = d[pos + 1] == '/' ? -1 : d[end - 2] == '/' ? 0 : 1;
        bool keep = false;
        if (startDepth >= 0) {
            const std::int64_t at = startDepth + run.depth;
            keep = at == 1 || (kind < 0 && at == 2);
        } else if (run.depth <= run.lowest + (kind < 0 ? 1 : 0)) {
            if (run.tags.size() == CutRun::kMaxRunTags) {
                run.overflow = true;
                return run;
            }
            keep = true;
        }
        if (keep)
            run.tags.push_back({pos, static_cast<std::uint32_t>(end - pos), kind, run.depth});
        run.depth += kind;
        run.lowest = std::min(run.lowest, run.depth);
        pos = end;
    }
}

// Markup of random pieces: start, end and empty tags with values in either quote holding the
// other quote, ">" and "<"; text with quotes and ">"; comments, sections and instructions holding
// tags; long runs and values that cross the cutter's 64-byte blocks.
std::string RandomMarkup(std::mt19937& random) {
    static const char* const kPieces[] = {
        "<IED name=\"a\">",
        "</IED>",
        "<LN0 lnType='x>y' inst=\"1\"/>",
        "<DOI name=\"it's\" desc='say \"hi\"'>",
        "</DOI>",
        "text \" ' > more",
        "<!-- <IED> '\" -->",
        "<![CDATA[ <a> \" ]]>",
        "<?pi <b> ?>",
        "<DAI name=\"a<b\"/>",
        "\n  ",
        "<Val>1</Val>",
        "<P a=\"\" b=''/>",
        "<x\n y = \"1\"\n/>",
        ">",
        "<DA desc=\"x>y\" name=\"a value > longer than one block of the cutter, 0123456789 0123456789 >\" "
        "b=\"\"/>",
        "<Private "
        "type=\"long\">0123456789012345678901234567890123456789012345678901234567890123456789</Private>",
    };
    std::string text = "<SCL>";
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i)
        text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    text += "</SCL>";
    return text;
}

// A document of nested elements, a few kilobytes long, most of it deep below the root as in a
// station's devices: values in either quote holding the other quote, ">", "<" and "/"; text with
// quotes and ">"; comments, sections and instructions holding tags; end tags written "</a/>" and
// the like. Then a few bytes anywhere are made into markup bytes, so that quotes, tags and
// sections come unpaired at every place of the cutter's blocks.
std::string RandomDocument(std::mt19937& random) {
    const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    static const char* const kNames[] = {"IED", "LN", "DOI", "DAI", "Val", "a", "x:DA"};
    static const char* const kValues[] = {
        "\"1\"",
        "'x>y'",
        "\"it's\"",
        "'a\"b'",
        "'say \"hi\"'",
        "\"a<b/\"",
        "\"\"",
        "''",
        "\"a long value that runs across one block of the cutter and on: 0123456789\""};
    static const char* const kContent[] = {"text \" ' > more",
                                           "<!-- <IED> '\" -->",
                                           "<![CDATA[ <a> \" ]]>",
                                           "<?pi <b> ?>",
                                           "\n      ",
                                           "1.5",
                                           "<!DOCTYPE x>",
                                           "<>",
                                           "</>"};
    std::string text;
    const std::function<void(int)> element = [&](int depth) {
        const std::string name = kNames[pick(std::size(kNames))];
        text += "<" + name;
        for (int k = pick(4); k > 0; --k)
            text += std::string(pick(3) == 0 ? "\n  " : " ") + "v" + std::to_string(k) + "=" +
                    kValues[pick(std::size(kValues))];
        if (depth > 8 || pick(4) == 0) {
            text += pick(2) ? "/>" : " />";
            return;
        }
        text += ">";
        for (int k = pick(5); k > 0; --k) {
            if (pick(4) == 0)
                text += kContent[pick(std::size(kContent))];
            else
                element(depth + 1);
        }
        text += "</" + name + (pick(20) == 0 ? "/>" : ">");
    };
    text = "<SCL>";
    for (int k = 1 + pick(4); k > 0; --k)
        element(1);
    text += "</SCL>";
    static const char kMarkup[] = "<>\"'/!?-[]";
    for (int k = pick(4); k > 0; --k)
        text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random)] =
            kMarkup[pick(sizeof kMarkup - 1)];
    return text;
}

void ExpectSame(const CutRun& got, const CutRun& want, const std::string& text) {
    EXPECT_EQ(got.overflow, want.overflow) << text;
    EXPECT_EQ(got.first, want.first) << text;
    EXPECT_EQ(got.exit, want.exit) << text;
    EXPECT_EQ(got.failAt, want.failAt) << text;
    EXPECT_EQ(got.depth, want.depth) << text;
    EXPECT_EQ(got.lowest, want.lowest) << text;
    ASSERT_EQ(got.tags.size(), want.tags.size()) << text;
    for (std::size_t i = 0; i < got.tags.size(); ++i) {
        EXPECT_EQ(got.tags[i].pos, want.tags[i].pos) << text;
        EXPECT_EQ(got.tags[i].length, want.tags[i].length) << text;
        EXPECT_EQ(got.tags[i].kind, want.tags[i].kind) << text;
        EXPECT_EQ(got.tags[i].depth, want.tags[i].depth) << text;
    }
}

} // namespace

TEST(SclScanTest, CutterFindsWhatAByteByByteReadingFinds) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text = RandomMarkup(random);
        // Cut short anywhere: a tag, value, comment or section may run to the end.
        if (round % 2 == 1)
            text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        const std::size_t limit = round % 3 == 0
                                      ? text.size()
                                      : std::uniform_int_distribution<std::size_t>(from, text.size())(random);
        CutRun run;
        run.from = from;
        run.limit = limit;
        // The bytes past the end are markup that must not be read.
        const std::string buffer = text + std::string(80, '>') + "<a>";
        CutTags(buffer.data(), text.size(), run);
        ExpectSame(run, ReadByBytes(text, from, limit), text);
        if (HasFatalFailure())
            return;
    }
}

// Deep documents, cut from anywhere, with the depth at the start known or not: the cutter passes
// the blocks where no tag is kept without reading their tags one by one, and finds what a
// byte-by-byte reading finds.
TEST(SclScanTest, CutterFindsWhatAByteByByteReadingFindsInDeepDocuments) {
    std::mt19937 random(5);
    std::size_t tags = 0;
    for (int round = 0; round < 8000; ++round) {
        // Half of them with 16 bytes compared at a time, where the processor also compares 32.
        const bool wide = UseWideBlocks(round % 2 == 0);
        const struct Restore {
            ~Restore() { UseWideBlocks(true); }
        } restore;
        std::string text = RandomDocument(random);
        if (round % 4 == 1)
            text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
        // From the root's end on, or from anywhere (inside a tag, a value or a comment).
        const std::size_t from = round % 3 == 0
                                     ? std::min<std::size_t>(5, text.size())
                                     : std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        const std::size_t limit = round % 5 == 0
                                      ? text.size()
                                      : std::uniform_int_distribution<std::size_t>(from, text.size())(random);
        const std::int64_t startDepth = round % 4 < 2 ? -1 : std::uniform_int_distribution<int>(0, 6)(random);
        CutRun run;
        run.from = from;
        run.limit = limit;
        run.startDepth = startDepth;
        const std::string buffer = text + std::string(80, '>') + "<a>";
        CutTags(buffer.data(), text.size(), run);
        const CutRun want = ReadByBytes(text, from, limit, startDepth);
        ExpectSame(run, want,
                   text + " from " + std::to_string(from) + " limit " + std::to_string(limit) + " depth " +
                       std::to_string(startDepth) + (wide ? " (32 bytes at a time)" : ""));
        if (HasFatalFailure())
            return;
        tags += want.tags.size();
    }
    EXPECT_GT(tags, 10000u);
}

// A run whose depth is not known stops past kMaxRunTags tags at its lowest depth, wherever the
// deep parts it passes lie; with its depth known it keeps only the root's children.
TEST(SclScanTest, CutterStopsPastTheMostTagsARunKeeps) {
    std::string text = "<SCL><IED><LN><DOI><DAI><Val>1</Val></DAI>";
    std::string deep;
    for (int k = 0; k < 40; ++k)
        deep += "<DAI name=\"a\"><Val>2</Val></DAI>";
    for (std::size_t k = 0; k < CutRun::kMaxRunTags + 100; ++k)
        text += (k % 1000 == 0 ? "<DOI>" + deep + "</DOI>" : "<DOI/>") + std::string(k % 3, ' ');
    text += "</LN></IED></SCL>";
    for (const std::int64_t startDepth : {std::int64_t{-1}, std::int64_t{4}, std::int64_t{1}}) {
        for (const std::size_t from : {std::size_t{31}, std::size_t{5}}) {
            CutRun run;
            run.from = from;
            run.limit = text.size();
            run.startDepth = startDepth;
            CutTags(text.data(), text.size(), run);
            const CutRun want = ReadByBytes(text, from, text.size(), startDepth);
            EXPECT_EQ(want.overflow, startDepth < 0 && from == 31);
            ExpectSame(run, want, "from " + std::to_string(from) + " depth " + std::to_string(startDepth));
        }
    }
}

// The end of every tag, read sixteen bytes at a time with its values paired by their quotes, is
// the first ">" outside quoted values a byte-by-byte reading finds: with values in either quote,
// ">" in values, values that cross blocks or run to the end, and the bytes past the end unread.
TEST(SclScanTest, TagEndFindsWhatAByteByByteReadingFinds) {
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text = RandomMarkup(random);
        if (round % 2 == 1)
            text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
        const std::string buffer = text + std::string(80, '>') + "<a>";
        for (std::size_t pos = text.find('<'); pos != npos; pos = text.find('<', pos + 1)) {
            std::size_t want = npos;
            char quote = 0;
            for (std::size_t i = pos + 1; i < text.size() && want == npos; ++i) {
                if (quote)
                    quote = text[i] == quote ? 0 : quote;
                else if (text[i] == '"' || text[i] == '\'')
                    quote = text[i];
                else if (text[i] == '>')
                    want = i + 1;
            }
            ASSERT_EQ(TagEnd(buffer.data(), text.size(), pos), want) << text << " at " << pos;
        }
    }
}

// The UTF-8 check passes runs of ASCII many bytes at a time: it finds the first invalid byte the
// bytes read one at a time give, whatever the character, wherever it stands against the blocks.
namespace {

// The first byte of text that is not part of a well-formed UTF-8 character, the bytes read one at a
// time.
std::size_t FirstInvalidByteByByte(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        else
            return i;
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

} // namespace

TEST(SclScanTest, Utf8CheckFindsWhatTheBytesReadOneAtATimeFind) {
    const auto oneAtATime = FirstInvalidByteByByte;
    static const char* const kPieces[] = {"\xC3\xA9",     "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                          "\x80",         "\xE4\xB8",     "\xC0\xAF",
                                          "\xED\xA0\x80", "\xFF",         "\x7F"};
    std::size_t compared = 0;
    for (std::size_t size = 0; size <= 140; ++size)
        for (std::size_t k = 0; k <= size; ++k)
            for (const char* piece : kPieces)
                for (std::size_t from = 0; from <= 3; ++from) {
                    std::string text(size, 'a');
                    text.insert(k, piece);
                    // Half the time a second invalid byte far on: the first is the one found.
                    text += std::string(70, 'b') + (from % 2 ? "\xFF" : "");
                    const std::string_view view = std::string_view(text).substr(std::min(from, text.size()));
                    ASSERT_EQ(platform::FirstInvalidUtf8(view), oneAtATime(view))
                        << testing::PrintToString(text) << " from " << from;
                    ++compared;
                }
    EXPECT_GT(compared, 10000u);
}

// The UTF-8 check notes the first '&' before the byte it stops at (or the end) as a byte-by-byte
// look finds it: an '&' at every place of blocks of 32 and 8 bytes and of the bytes after them,
// before, between and after characters of several bytes and invalid bytes, alone and in runs.
TEST(SclScanTest, Utf8CheckNotesTheFirstAmpersandBeforeWhereItStops) {
    static const char* const kPieces[] = {"", "\xE4\xB8\xAD", "\xFF", "\xC3\xA9"};
    std::size_t compared = 0;
    for (std::size_t size = 0; size <= 80; ++size)
        for (std::size_t amp = 0; amp <= size; ++amp)
            for (const char* piece : kPieces)
                for (std::size_t pieceAt : {std::size_t{0}, size / 3, size}) {
                    std::string text(size, 'a');
                    text.insert(pieceAt, piece);
                    // A first '&', and half the time a second one further on.
                    text.insert(amp, "&");
                    if (size % 4 < 2)
                        text += "x&#1;";
                    const std::size_t stop = platform::FirstInvalidUtf8(text);
                    const std::size_t first = text.substr(0, std::min(stop, text.size())).find('&');
                    std::size_t ampersand = 0;
                    ASSERT_EQ(platform::FirstInvalidUtf8(text, ampersand), stop)
                        << testing::PrintToString(text);
                    ASSERT_EQ(ampersand, first) << testing::PrintToString(text);
                    // In runs (on threads of their own) for every eighth size.
                    if (size % 8 == 0) {
                        ampersand = 0;
                        ASSERT_EQ(FirstInvalidUtf8InRuns(text, 3, ampersand), stop);
                        ASSERT_EQ(ampersand, first) << testing::PrintToString(text) << " in runs";
                    }
                    ++compared;
                }
    EXPECT_GT(compared, 10000u);
}

// The UTF-8 check of a text cut into runs finds the first invalid byte the check of the whole text
// finds, wherever the runs are cut: among characters of two to four bytes, cut short, stray
// continuation bytes, overlong forms and surrogates.
TEST(SclScanTest, Utf8CheckInRunsFindsTheFirstInvalidByte) {
    static const char* const kPieces[] = {
        "a",    "<x>",      "\xE4\xB8\xAD", "\xC3\xA9",     "\xF0\x9F\x98\x80",
        "\x80", "\xE4\xB8", "\xC0\xAF",     "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xFF", " "};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < count; ++i) {
            // Mostly valid text, so that an invalid byte often lies in a late run.
            std::size_t k = std::uniform_int_distribution<std::size_t>(0, 4)(random);
            if (std::uniform_int_distribution<int>(0, 30)(random) == 0)
                k = std::uniform_int_distribution<std::size_t>(5, std::size(kPieces) - 1)(random);
            text += kPieces[k];
        }
        const std::size_t runs = std::uniform_int_distribution<std::size_t>(1, 9)(random);
        EXPECT_EQ(FirstInvalidUtf8InRuns(text, runs), platform::FirstInvalidUtf8(text))
            << testing::PrintToString(text) << " in " << runs << " runs";
    }
}

// Texts of many characters of one to four bytes, with now and then a fault of every kind, are
// checked 32 bytes at a time (where the processor can) and 16 bytes at a time alike, as the bytes
// read one at a time: whatever the characters around a block's edges, with the first '&'.
TEST(SclScanTest, Utf8CheckOfLongTextsFindsWhatTheBytesReadOneAtATimeFind) {
    static const char* const kValid[] = {"a",
                                         "<x v=\"1\">",
                                         "&",
                                         "\xE4\xB8\xAD",
                                         "\xC3\xA9",
                                         "\xF0\x9F\x98\x80",
                                         "\xEF\xBF\xBF",
                                         "\xF4\x8F\xBF\xBF",
                                         "\xED\x9F\xBF",
                                         "\xE0\xA0\x80",
                                         "\xC2\x80",
                                         "\xF0\x90\x80\x80"};
    static const char* const kInvalid[] = {"\x80",
                                           "\xBF",
                                           "\xE4\xB8",
                                           "\xC0\xAF",
                                           "\xC1\xBF",
                                           "\xED\xA0\x80",
                                           "\xE0\x9F\xBF",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xFF",
                                           "\xF0\x9F\x98",
                                           "\xC3",
                                           "\xE4\xB8\xAD\xAD"};
    std::mt19937 random(17);
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 120)(random);
        for (int k = 0; k < count; ++k) {
            if (std::uniform_int_distribution<int>(0, 150)(random) == 0)
                text +=
                    kInvalid[std::uniform_int_distribution<std::size_t>(0, std::size(kInvalid) - 1)(random)];
            else
                text += kValid[std::uniform_int_distribution<std::size_t>(0, std::size(kValid) - 1)(random)];
        }
        const std::size_t want = FirstInvalidByteByByte(text);
        const std::size_t wantAmpersand = text.substr(0, std::min(want, text.size())).find('&');
        for (const bool wide : {true, false}) {
            platform::UseWideUtf8Check(wide);
            std::size_t ampersand = 0;
            const std::size_t got = platform::FirstInvalidUtf8(text, ampersand);
            platform::UseWideUtf8Check(true);
            ASSERT_EQ(got, want) << testing::PrintToString(text) << (wide ? " (32 bytes at a time)" : "");
            ASSERT_EQ(ampersand, wantAmpersand) << testing::PrintToString(text);
        }
    }
}
