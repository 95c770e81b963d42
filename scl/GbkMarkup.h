#pragma once
// The parser reads a GBK-family text a byte at a time, and the second byte of a two-byte
// character may take the value of an ASCII character that is not one of a name ("`", "~", "[",
// "@", ...): the parser would end the name inside the character. Such bytes of the tags are
// masked with 0xFF, a byte no GBK-family text holds and the parser reads as a name's, while the
// text is parsed in place, and put back after: the parser leaves the names where they stand.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace scl {

// Whether the tags of a GBK-family text that starts at a character hold a byte to mask.
bool HasGbkMarkupToMask(std::string_view text);

class CGbkMarkupMask {
public:
    // Masks the bytes of text (a GBK-family text that starts at a character), remembering them.
    void Mask(char* text, std::size_t size);
    // Puts the bytes masked back in text.
    void Restore(char* text) const;

private:
    std::vector<std::pair<std::size_t, char>> masked_; // offset in the text, the byte there
};

} // namespace scl
