#pragma once
// How the SCD import compares the names and ids it reads from a file's bytes, as the tree's
// look-ups compare them: ASCII letters without regard to case, element names without their
// namespace prefix. Inline: these run for every element and attribute the import reads.
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace points {

inline char AsciiLowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a and b are equal once A-Z are lower-cased.
inline bool EqualsLowered(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLowered(a[i]) != AsciiLowered(b[i]))
            return false;
    return true;
}

// Whether a sorts before b once A-Z are lower-cased (bytes compared unsigned).
inline bool LessLowered(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiLowered(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLowered(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// An element's name without its namespace prefix.
inline std::string_view LocalPart(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace points
