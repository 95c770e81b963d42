#include "monitor/core/GenericValue.h"

#include "monitor/core/DevTime.h"

#include "platform/Gbk.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace marindle {

namespace {

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string FloatText(float v, int decimals) {
    switch (decimals) {
    case 0:
        return platform::StrFormat("%.0f", static_cast<double>(v));
    case 1:
        return platform::StrFormat("%.1f", static_cast<double>(v));
    case 2:
        return platform::StrFormat("%.2f", static_cast<double>(v));
    case 4:
        return platform::StrFormat("%.4f", static_cast<double>(v));
    case 5:
        return platform::StrFormat("%.5f", static_cast<double>(v));
    default:
        return platform::StrFormat("%.3f", static_cast<double>(v));
    }
}

// The low `width` bytes of v, least significant first: what does not fit is cut off, and the
// fits rule sees that in the value read back.
void PutInt(std::vector<std::uint8_t>& out, std::size_t width, std::uint64_t v) {
    for (std::size_t i = 0; i < width && i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 4-byte float of the number; one beyond the float's range goes as an infinity, which no field
// accepts.
void PutFloat(std::vector<std::uint8_t>& out, double d) {
    float f;
    if (std::isnan(d))
        f = std::numeric_limits<float>::quiet_NaN();
    else if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        f = d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    else
        f = static_cast<float>(d);
    std::memcpy(out.data(), &f, 4);
}

// The whole text as a decimal integer with one optional sign, or nothing ("+-0" is no number).
std::optional<long long> WholeNumber(std::string_view s) {
    return platform::WholeNumberText(s);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits, with or without the closing "H".
bool HexDigits(std::string_view s) {
    if (!s.empty() && (s.back() == 'H' || s.back() == 'h'))
        s.remove_suffix(1);
    for (char c : s)
        if (HexDigit(c) < 0)
            return false;
    return true;
}

// The bits of byte i that belong to a bit string of `bits` bits: the last byte of a string narrower
// than whole bytes has bits above the string, which no typed value may set.
unsigned BitStringMask(std::size_t bits, std::size_t i) {
    return bits >= 8 * (i + 1) ? 0xFFu : bits <= 8 * i ? 0u : (1u << (bits - 8 * i)) - 1u;
}

// A decimal text ("-12.5", "+1e3") written with that many decimals, digit for digit as typed and
// never through a binary real, or nothing when it is no number or has digits beyond them:
// "9007199254740993" stays itself where a double would make it 9007199254740992.
std::optional<std::string> FixedText(std::string_view s, int decimals) {
    std::string sign;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        if (s.front() == '-')
            sign = "-";
        s.remove_prefix(1);
    }
    std::string digits;
    long long exponent = 0; // the value is digits x 10^exponent
    bool point = false, any = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            if (point)
                --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E')
            return std::nullopt;
        const auto e = WholeNumber(s.substr(i + 1));
        // Beyond this the number is no float's and no double's.
        if (!e || *e > 400 || *e < -400)
            return std::nullopt;
        exponent += *e;
    }
    if (exponent > 0)
        digits.append(static_cast<std::size_t>(exponent), '0');
    else
        while (exponent < -decimals) {
            if (digits.empty())
                break;
            if (digits.back() != '0')
                return std::nullopt;
            digits.pop_back();
            ++exponent;
        }
    // digits x 10^exponent with -decimals <= exponent <= 0 (or all digits gone: zero).
    const std::size_t fraction =
        digits.empty() ? 0 : static_cast<std::size_t>(-std::min<long long>(exponent, 0));
    if (digits.size() <= fraction)
        digits.insert(0, fraction - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - fraction);
    std::string frac = digits.substr(digits.size() - fraction);
    while (whole.size() > 1 && whole.front() == '0')
        whole.erase(0, 1);
    frac.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
    return sign + whole + (decimals > 0 ? "." + frac : std::string());
}

// Two hexadecimal texts of the same number, whatever their case and leading zeros.
bool SameHex(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        if (!s.empty() && (s.back() == 'H' || s.back() == 'h'))
            s.remove_suffix(1);
        while (!s.empty() && s.front() == '0')
            s.remove_prefix(1);
        std::string out;
        for (char c : s)
            out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        return out;
    };
    return norm(a) == norm(b);
}

} // namespace

std::size_t GenericValueLength(std::uint8_t type, std::uint8_t size, std::uint8_t number) {
    const std::size_t bits = static_cast<std::size_t>(size) * number;
    return type == 2 ? (bits + 7) / 8 : bits;
}

std::string GbkFieldText(const std::uint8_t* bytes, std::size_t length) {
    std::size_t whole = 0;
    while (whole < length) {
        const bool lead = bytes[whole] >= 0x81 && bytes[whole] <= 0xFE;
        if (lead && whole + 1 >= length)
            break;
        whole += lead ? 2 : 1;
    }
    return platform::FromGbk(std::string_view(reinterpret_cast<const char*>(bytes), whole));
}

// Types 1 to 4: a GBK text field, a bit string, an unsigned and a signed integer. `need(n)`: n bytes
// are both described and available.
template <typename Need>
std::string TextOrIntegerText(std::uint8_t type, std::uint8_t size, std::uint8_t number,
                              const std::uint8_t* v, std::size_t len, std::size_t available,
                              const Need& need) {
    switch (type) {
    case 1: {
        const std::size_t n = std::min(len, available);
        if (n == 0)
            return {};
        const void* zero = std::memchr(v, 0, n);
        const std::size_t textLen =
            zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - v) : n;
        return GbkFieldText(v, textLen);
    }
    case 2: {
        const std::size_t bytes = (len + 7) / 8;
        if (bytes > available)
            return {};
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string s;
        s.reserve(2 * bytes + 1);
        for (std::size_t i = bytes; i-- > 0;) {
            s += kDigits[v[i] >> 4];
            s += kDigits[v[i] & 15];
        }
        return s + "H";
    }
    case 3:
        if (len == 0)
            return {};
        if (size == 1) {
            if (number == 1 && need(1))
                return platform::StrFormat("%u", v[0]);
            if (number == 2 && need(2))
                return platform::StrFormat("%u", U16(v));
            if (number == 4 && need(4))
                // The bytes are the address as it is written, the most significant first.
                return platform::DottedIPv4(std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 |
                                            std::uint32_t{v[2]} << 8 | v[3]);
            return {};
        }
        if (size == 2 && need(2))
            return platform::StrFormat("%u", U16(v));
        if (size == 4 && need(4))
            return platform::StrFormat("%u", U32(v));
        return {};
    case 4:
        if (size == 1 && need(1))
            return platform::StrFormat("%d", static_cast<std::int8_t>(v[0]));
        if (size == 2 && need(2))
            return platform::StrFormat("%d", static_cast<std::int16_t>(U16(v)));
        if (size == 4 && need(4))
            return platform::StrFormat("%d", static_cast<std::int32_t>(U32(v)));
        return {};
    default:
        return {};
    }
}

std::string FormatGenericValue(std::uint8_t type, std::uint8_t size, std::uint8_t number,
                               const std::uint8_t* v, std::size_t available, int decimals) {
    // The length counts 16 bits, as the unit's descriptions do.
    const std::size_t len = static_cast<std::uint16_t>(size * number);
    if (!v)
        available = 0;
    auto need = [&](std::size_t n) { return len >= n && available >= n; };
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
        return TextOrIntegerText(type, size, number, v, len, available, need);
    case 6:
    case 7:
    case 20:
    case 205: {
        if (!need(4))
            return {};
        float f;
        std::memcpy(&f, v, 4);
        return FloatText(f, decimals);
    }
    case 8: {
        if (!need(8))
            return {};
        double d;
        std::memcpy(&d, v, 8);
        return platform::StrFormat("%lf", d);
    }
    case 9:
    case 18:
    case 19:
    case 203:
    case 204: {
        if (!need(1))
            return {};
        const unsigned bits = v[0] & 3u;
        if (bits == 1)
            return "分";
        if (bits == 2)
            return "合";
        return "不定" + platform::StrFormat("(%02x)", bits);
    }
    case 10:
        if (!need(1))
            return {};
        return (v[0] & 1) ? "1" : "0";
    case 12:
        if (!need(2))
            return {};
        return platform::StrFormat("%d", static_cast<std::int16_t>(U16(v)) / 8);
    case 17:
        if (!need(2))
            return {};
        return platform::StrFormat("%u/%u", v[0], v[1]);
    case 201:
        if (!need(5))
            return {};
        return platform::StrFormat("%u", U32(v));
    case 202: {
        if (!need(8))
            return {};
        const std::uint32_t bcd = static_cast<std::uint32_t>(v[0]) | static_cast<std::uint32_t>(v[1]) << 8 |
                                  static_cast<std::uint32_t>(v[2]) << 16;
        std::string s;
        for (int shift = 20; shift >= 0; shift -= 4)
            s += platform::StrFormat("%u", bcd >> shift & 0xF);
        return s;
    }
    case 206: {
        if (!need(1))
            return {};
        std::string s = (v[0] & 0x40) ? "遥控撤消 " : (v[0] & 0x80) ? "遥控选择 " : "遥控执行 ";
        const unsigned dcs = v[0] >> 3 & 3u;
        return s + (dcs == 1 ? "分" : dcs == 2 ? "合" : "不定");
    }
    default:
        return {};
    }
}

namespace {

// A bit string typed as hexadecimal ("1FH"): two digits a byte from the last, each pair read up
// to its first character that is no hexadecimal digit.
void ParseBitString(std::string_view rest, std::vector<std::uint8_t>& out) {
    if (!rest.empty() && rest.back() == 'H')
        rest.remove_suffix(1);
    for (auto& byte : out) {
        if (rest.empty())
            break;
        const std::size_t take = std::min<std::size_t>(2, rest.size());
        const std::string_view pair = rest.substr(rest.size() - take);
        rest.remove_suffix(take);
        int value = -1;
        for (char c : pair) {
            const int d = HexDigit(c);
            if (d < 0)
                break;
            value = (value < 0 ? 0 : value * 16) + d;
        }
        if (value >= 0)
            byte = static_cast<std::uint8_t>(value);
    }
}

// The BCD digits of a typed number, a nibble each from the last character on.
std::uint32_t BcdDigits(std::string_view text) {
    std::uint32_t sum = 0;
    std::size_t k = 0;
    for (std::size_t i = text.size(); i-- > 0; ++k)
        sum += (static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) & 15u) << (4 * (k % 8));
    return sum;
}

} // namespace

namespace {

using Out = std::vector<std::uint8_t>;

void ParseBits(std::string_view text, std::uint8_t, std::uint8_t, Out& out) {
    ParseBitString(text, out);
}

void ParseUnsigned(std::string_view text, std::uint8_t size, std::uint8_t number, Out& out) {
    if (size == 1 && number == 4) {
        // An address, written as it is shown: the most significant byte first.
        if (const auto address = ParseDottedAddress(text))
            for (std::size_t i = 0; i < 4; ++i)
                out[i] = static_cast<std::uint8_t>(*address >> (8 * (3 - i)));
        return;
    }
    if (size == 1 || size == 2 || size == 4)
        // Two one-byte elements are read back as one 16-bit number.
        PutInt(out, size == 1 && number == 2 ? 2 : size, static_cast<std::uint64_t>(platform::AtoLL(text)));
}

void ParseSigned(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size == 1 || size == 2 || size == 4)
        PutInt(out, size, static_cast<std::uint64_t>(platform::AtoLL(text)));
}

void ParseFloat(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size == 4 && out.size() >= 4)
        PutFloat(out, platform::AtoF(text));
}

// An 8-byte real goes as the IEEE double it is read as.
void ParseDouble(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size == 8 && out.size() >= 8) {
        const double d = platform::AtoF(text);
        std::memcpy(out.data(), &d, 8);
    }
}

void ParseDoublePoint(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size != 0 && !out.empty())
        out[0] = text == "合" ? 2 : text == "分" ? 1 : 0;
}

void ParseSinglePoint(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size != 0 && !out.empty())
        out[0] = text == "1" ? 1 : 0;
}

void ParseMeasurand(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size == 2 && out.size() >= 2)
        PutInt(out, 2, static_cast<std::uint64_t>(platform::AtoLL(text)) * 8);
}

// A float in bytes 0-3 of a field of five bytes or more (the rest is quality and time).
void ParseQualifiedFloat(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size >= 5 && out.size() >= 4)
        PutFloat(out, platform::AtoF(text));
}

void ParseCounter(std::string_view text, std::uint8_t size, std::uint8_t, Out& out) {
    if (size == 5 && out.size() >= 4)
        PutInt(out, 4, static_cast<std::uint64_t>(platform::AtoLL(text)));
}

void ParseBcd(std::string_view text, std::uint8_t, std::uint8_t, Out& out) {
    if (!text.empty() && out.size() >= 3)
        PutInt(out, 3, BcdDigits(text));
}

struct TypeParser {
    std::uint8_t type;
    // Whether a value of that data size holds what the text is parsed into (number >= 1).
    bool (*takes)(std::uint8_t size, std::uint8_t number);
    void (*parse)(std::string_view, std::uint8_t size, std::uint8_t number, Out&);
};

bool AnySize(std::uint8_t size, std::uint8_t) {
    return size >= 1;
}
bool UnsignedSize(std::uint8_t size, std::uint8_t number) {
    return size == 1 ? number == 1 || number == 2 || number == 4 : size == 2 || size == 4;
}
bool IntegerSize(std::uint8_t size, std::uint8_t) {
    return size == 1 || size == 2 || size == 4;
}
template <std::uint8_t N> bool SizeIs(std::uint8_t size, std::uint8_t) {
    return size == N;
}
bool QualifiedSize(std::uint8_t size, std::uint8_t) {
    return size >= 5;
}
// Six digits in bytes 0-2 of the first element, shown when the value has eight bytes.
bool BcdSize(std::uint8_t size, std::uint8_t number) {
    return size >= 3 && static_cast<std::size_t>(size) * number >= 8;
}

// Every data type a text is parsed for, and the sizes it is parsed in; any other goes out as zeros
// and is never accepted.
constexpr TypeParser kParsers[] = {
    {2, AnySize, ParseBits},
    {3, UnsignedSize, ParseUnsigned},
    {4, IntegerSize, ParseSigned},
    {6, SizeIs<4>, ParseFloat},
    {7, SizeIs<4>, ParseFloat},
    {8, SizeIs<8>, ParseDouble},
    {9, AnySize, ParseDoublePoint},
    {10, AnySize, ParseSinglePoint},
    {12, SizeIs<2>, ParseMeasurand},
    {18, AnySize, ParseDoublePoint},
    {19, AnySize, ParseDoublePoint},
    {20, QualifiedSize, ParseQualifiedFloat},
    {201, SizeIs<5>, ParseCounter},
    {202, BcdSize, ParseBcd},
    {203, AnySize, ParseDoublePoint},
    {204, AnySize, ParseDoublePoint},
    {205, QualifiedSize, ParseQualifiedFloat},
};

constexpr auto kParsedTypes = [] {
    std::array<std::uint8_t, std::size(kParsers)> types{};
    for (std::size_t i = 0; i < types.size(); ++i)
        types[i] = kParsers[i].type;
    return types;
}();

const TypeParser* ParserOf(std::uint8_t type) {
    for (const TypeParser& p : kParsers)
        if (p.type == type)
            return &p;
    return nullptr;
}

} // namespace

std::span<const std::uint8_t> ParsedGenericTypes() {
    return kParsedTypes;
}

bool GenericValueEditable(std::uint8_t type, std::uint8_t size, std::uint8_t number) {
    const TypeParser* p = ParserOf(type);
    return p && number >= 1 && p->takes(size, number);
}

std::size_t GenericValueShownLength(std::uint8_t type, std::uint8_t size, std::uint8_t number) {
    const std::size_t len = GenericValueLength(type, size, number);
    if (type == 1 || type == 2 || (type == 3 && size == 1 && (number == 2 || number == 4)))
        return len;
    return std::min<std::size_t>(size, len);
}

bool GenericValueNeedsReading(std::uint8_t type, std::uint8_t size, std::uint8_t number) {
    return GenericValueShownLength(type, size, number) < GenericValueLength(type, size, number);
}

std::vector<std::uint8_t> ParseGenericValue(std::string_view text, std::uint8_t type, std::uint8_t size,
                                            std::uint8_t number, std::span<const std::uint8_t> reading) {
    std::vector<std::uint8_t> out(GenericValueLength(type, size, number), 0);
    if (GenericValueEditable(type, size, number))
        ParserOf(type)->parse(text, size, number, out);
    if (reading.size() == out.size())
        for (std::size_t i = GenericValueShownLength(type, size, number); i < out.size(); ++i)
            out[i] = reading[i];
    return out;
}

bool GenericValueFits(std::string_view text, std::uint8_t type, std::uint8_t size, std::uint8_t number,
                      int decimals) {
    return GenericValueSentAsTyped(text, type, size, number, ParseGenericValue(text, type, size, number),
                                   decimals);
}

bool GenericValueSentAsTyped(std::string_view text, std::uint8_t type, std::uint8_t size, std::uint8_t number,
                             const std::vector<std::uint8_t>& bytes, int decimals) {
    // The value is encoded as it would go out and read back as the device reads it; it fits
    // only when that reading is the value typed. Numbers are typed without blanks around them.
    if (!GenericValueEditable(type, size, number) || bytes.size() != GenericValueLength(type, size, number))
        return false;
    const std::string back = FormatGenericValue(type, size, number, bytes.data(), bytes.size(), 3);
    switch (type) {
    case 3:
        if (size == 1 && number == 4)
            return !back.empty() && back == text;
        [[fallthrough]];
    case 4:
    case 12:
    case 201: {
        const auto want = WholeNumber(text);
        const auto got = WholeNumber(back);
        return want && got && *want == *got;
    }
    case 202: {
        // Decimal digits only: any other character would make a nibble that is no digit.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const auto want = WholeNumber(text);
        const auto got = WholeNumber(back);
        return want && got && *want == *got;
    }
    case 2: {
        // Bits beyond a string narrower than whole bytes are refused, not sent.
        const std::size_t bits = static_cast<std::size_t>(size) * number;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] & ~BitStringMask(bits, i))
                return false;
        return HexDigits(text) && HexDigits(back) && SameHex(text, back);
    }
    case 6:
    case 7:
    case 20:
    case 205: {
        // The value must show as itself with the page's decimals, and so must the float sent:
        // 16777217 would go as 16777216, 1e-50 as 0, and 1.2345 shows as 1.235 with three.
        // The decimals the text is shown with: 3 for a number the page has no format of.
        const int shown = decimals >= 0 && decimals <= 5 && decimals != 3 ? decimals : 3;
        const auto want = FixedText(text, shown);
        if (!want || back.empty())
            return false;
        float sent;
        std::memcpy(&sent, bytes.data(), 4);
        return std::isfinite(sent) && platform::StrFormat("%.*f", shown, static_cast<double>(sent)) == *want;
    }
    case 8: {
        // Shown with six decimals: the double sent must show as the text typed.
        const auto want = FixedText(text, 6);
        if (!want || back.empty())
            return false;
        double sent;
        std::memcpy(&sent, bytes.data(), 8);
        return std::isfinite(sent) && back == *want;
    }
    default:
        // Texts and states: what is read back must be what was typed.
        return back == text;
    }
}

std::uint32_t DebugLevelColour(std::uint8_t level) {
    static constexpr std::uint32_t kColours[] = {0xC8C8C8, 0x808080, 0x00FF80, 0x0080FF, 0xFF0080,
                                                 0x8000FF, 0x808000, 0x008080, 0x008000, 0x800080,
                                                 0x800000, 0x000000, 0x000080};
    if (level <= 20)
        return kColours[0];
    const int band = (level - 1) / 20; // 21-40 -> 1, ..., 241-255 -> 12
    return kColours[band > 12 ? 12 : band];
}

} // namespace marindle
