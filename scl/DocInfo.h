#pragma once
// What every element handle of one loaded document needs to know about the document itself.
// Private to the SCL reader.

#include <string>
#include <string_view>

namespace scl::detail {

struct DocInfo {
    // The file declared a GBK-family encoding: its texts are converted to UTF-8 when read.
    bool gbk = false;
};

// A GBK-family text as the reader hands it out: converted to UTF-8, then its references expanded.
std::string ConvertedText(std::string_view gbk);

} // namespace scl::detail
