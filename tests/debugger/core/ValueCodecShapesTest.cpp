// The value codec over every shape the generic data allows: each data type it reads numbers of
// (from its own table) with every data size (0-255) and every number of elements (0-255). A field
// whose text does not show every byte a number goes out in takes no typed number; in any other,
// each byte pattern shows a text that types back to its bytes, and each typed text is refused or
// goes out, in both requests, as bytes that show it. Planted faults are shown to be caught.
#include "debugger/core/DeviceRequests.h"
#include "debugger/core/ValueCodec.h"
#include "debugger/core/ValueText.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

using namespace quorvex;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The parse under test: the codec's own, or one with a fault planted.
using ParseFn = std::function<std::optional<Bytes>(const CValueCodec&, const std::string&)>;

std::optional<Bytes> RealParse(const CValueCodec& c, const std::string& text) {
    return c.Parse(text);
}

const std::vector<std::uint8_t>& Pool() {
    static const std::vector<std::uint8_t> pool = [] {
        std::vector<std::uint8_t> p(65025 + 4096);
        std::mt19937 random(9124);
        for (auto& b : p)
            b = static_cast<std::uint8_t>(random());
        return p;
    }();
    return pool;
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {"0",
                                      "1",
                                      "-1",
                                      "-0",
                                      "+0",
                                      "+-0",
                                      "--1",
                                      "007",
                                      "00",
                                      " 1",
                                      "1 ",
                                      "",
                                      " ",
                                      "-",
                                      ".",
                                      "1.",
                                      ".5",
                                      "31",
                                      "32",
                                      "127",
                                      "128",
                                      "-128",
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
                                      "012345",
                                      "1234567",
                                      "16777216",
                                      "16777217",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "4294967295",
                                      "4294967296",
                                      "9007199254740993",
                                      "18446744073709551616",
                                      "0.5",
                                      "1.5",
                                      "-1.5",
                                      "0.1",
                                      "0.000001",
                                      "0.0000001",
                                      "1.2345678",
                                      "1e5",
                                      "1E-50",
                                      "nan",
                                      "inf",
                                      "abc",
                                      "FFH",
                                      "12abc",
                                      "１",
                                      "一",
                                      "٣",
                                      "192.168.1.1",
                                      "12:30:00",
                                      "2026-12-10",
                                      std::string(400, '9'),
                                      "0." + std::string(300, '0') + "1"};
        std::mt19937 random(59);
        for (int i = 0; i < 80; ++i) {
            t.push_back(std::to_string(static_cast<std::int64_t>(random()) - (1ll << 31)));
            t.push_back(std::to_string(random() % 70000));
            t.push_back(platform::StrFormat("%.*f", static_cast<int>(random() % 8),
                                            (static_cast<double>(random()) - 2147483648.0) / 1000.0));
        }
        return t;
    }();
    return texts;
}

// The text of bytes as the page shows it; a float with the decimals of the text typed.
std::optional<std::string> ShownAsTyped(const CValueCodec& c, const Bytes& b, const std::string& typed) {
    auto text = c.Format(b);
    if (text && c.Type() == 7) {
        const std::string normal = CValueCodec::Normalise(typed);
        const std::size_t point = normal.find('.');
        const int decimals = point == std::string::npos ? 0 : static_cast<int>(normal.size() - point - 1);
        text = platform::StrFormat("%.*f", decimals, *c.Number(b.data(), b.size()));
    }
    return text;
}

struct ShapeRun {
    ParseFn parse;
    std::size_t faults = 0, shapes = 0, editable = 0, patterns = 0, texts = 0;
    std::string report{};

    void Fault(const CValueCodec& c, const std::string& what) {
        if (++faults <= 12)
            report += platform::StrFormat("type %u, %zu x %zu: ", c.Type(), c.Width(),
                                          c.Width() ? c.Length() / c.Width() : 0) +
                      what + "\n";
    }

    void Typed(const CValueCodec& c, const std::string& text) {
        ++texts;
        const auto bytes = parse(c, text);
        if (!bytes)
            return;
        const auto shown = ShownAsTyped(c, *bytes, text);
        if (!c.Editable() || bytes->size() != c.Length() || !shown ||
            CValueCodec::Normalise(*shown) != CValueCodec::Normalise(text)) {
            Fault(c, "\"" + text + "\" accepted and sent as \"" + shown.value_or("(no number)") + "\"");
            return;
        }
        // Whichever request carries the value carries these bytes.
        const requests::SetItem item{
            5, 0x0104, c.Type(), static_cast<std::uint8_t>(c.Width()), 1, platform::AtoF(text)};
        if (requests::ManualSetRefusal(item).empty() && requests::ManualSetBytes(item) != *bytes)
            Fault(c, "\"" + text + "\" goes as other bytes in a manual setting");
        if (requests::SettingRefusal(item).empty() && requests::SettingBytes(item) != *bytes)
            Fault(c, "\"" + text + "\" goes as other bytes in a settings download");
    }

    void Pattern(const CValueCodec& c, const Bytes& b) {
        ++patterns;
        const auto text = c.Format(b);
        const auto canonical = c.Canonical(b);
        if (!text)
            return;
        if (!canonical) {
            Typed(c, *text); // not these bytes: accepted only as what it shows
            return;
        }
        const auto parsed = parse(c, *text);
        if (!parsed)
            Fault(c, "shows \"" + *text + "\", which is refused");
        else if (*parsed != *canonical || c.Format(*parsed) != text)
            Fault(c, "shows \"" + *text + "\", sent as \"" + c.Format(*parsed).value_or("") + "\"");
    }

    void Shape(std::uint8_t type, unsigned size, unsigned number) {
        ++shapes;
        const CValueCodec c(type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(number));
        const std::vector<std::uint8_t>& pool = Pool();
        const std::size_t seed = (type * 65536u + size * 256u + number) * 2654435761u;
        auto pattern = [&](std::size_t i) {
            const std::size_t at = (seed + i * 40503u) % (pool.size() - c.Length() + 1);
            return Bytes(pool.begin() + static_cast<std::ptrdiff_t>(at),
                         pool.begin() + static_cast<std::ptrdiff_t>(at + c.Length()));
        };
        if (!c.Editable()) {
            // Whatever is typed is refused, what the field shows included.
            const auto shown = c.Length() <= 8 || number <= 2 ? c.Format(pattern(0)) : std::nullopt;
            for (const std::string& text : {shown.value_or("0"), std::string("0"), std::string("1")})
                if (parse(c, text))
                    Fault(c, "\"" + text + "\" accepted in a field that does not show it whole");
            return;
        }
        ++editable;
        const std::size_t count = c.Length() == 1 ? 256 : 400;
        for (std::size_t i = 0; i < count; ++i) {
            Bytes b = pattern(i);
            if (c.Length() == 1)
                b[0] = static_cast<std::uint8_t>(i);
            Pattern(c, b);
        }
        for (const std::string& text : Texts())
            Typed(c, text);
    }
};

ShapeRun RunShapes(const ParseFn& parse, std::span<const std::uint8_t> types) {
    ShapeRun run{parse};
    for (const std::uint8_t type : types)
        for (unsigned size = 0; size <= 255; ++size)
            for (unsigned number = 0; number <= 255; ++number)
                run.Shape(type, size, number);
    return run;
}

} // namespace

TEST(ValueCodecShapesTest, EveryShapeOfEveryTypeSendsWhatItShows) {
    const auto types = CValueCodec::Types();
    const ShapeRun run = RunShapes(RealParse, types);
    EXPECT_EQ(run.faults, 0u) << run.report;
    std::printf("%zu types, %zu shapes (%zu editable), %zu byte patterns, %zu typed texts\n", types.size(),
                run.shapes, run.editable, run.patterns, run.texts);
}

TEST(ValueCodecShapesTest, PlantedFaultsAreCaught) {
    // A field of two elements taking a number for its first, the second going out as zeros.
    const ParseFn zerosAfterFirst = [](const CValueCodec& c,
                                       const std::string& text) -> std::optional<Bytes> {
        if (c.HasNumbers() && !c.Editable() && CValueCodec::IsNumberText(text))
            return c.Encode(platform::AtoF(text));
        return c.Parse(text);
    };
    // BCD digits in the wrong order of their nibbles.
    const ParseFn bcdSwapped = [](const CValueCodec& c, const std::string& text) {
        auto b = c.Parse(text);
        if (b && c.Type() == 202)
            for (std::size_t i = 0; i < std::min<std::size_t>(3, b->size()); ++i)
                (*b)[i] = static_cast<std::uint8_t>((*b)[i] << 4 | (*b)[i] >> 4);
        return b;
    };
    // A double point's 分 and 合 swapped.
    const ParseFn pointsSwapped = [](const CValueCodec& c, const std::string& text) {
        auto b = c.Parse(text);
        if (b && c.Type() == 19 && !b->empty())
            (*b)[0] ^= 3;
        return b;
    };
    const std::uint8_t t3[] = {3}, t202[] = {202}, t19[] = {19};
    EXPECT_GT(RunShapes(zerosAfterFirst, t3).faults, 0u);
    EXPECT_GT(RunShapes(bcdSwapped, t202).faults, 0u);
    EXPECT_GT(RunShapes(pointsSwapped, t19).faults, 0u);
    EXPECT_EQ(RunShapes(RealParse, t3).faults, 0u);
}
