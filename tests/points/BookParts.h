#pragma once
// A workbook's parts as the tests compare them: read by the book's own reader, and a book judged
// against a clean export's part by part.
#include "points/ExcelBook.h"

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// The parts of a workbook by name with their bytes; one entry "" when it cannot be read whole.
inline std::map<std::string, std::string> BookParts(const std::filesystem::path& book) {
    std::map<std::string, std::string> parts;
    if (!points::CExcelBook::ReadParts(book.string(), [&](const std::string& name, const std::string& bytes) {
            return parts.emplace(name, bytes).second;
        }))
        return {{"", "the book cannot be read whole"}};
    return parts;
}

// Empty when the book at path holds the parts of clean, byte for byte but for the time of its
// writing (docProps/core.xml), and no other; else what differs.
inline std::string BookDifference(const std::map<std::string, std::string>& clean,
                                  const std::filesystem::path& book) {
    const std::map<std::string, std::string> parts = BookParts(book);
    for (const auto& [name, bytes] : clean) {
        const auto it = parts.find(name);
        if (it == parts.end() || (it->second != bytes && name != "docProps/core.xml"))
            return "the book's " + name + " is not a clean export's";
    }
    return parts.size() == clean.size() ? std::string() : "the book holds a part of its own";
}

} // namespace testsupport
