#pragma once
// The bytes an information entry's line gives a meaning of its own, as bits of one table, so that
// the entry's reader and the SCD import's fast paths judge a text by the same rule and look at it
// once whatever it holds.
#include <array>
#include <cstdint>
#include <string_view>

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

// Whether text holds a byte of any of the kinds in what. A byte at a time, stopping at the first
// byte sought: the texts are short and mostly hold none, and a loop without the stop is widened
// by the compiler into lanes assembled byte by byte.
inline bool HoldsEntryLineByte(std::string_view text, std::uint8_t what) {
    for (const char ch : text)
        if ((kEntryLineBytes[static_cast<unsigned char>(ch)] & what) != 0)
            return true;
    return false;
}

} // namespace projectmodel
