#include "scl/GbkMarkup.h"

#include <algorithm>
#include <cstring>

namespace scl {

namespace {

constexpr unsigned char kMask = 0xFF;

// A second byte the parser would misread: an ASCII one that is neither a letter nor "_" (the
// digits are no second bytes of two-byte characters).
bool Misread(unsigned char c) {
    return c >= 0x40 && c < 0x80 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_');
}

bool StartsWith(const char* d, std::size_t n, std::size_t at, std::string_view s) {
    return n - at >= s.size() && std::memcmp(d + at, s.data(), s.size()) == 0;
}

std::size_t Find(const char* d, std::size_t n, std::size_t from, std::string_view s) {
    const std::string_view text(d, n);
    const std::size_t at = text.find(s, from);
    return at == std::string_view::npos ? n : at;
}

// Calls at(offset) with each second byte of a character in the markup of d that the parser
// would misread. "<", ">" and the quotes are never bytes of a longer character, so a tag and a
// quoted value start at a character wherever they are found; comments, CDATA sections,
// instructions and the document type are passed over as the parser and the file's cutting pass
// over them (a section ends at the first "]]>" of its bytes).
template <class At> void ForEachMisread(const char* d, std::size_t n, At&& at) {
    const auto* u = reinterpret_cast<const unsigned char*>(d);
    // The characters from i on up to the first stop byte (or the end), returning where it is.
    const auto characters = [&](std::size_t i, auto&& stop) {
        const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        while (i < n && !stop(i)) {
            if (u[i] < 0x81 || u[i] == 0xFF) {
                ++i;
            } else if (n - i >= 4 && digit(u[i + 1]) && u[i + 2] >= 0x81 && u[i + 2] != 0xFF &&
                       digit(u[i + 3])) {
                i += 4; // a four-byte GB18030 character
            } else if (n - i >= 2 && u[i + 1] >= 0x40 && u[i + 1] != 0x7F && u[i + 1] != 0xFF) {
                if (Misread(u[i + 1]))
                    at(i + 1);
                i += 2;
            } else {
                ++i; // no character: the bytes' check refuses the text
            }
        }
        return i;
    };
    std::size_t i = 0;
    while (i < n) {
        const void* lt = std::memchr(d + i, '<', n - i);
        if (!lt)
            return;
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        if (StartsWith(d, n, i, "<!--")) {
            i = Find(d, n, i + 4, "-->");
        } else if (StartsWith(d, n, i, "<![CDATA[")) {
            i = Find(d, n, i + 9, "]]>");
        } else if (StartsWith(d, n, i, "<?") || StartsWith(d, n, i, "<!")) {
            i += 2;
        } else {
            // A tag: its names, with the quoted values passed over.
            i = characters(i + 1, [&](std::size_t k) {
                return u[k] == '>' || u[k] == '<' || u[k] == '"' || u[k] == '\'';
            });
            while (i < n && (u[i] == '"' || u[i] == '\'')) {
                const void* close = std::memchr(d + i + 1, u[i], n - i - 1);
                if (!close)
                    return;
                i = characters(
                    static_cast<std::size_t>(static_cast<const char*>(close) - d) + 1,
                    [&](std::size_t k) { return u[k] == '>' || u[k] == '<' || u[k] == '"' || u[k] == '\''; });
            }
            if (i < n && u[i] == '>')
                ++i;
        }
    }
}

} // namespace

bool HasGbkMarkupToMask(std::string_view text) {
    bool found = false;
    // (Read to the end: a text is short where this is asked and rarely holds one.)
    ForEachMisread(text.data(), text.size(), [&](std::size_t) { found = true; });
    return found;
}

void CGbkMarkupMask::Mask(char* text, std::size_t size) {
    masked_.clear();
    ForEachMisread(text, size, [&](std::size_t at) {
        masked_.emplace_back(at, text[at]);
        text[at] = static_cast<char>(kMask);
    });
}

void CGbkMarkupMask::Restore(char* text) const {
    for (const auto& [offset, byte] : masked_)
        text[offset] = byte;
}

} // namespace scl
