// The generic value codec over every shape the generic data allows: each data type the parser
// takes (from its own table) with every data size and number of elements. For each shape, each
// byte pattern shows a text that is accepted and sent back as the same bytes (the elements the
// text does not show as the reading gave them), and each typed text is refused or sent as it
// shows. Faults planted into the parser are shown to be caught.
#include "monitor/core/DeviceMessage.h"
#include "monitor/core/GenericValue.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <tuple>

using namespace marindle;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The codec under test: the product's, or one with a fault planted in its parser.
struct Codec {
    std::function<Bytes(const std::string&, const Gdd&, std::span<const std::uint8_t>)> parse;
};

Codec RealCodec() {
    return {[](const std::string& text, const Gdd& g, std::span<const std::uint8_t> reading) {
        return ParseGenericValue(text, g.type, g.size, g.number, reading);
    }};
}

std::string Show(const Gdd& g, const std::uint8_t* b, std::size_t n, int decimals) {
    return FormatGenericValue(g.type, g.size, g.number, b, n, decimals);
}
std::string Show(const Gdd& g, const Bytes& b, int decimals) {
    return Show(g, b.data(), b.size(), decimals);
}

// Accepted as the product decides it, from the bytes the codec parses the text into.
bool Fits(const Codec& c, const Gdd& g, const std::string& text, int decimals) {
    return GenericValueSentAsTyped(text, g.type, g.size, g.number, c.parse(text, g, {}), decimals);
}

bool IsState(std::uint8_t type) {
    return type == 9 || type == 18 || type == 19 || type == 203 || type == 204;
}
bool IsFloat(std::uint8_t type) {
    return type == 6 || type == 7 || type == 20 || type == 205;
}
bool IsWholeNumber(const Gdd& g) {
    return (g.type == 3 && !(g.size == 1 && g.number == 4)) || g.type == 4 || g.type == 12 || g.type == 201 ||
           g.type == 202;
}

// A decimal text as (sign, significant digits, exponent of the last digit), written here apart from
// the codec: two texts of the same number give the same key.
std::optional<std::string> DecimalKey(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string digits;
    long long exponent = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == '.' && !point)); ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        digits += s[i];
        exponent -= point ? 1 : 0;
    }
    if (digits.empty())
        return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E')
            return std::nullopt;
        const auto e = platform::WholeNumberText(s.substr(i + 1));
        if (!e)
            return std::nullopt;
        exponent += *e;
    }
    while (!digits.empty() && digits.front() == '0')
        digits.erase(0, 1);
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty())
        return std::string("0");
    return std::string(negative ? "-" : "+") + digits + "e" + std::to_string(exponent);
}

std::string HexKey(std::string_view s) {
    if (!s.empty() && (s.back() == 'H' || s.back() == 'h'))
        s.remove_suffix(1);
    while (!s.empty() && s.front() == '0')
        s.remove_prefix(1);
    return platform::ToLowerAscii(s);
}

// Whether the text a value shows is the text typed, by the kind of value.
bool ShowsAsTyped(const Gdd& g, const std::string& shown, const std::string& typed) {
    if (IsWholeNumber(g)) {
        // One sign at most, then digits: the same number as a decimal key.
        const auto whole = [](std::string_view s) {
            const std::size_t at = !s.empty() && (s.front() == '-' || s.front() == '+') ? 1 : 0;
            const bool digits =
                s.size() > at && s.find_first_not_of("0123456789", at) == std::string_view::npos;
            return digits ? DecimalKey(s) : std::nullopt;
        };
        const auto a = whole(shown);
        return a && a == whole(typed);
    }
    if (IsFloat(g.type) || g.type == 8) {
        const auto a = DecimalKey(shown);
        return a && a == DecimalKey(typed);
    }
    if (g.type == 2)
        return HexKey(shown) == HexKey(typed);
    return shown == typed;
}

// Why a shown text is no value a user can type back, or "" when it is one: a state that is neither
// 分 nor 合, a BCD nibble above 9, an infinity or no number, bits beyond a bit string.
std::string Untypable(const Gdd& g, const std::uint8_t* b, const std::string& text) {
    if (text.empty())
        return "no text";
    if (IsState(g.type))
        return text == "分" || text == "合" ? "" : "no state";
    if (g.type == 202) {
        for (std::size_t i = 0; i < 3; ++i)
            if ((b[i] >> 4) > 9 || (b[i] & 15) > 9)
                return "no BCD";
        return "";
    }
    if (IsFloat(g.type) || g.type == 8)
        return text.find_first_of("in") != std::string::npos ? "no finite number" : "";
    if (g.type == 2) {
        const std::size_t bits = static_cast<std::size_t>(g.size) * g.number;
        const std::size_t last = (bits + 7) / 8 - 1;
        return bits % 8 != 0 && (b[last] >> (bits % 8)) != 0 ? "bits beyond the string" : "";
    }
    return "";
}

// The bytes of the shown part a text carries: what it does not show is zero.
Bytes Carried(const Gdd& g, const std::uint8_t* b, std::size_t shown) {
    Bytes out(b, b + shown);
    if (g.type == 201)
        std::fill(out.begin() + 4, out.end(), 0); // the quality byte
    else if (g.type == 202)
        std::fill(out.begin() + 3, out.end(), 0);
    else if (IsState(g.type) || g.type == 10) {
        out.assign(shown, 0);
        out[0] = b[0] & (g.type == 10 ? 1 : 3);
    }
    return out;
}

const std::vector<std::string>& AdversarialTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {"0",
                                      "1",
                                      "-1",
                                      "+1",
                                      "+-0",
                                      "-+0",
                                      "++1",
                                      "--1",
                                      "-0",
                                      "+0",
                                      "00",
                                      "007",
                                      " 1",
                                      "1 ",
                                      "1\t",
                                      "",
                                      " ",
                                      "20",
                                      "203",
                                      "127",
                                      "128",
                                      "-128",
                                      "-129",
                                      "255",
                                      "256",
                                      "4095",
                                      "4096",
                                      "-4096",
                                      "-4097",
                                      "32767",
                                      "32768",
                                      "-32768",
                                      "-32769",
                                      "65535",
                                      "65536",
                                      "70000",
                                      "999999",
                                      "1000000",
                                      "16777216",
                                      "16777217",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "4294967295",
                                      "4294967296",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "18446744073709551616",
                                      "99999999999999999999999",
                                      "0.5",
                                      "1.5",
                                      "0.1",
                                      "-0.001",
                                      "1.2345",
                                      "1.23456",
                                      "123456.7",
                                      "1.",
                                      ".5",
                                      "1..2",
                                      "1e5",
                                      "1E-3",
                                      "1e-50",
                                      "1e39",
                                      "1e400",
                                      "1e",
                                      "nan",
                                      "inf",
                                      "-inf",
                                      "0x10",
                                      "1,5",
                                      "1_000",
                                      "１",
                                      "一",
                                      "٣",
                                      "Ⅻ",
                                      "abc",
                                      "FFH",
                                      "FFFFH",
                                      "0fH",
                                      "fH",
                                      "1BEEFH",
                                      "XYH",
                                      "H",
                                      "FF",
                                      "192.168.1.1",
                                      "300.1.1.1",
                                      "1.2.3",
                                      "01.2.3.4",
                                      "12:30:00",
                                      "2026-12-10",
                                      "分",
                                      "合",
                                      "开",
                                      "不定(00)",
                                      "分 ",
                                      "0/0",
                                      std::string(400, '1'),
                                      std::string(60, '9') + ".5",
                                      "1" + std::string(300, '0') + "H"};
        std::mt19937 random(59);
        for (int i = 0; i < 60; ++i) {
            t.push_back(std::to_string(static_cast<std::int64_t>(random()) - (1ll << 31)));
            t.push_back(platform::StrFormat("%.*f", static_cast<int>(random() % 6),
                                            (static_cast<double>(random()) - 2147483648.0) / 1000.0));
            t.push_back(platform::StrFormat("%xH", static_cast<unsigned>(random())));
            t.push_back(platform::StrFormat("%06u", static_cast<unsigned>(random() % 1000000)));
        }
        return t;
    }();
    return texts;
}

// Texts near a shown one: a digit more, one less, a sign, blanks.
std::vector<std::string> Neighbours(const std::string& text) {
    if (text.empty())
        return {};
    return {text + "0", text.substr(0, text.size() - 1), "+" + text, "-" + text, " " + text, text + " ",
            "+-" + text};
}

// The checks of one shape; failures are counted in `faults` and the first few described.
struct ShapeRun {
    const Codec& codec;
    std::span<const std::uint8_t> pool; // random bytes the patterns are taken from
    std::size_t faults = 0;
    std::size_t shapes = 0, editable = 0, patterns = 0, texts = 0;
    std::string report{};

    void Fault(const Gdd& g, int decimals, const std::string& what) {
        if (++faults <= 12)
            report += platform::StrFormat("type %u, %u x %u, %d dec: ", g.type, g.size, g.number, decimals) +
                      what + "\n";
    }

    // Each typed text is refused or goes out as it shows; the elements it does not show go as the
    // reading gave them.
    void Typed(const Gdd& g, int decimals, const std::string& text, const std::uint8_t* reading) {
        ++texts;
        if (!Fits(codec, g, text, decimals))
            return;
        const std::size_t len = GenericValueLength(g.type, g.size, g.number);
        const std::size_t shown = GenericValueShownLength(g.type, g.size, g.number);
        const Bytes sent = codec.parse(text, g, std::span(reading, len));
        const std::string back = Show(g, sent, decimals);
        if (sent.size() != len || !ShowsAsTyped(g, back, text))
            Fault(g, decimals, "\"" + text + "\" accepted and sent as \"" + back + "\"");
        else if (!std::equal(sent.begin() + static_cast<std::ptrdiff_t>(shown), sent.end(), reading + shown))
            Fault(g, decimals, "\"" + text + "\" sent other elements than the reading's");
    }

    void Pattern(const Gdd& g, int decimals, const std::uint8_t* b) {
        ++patterns;
        const std::size_t len = GenericValueLength(g.type, g.size, g.number);
        const std::size_t shown = GenericValueShownLength(g.type, g.size, g.number);
        const std::string text = Show(g, b, len, decimals);
        if (!Untypable(g, b, text).empty()) {
            Typed(g, decimals, text, b);
            return;
        }
        if (!Fits(codec, g, text, decimals)) {
            Fault(g, decimals, "shows \"" + text + "\", which is refused");
            return;
        }
        const Bytes sent = codec.parse(text, g, std::span(b, len));
        if (Show(g, sent, decimals) != text)
            Fault(g, decimals, "shows \"" + text + "\", sent as \"" + Show(g, sent, decimals) + "\"");
        else if (!std::equal(sent.begin() + static_cast<std::ptrdiff_t>(shown), sent.end(), b + shown))
            Fault(g, decimals, "\"" + text + "\" sent other elements than the reading's");
        else if (!IsFloat(g.type) && g.type != 8 && g.type != 12 &&
                 Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(shown)) !=
                     Carried(g, b, shown))
            Fault(g, decimals, "\"" + text + "\" sent as other bytes than shown");
    }

    // `rich`: many patterns and every adversarial text; `light`: one pattern (its text typed back);
    // otherwise a few of each.
    void Shape(const Gdd& g, int decimals, bool rich, std::uint32_t seed, bool light = false) {
        ++shapes;
        const std::size_t len = GenericValueLength(g.type, g.size, g.number);
        const std::size_t spread = pool.size() - len;
        auto at = [&](std::size_t i) {
            return pool.data() + (seed * 2654435761u + i * 40503u) % (spread + 1);
        };
        if (!GenericValueEditable(g.type, g.size, g.number)) {
            // No text goes out: the field is not edited and the rule refuses whatever is typed.
            for (const std::string& text :
                 {Show(g, at(0), len, decimals), std::string("0"), std::string("1"), std::string("合")})
                if (Fits(codec, g, text, decimals))
                    Fault(g, decimals, "\"" + text + "\" accepted for a value no text is parsed into");
            return;
        }
        ++editable;
        if (light) {
            Pattern(g, decimals, at(0));
            return;
        }
        const std::size_t count =
            rich ? (GenericValueShownLength(g.type, g.size, g.number) <= 1 ? 256 : 200) : 2;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* b = at(i);
            if (rich && count == 256) {
                // Every value of the one shown byte.
                Bytes whole(b, b + len);
                whole[0] = static_cast<std::uint8_t>(i);
                Pattern(g, decimals, whole.data());
                if (i % 4 == 0)
                    for (const std::string& near : Neighbours(Show(g, whole, decimals)))
                        Typed(g, decimals, near, whole.data());
                continue;
            }
            Pattern(g, decimals, b);
            if (i % 8 == 0)
                for (const std::string& near : Neighbours(Show(g, b, len, decimals)))
                    Typed(g, decimals, near, b);
        }
        const std::vector<std::string>& all = AdversarialTexts();
        if (rich)
            for (const std::string& text : all)
                Typed(g, decimals, text, at(0));
        else
            for (std::size_t i = 0; i < 6; ++i)
                Typed(g, decimals, all[(seed + i * 37) % all.size()], at(1));
    }
};

const std::vector<std::uint8_t>& Pool() {
    static const std::vector<std::uint8_t> pool = [] {
        std::vector<std::uint8_t> p(65025 + 8192);
        std::mt19937 random(8102);
        for (auto& b : p)
            b = static_cast<std::uint8_t>(random());
        return p;
    }();
    return pool;
}

// The shapes of a type: every data size (0-255) crossed with every number of elements (0-255),
// none left out. The edges (0 to 5 elements or 255, data sizes 0 to 9 or 255: one, two, four, five
// and eight bytes, one, two and four elements, the longest value of 65025 bytes) get a few byte
// patterns and texts each; every other shape one pattern, whose text is typed back.
struct Shape {
    unsigned size, number;
    bool edge;
};
std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    for (unsigned size = 0; size <= 255; ++size)
        for (unsigned number = 0; number <= 255; ++number)
            shapes.push_back({size, number, number <= 5 || number == 255 || size <= 9 || size == 255});
    return shapes;
}

// Every shape of the parsed types. The small ones (up to 8 bytes an element, 4 elements) get many
// patterns and every adversarial text, and floats every number of decimals a page shows.
// With parts > 1, only the shapes whose data size is part modulo parts (a type's shapes split
// evenly among tests that run side by side).
ShapeRun RunAllShapes(const Codec& codec, std::span<const std::uint8_t> types, unsigned part = 0,
                      unsigned parts = 1) {
    ShapeRun run{codec, Pool()};
    static const std::vector<Shape> shapes = Shapes();
    for (const std::uint8_t type : types)
        for (const auto& [size, number, edge] : shapes) {
            if (size % parts != part)
                continue;
            const Gdd g{type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(number)};
            const bool rich = size <= 8 && number <= 4;
            const std::uint32_t seed = type << 16 | size << 8 | number;
            if (rich && (IsFloat(type) || type == 8))
                for (int decimals = 0; decimals <= 6; ++decimals)
                    run.Shape(g, decimals, true, seed);
            else
                run.Shape(g, 3, rich, seed, !edge);
        }
    return run;
}

} // namespace

TEST(GenericValueShapesTest, EveryTypeTheWindowsMeetIsParsed) {
    const std::span<const std::uint8_t> types = ParsedGenericTypes();
    // The types the windows meet on settings, indications and measurands are all parsed.
    for (std::uint8_t type : {2, 3, 4, 6, 7, 8, 9, 10, 12, 18, 19, 20, 201, 202, 203, 204, 205})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << int(type);
}

// Each type the parser's own table takes, in tests of their own (they run side by side): the
// shapes of a type split by data size into kShapeParts parts, so that no test runs for long.
constexpr unsigned kShapeParts = 4;
class EveryShapeOfAType : public testing::TestWithParam<std::tuple<std::uint8_t, unsigned>> {};

TEST_P(EveryShapeOfAType, SendsWhatItShows) {
    const auto [type, part] = GetParam();
    const std::clock_t cpu = std::clock();
    const ShapeRun run = RunAllShapes(RealCodec(), std::span(&type, 1), part, kShapeParts);
    EXPECT_EQ(run.faults, 0u) << run.report;
    EXPECT_GE(run.shapes, 256u * 256u / kShapeParts); // its sizes crossed with every number of elements
    std::printf("type %3u part %u: %zu shapes (%zu editable), %zu byte patterns, %zu typed texts, %.1f s\n",
                type, part, run.shapes, run.editable, run.patterns, run.texts,
                static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
}

INSTANTIATE_TEST_SUITE_P(GenericValueShapesTest, EveryShapeOfAType,
                         testing::Combine(testing::ValuesIn(ParsedGenericTypes().begin(),
                                                            ParsedGenericTypes().end()),
                                          testing::Range(0u, kShapeParts)),
                         [](const testing::TestParamInfo<std::tuple<std::uint8_t, unsigned>>& info) {
                             return "Type" + std::to_string(std::get<0>(info.param)) + "Part" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A device holding 1 and 2 in a setting of two elements keeps its second when the first is typed,
// in both requests that carry values.
TEST(GenericValueShapesTest, ElementsNotShownGoOutAsTheDeviceGaveThem) {
    const Bytes held = {1, 0, 2, 0};
    const Gdd g{3, 2, 2};
    EXPECT_EQ(FormatGenericValue(3, 2, 2, held.data(), held.size(), 3), "1");
    const Bytes want = {5, 0, 2, 0};
    EXPECT_EQ(ParseGenericValue("5", 3, 2, 2, held), want);
    const CManualSetMsg manual({ManualValue{5, 0x0103, g, "5", held}});
    EXPECT_EQ(Bytes(manual.Body().end() - 4, manual.Body().end()), want);
    const CSettingsWriteMsg write(0, 5, 249, 0, {WriteItem{0x0103, g, "5", held}});
    EXPECT_EQ(Bytes(write.Body().end() - 4, write.Body().end()), want);

    float f[2] = {1.5f, 2.5f};
    Bytes floats(8);
    std::memcpy(floats.data(), f, 8);
    const Bytes sent = ParseGenericValue("2.5", 7, 4, 2, floats);
    float back[2];
    std::memcpy(back, sent.data(), 8);
    EXPECT_EQ(back[0], 2.5f);
    EXPECT_EQ(back[1], 2.5f);
    EXPECT_TRUE(GenericValueNeedsReading(7, 4, 2));
    EXPECT_FALSE(GenericValueNeedsReading(3, 1, 2)); // one number of both bytes
}

TEST(GenericValueShapesTest, NumbersAreTypedExactly) {
    // Whole numbers beyond a double's are read as typed, not rounded through one.
    EXPECT_FALSE(GenericValueFits("9007199254740993", 7, 4, 1, 3));
    EXPECT_FALSE(GenericValueFits("9007199254740993", 8, 8, 1, 3));
    EXPECT_TRUE(GenericValueFits("9007199254740992", 8, 8, 1, 3));
    EXPECT_TRUE(GenericValueFits("16777216", 205, 5, 1, 3));
    for (const Gdd g : {Gdd{3, 2, 1}, Gdd{4, 4, 1}, Gdd{12, 2, 1}, Gdd{201, 5, 1}, Gdd{202, 8, 1}}) {
        EXPECT_FALSE(GenericValueFits("+-0", g.type, g.size, g.number)) << int(g.type);
        EXPECT_FALSE(GenericValueFits(" 1", g.type, g.size, g.number)) << int(g.type);
        EXPECT_TRUE(GenericValueFits("1", g.type, g.size, g.number)) << int(g.type);
    }
    EXPECT_FALSE(GenericValueFits("+-0", 7, 4, 1, 3));
    // The double-point types the parser takes carry 分 and 合, the measurands with quality their float.
    for (std::uint8_t type : {18, 19, 203, 204}) {
        EXPECT_TRUE(GenericValueFits("分", type, 1, 1)) << int(type);
        EXPECT_TRUE(GenericValueFits("合", type, 1, 1)) << int(type);
    }
    EXPECT_TRUE(GenericValueFits("1.5", 20, 5, 1, 3));
    // A value no text is parsed into takes none.
    EXPECT_FALSE(GenericValueFits("", 1, 1, 4));
    EXPECT_FALSE(GenericValueFits("0/0", 17, 2, 1));
    EXPECT_FALSE(GenericValueFits("0", 7, 2, 2));
}

// Faults planted into the parser are caught by the property over the shapes.
TEST(GenericValueShapesTest, PlantedParserFaultsAreCaught) {
    const Codec real = RealCodec();
    const Codec swapped{[&](const std::string& text, const Gdd& g, std::span<const std::uint8_t> reading) {
        Bytes b = real.parse(text, g, reading);
        if (g.type == 204 && !b.empty() && (b[0] == 1 || b[0] == 2))
            b[0] ^= 3; // 分 and 合 swapped
        return b;
    }};
    const Codec qualityFirst{
        [&](const std::string& text, const Gdd& g, std::span<const std::uint8_t> reading) {
            Bytes b = real.parse(text, g, reading);
            if (g.type == 205 && b.size() >= 5) {
                // The float read after a quality byte.
                std::copy_backward(b.begin(), b.begin() + 4, b.begin() + 5);
                b[0] = 0;
            }
            return b;
        }};
    const Codec zerosAfterFirst{[&](const std::string& text, const Gdd& g, std::span<const std::uint8_t>) {
        return real.parse(text, g, {}); // the other elements as zeros
    }};
    const std::uint8_t t204[] = {204}, t205[] = {205}, t3[] = {3};
    EXPECT_GT(RunAllShapes(swapped, t204).faults, 0u);
    EXPECT_GT(RunAllShapes(qualityFirst, t205).faults, 0u);
    EXPECT_GT(RunAllShapes(zerosAfterFirst, t3).faults, 0u);
    EXPECT_EQ(RunAllShapes(real, t204).faults, 0u);
}
