#include "points/ExcelBook.h"

#include "platform/FileFaults.h"
#include "platform/TextFile.h"

#include "platform/Prompt.h"
#include "platform/Text.h"
#include "points/XlsxLibrary.h"
#include "scl/XmlCheck.h"
#include "ziparchive/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace points {

namespace {

// The most characters a cell and a sheet name may hold in a workbook.
constexpr std::size_t kMaxCellChars = 32767;
constexpr std::size_t kMaxSheetNameChars = 31;

bool IsUtf8Lead(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The text cut after its first `chars` characters, never inside a character.
std::string CutChars(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsUtf8Lead(text[i]) && count++ == chars)
            return text.substr(0, i);
    }
    return text;
}

// The offset of the first character a cell cannot hold, npos when there is none: text that is
// not UTF-8, or a character XML does not allow but for the control characters, which the writer
// escapes.
std::size_t FirstUnwritable(std::string_view text) {
    for (std::size_t from = 0;;) {
        const std::size_t bad = platform::FirstNonXmlChar(text.substr(from));
        if (bad == std::string_view::npos)
            return bad;
        if (static_cast<unsigned char>(text[from + bad]) >= 0x20)
            return from + bad;
        from += bad + 1;
    }
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string CExcelBook::ValidSheetName(const std::string& wanted) {
    // The characters a sheet name cannot hold become "_", as do an apostrophe at either end.
    std::string name = wanted.empty() ? std::string("Sheet") : wanted;
    for (char& c : name)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos)
            c = '_';
    name = CutChars(name, kMaxSheetNameChars);
    if (name.front() == '\'')
        name.front() = '_';
    if (name.back() == '\'')
        name.back() = '_';
    // Names are unique in a book without regard to case: a clash gets a number, within the length.
    std::string unique = name;
    for (int n = 2; m_usedSheetNames.count(LowerAscii(unique)); ++n) {
        std::string suffix = "(";
        suffix += std::to_string(n);
        suffix += ')';
        unique = CutChars(name, kMaxSheetNameChars - suffix.size());
        unique += suffix;
    }
    m_usedSheetNames.insert(LowerAscii(unique));
    return unique;
}

namespace {

// The entry's bytes of the archive; false when it is missing or cannot be read whole.
bool EntryBytes(CZipArchive& zip, const std::string& name, std::string& bytes) {
    for (int i = 0; i < zip.GetEntryCount(); ++i) {
        CZipEntryHeader header;
        if (!zip.GetEntryInfo(i, header) || header.GetFileName() != name)
            continue;
        if (!zip.OpenEntry(i))
            return false;
        char buffer[65536];
        for (std::size_t n; (n = zip.ReadFromEntry(buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        return zip.CloseExtractedFile() == 1;
    }
    return false;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The cell reference of a row and column (both from 0): "A1", "AB12".
std::string CellRef(unsigned row, unsigned col) {
    std::string letters;
    for (unsigned c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The row and column (from 0) of a cell reference; false when it is none.
bool ParseCellRef(std::string_view ref, unsigned& row, unsigned& col) {
    std::size_t i = 0;
    unsigned c = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3; ++i)
        c = c * 26 + static_cast<unsigned>(ref[i] - 'A' + 1);
    unsigned r = 0;
    const std::size_t digits = i;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 7; ++i)
        r = r * 10 + static_cast<unsigned>(ref[i] - '0');
    if (digits == 0 || i == digits || i != ref.size() || r == 0)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// A cell's text as the writer writes it: control characters but tab and line feed as "_xHHHH_".
std::string AsWritten(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n')
            out += platform::StrFormat("_x%04X_", c);
        else
            out += ch;
    }
    return out;
}

// Character data of a well-formed document with its references replaced by what they stand for.
std::string XmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (end == std::string_view::npos) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#')
            platform::AppendCodePoint(out,
                                      std::strtoul(std::string(name.substr(name[1] == 'x' ? 2 : 1)).c_str(),
                                                   nullptr, name[1] == 'x' ? 16 : 10));
        else
            out.append(text.substr(i, end - i + 1));
        i = end;
    }
    return out;
}

// The value of attribute name in a start tag; false when the tag lacks it.
bool Attribute(std::string_view tag, std::string_view name, std::string& value) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return false;
    const std::size_t end = tag.find('"', at + key.size());
    if (end == std::string_view::npos)
        return false;
    value = XmlText(tag.substr(at + key.size(), end - at - key.size()));
    return true;
}

// The cells of a sheet's data, as the writer writes cells of text ("inlineStr"); false when a cell
// is of another form.
bool ReadCells(std::string_view data, CExcelBook::SheetCells& cells) {
    for (std::size_t at = data.find("<c "); at != std::string_view::npos; at = data.find("<c ", at + 3)) {
        const std::size_t tagEnd = data.find('>', at);
        if (tagEnd == std::string_view::npos)
            return false;
        const std::string_view tag = data.substr(at, tagEnd - at);
        std::string ref, type;
        if (!Attribute(tag, "r", ref) || !Attribute(tag, "t", type) || type != "inlineStr" ||
            data.compare(tagEnd + 1, 6, "<is><t") != 0)
            return false;
        const std::size_t textStart = data.find('>', tagEnd + 7);
        const std::size_t textEnd = data.find("</t></is></c>", tagEnd);
        if (textStart == std::string_view::npos || textEnd == std::string_view::npos || textEnd < textStart)
            return false;
        unsigned row = 0, col = 0;
        if (!ParseCellRef(ref, row, col))
            return false;
        cells.Add(ref, XmlText(data.substr(textStart + 1, textEnd - textStart - 1)));
        at = textEnd;
    }
    return true;
}

} // namespace

void CExcelBook::SheetCells::Add(const std::string& ref, const std::string& text) {
    unsigned row = 0, col = 0;
    ParseCellRef(ref, row, col);
    if (cells == 0) {
        firstRow = lastRow = row;
        firstCol = lastCol = col;
    }
    firstRow = std::min(firstRow, row);
    lastRow = std::max(lastRow, row);
    firstCol = std::min(firstCol, col);
    lastCol = std::max(lastCol, col);
    ++cells;
    // FNV-1a over the reference and the text, each ended by a zero byte.
    for (const std::string* bytes : {&ref, &text}) {
        for (const char c : *bytes) {
            digest ^= static_cast<unsigned char>(c);
            digest *= 1099511628211ull;
        }
        digest *= 1099511628211ull;
    }
}

bool CExcelBook::HoldsRows(const std::string& book, const std::vector<unsigned>& rows) {
    std::vector<bool> seen(rows.size(), false);
    const bool read = ReadParts(book, [&](const std::string& name, const std::string& xml) {
        for (std::size_t s = 0; s < rows.size(); ++s) {
            if (name != platform::StrFormat("xl/worksheets/sheet%zu.xml", s + 1))
                continue;
            seen[s] = true;
            return Count(xml, "<row ") == rows[s] && xml.find("</worksheet>") != std::string::npos;
        }
        return true;
    });
    return read && std::find(seen.begin(), seen.end(), false) == seen.end();
}

bool CExcelBook::ReadParts(const std::string& path,
                           const std::function<bool(const std::string&, const std::string&)>& take) {
    CZipArchive zip;
    try {
        if (!zip.Open(path, CZipArchive::zipOpenReadOnly))
            return false;
        std::set<std::string> names;
        for (int i = 0; i < zip.GetEntryCount(); ++i) {
            CZipEntryHeader header;
            std::string bytes;
            if (!zip.GetEntryInfo(i, header) || !names.insert(header.GetFileName()).second ||
                !EntryBytes(zip, header.GetFileName(), bytes) || !take(header.GetFileName(), bytes)) {
                zip.Close(true);
                return false;
            }
        }
        zip.Close();
    } catch (const std::exception&) {
        zip.Close(true);
        return false;
    }
    return true;
}

CExcelBook::~CExcelBook() {
    Close();
}

bool CExcelBook::Fail(const std::string& text) {
    m_strLastError = text;
    m_bFailed = true;
    if (!text.empty())
        platform::MessageBox(text, "错误", platform::Icon::Error);
    return false;
}

int CExcelBook::Open(const std::string& path) {
    if (m_book || m_bFailed || path.empty())
        return 0;
    // The writer writes the whole book into a file of its own when the book is closed; that file
    // then replaces the chosen one in one step, so that a failure keeps an earlier export whole.
    // A folder that does not take a file is found out now, as opening the workbook would have.
    const std::string temp = path + ".export.tmp";
    std::FILE* probe =
        platform::FileStepFails(platform::FileStep::Open, temp) ? nullptr : std::fopen(temp.c_str(), "wb");
    if (!probe)
        return 0;
    std::fclose(probe);
    std::string failure;
    m_lib = CXlsxLibrary::Get(failure);
    if (!m_lib) {
        Fail(failure);
        return 0;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_book = m_lib->workbook_new_opt(temp.c_str(), &options);
    if (!m_book) {
        platform::RemoveFile(temp);
        return 0;
    }
    // The book's time is given, not read at its close: the book it is checked against has it too.
    m_created = std::time(nullptr);
    lxw_doc_properties properties{};
    properties.created = m_created;
    m_lib->workbook_set_properties(m_book, &properties);
    m_strPath = path;
    m_strTemp = temp;
    return 1;
}

bool CExcelBook::CreateSheet(const std::vector<std::string>& columns) {
    if (!m_book || m_bFailed)
        return false;
    // A workbook holding text that is not UTF-8, or a character XML does not allow, cannot be
    // opened: such a name is refused.
    if (platform::FirstNonXmlChar(m_strSheetName) != std::string_view::npos)
        return Fail("工作表名称含有无效的字符，无法写入工作簿");
    const std::string name = ValidSheetName(m_strSheetName);
    if (const lxw_error err = m_lib->workbook_validate_sheet_name(m_book, name.c_str()); err != LXW_NO_ERROR)
        return Fail("工作表名称" + name + "无效");
    m_sheet = m_lib->workbook_add_worksheet(m_book, name.c_str());
    if (!m_sheet) {
        // The writer could not make the sheet's temporary file: its close would crash on the
        // half-made sheet, so the workbook is left unclosed (its memory is lost with it).
        m_bAbandoned = true;
        return Fail("创建工作表" + name + "失败");
    }
    m_sheetRows.push_back(0);
    m_sheetNames.push_back(name);
    m_sheetCells.emplace_back();
    m_columns = columns;
    m_nColumns = static_cast<int>(columns.size());
    m_nRow = 0;
    return AddRow(columns);
}

bool CExcelBook::AddRow(const std::vector<std::string>& values) {
    if (!m_sheet || m_bFailed)
        return false;
    const std::size_t count = std::min(values.size(), m_columns.size());
    bool written = false;
    for (std::size_t c = 0; c < count; ++c) {
        const std::string& v = values[c];
        if (v.empty())
            continue;
        // A workbook holding text that is not UTF-8, or a character XML does not allow (U+FFFF),
        // cannot be opened: the book is not written.
        if (FirstUnwritable(v) != std::string_view::npos)
            return Fail(platform::StrFormat("工作表%s第%u行第%u列的文字含有无效的字符，无法写入工作簿",
                                            m_strSheetName.c_str(), m_nRow + 1,
                                            static_cast<unsigned>(c + 1)));
        const std::string cell = v.size() > kMaxCellChars ? CutChars(v, kMaxCellChars) : v;
        const lxw_error err =
            m_lib->worksheet_write_string(m_sheet, m_nRow, static_cast<lxw_col_t>(c), cell.c_str(), nullptr);
        if (err != LXW_NO_ERROR)
            return Fail(m_lib->lxw_strerror(err));
        m_sheetCells.back().Add(CellRef(m_nRow, static_cast<unsigned>(c)), AsWritten(cell));
        written = true;
    }
    if (written)
        ++m_sheetRows.back();
    ++m_nRow;
    return true;
}

bool CExcelBook::Close() {
    if (!m_book)
        return !m_bFailed;
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    if (m_bAbandoned) {
        platform::RemoveFile(m_strTemp);
        return false;
    }
    const lxw_error err = m_lib->workbook_close(book);
    std::string bytes;
    bool placed = false;
    int error = 0;
    // The writer keeps the rows and its parts in files of its own, whose writes it does not check
    // (a full temporary folder gives a book without rows, or a part without an element, and a
    // success): the book is read back and must hold every part whole and every cell written
    // before it replaces the chosen file.
    bool whole = false;
    if (err == LXW_NO_ERROR && !m_bFailed) {
        error = platform::ReadWholeFile(m_strTemp, bytes);
        whole = error == 0 && HoldsRows(m_strTemp, m_sheetRows) && BookIsWhole();
        placed = whole && platform::ReplaceFileBytes(m_strPath, bytes);
    }
    platform::RemoveFile(m_strTemp);
    if (err != LXW_NO_ERROR)
        return Fail(m_lib->lxw_strerror(err));
    if (m_bFailed)
        return false;
    if (error == 0 && !whole)
        return Fail(platform::StrFormat("写入工作簿的临时文件失败，文件%s未写入！", m_strPath.c_str()));
    if (!placed)
        return Fail(platform::StrFormat("写入文件%s失败！", m_strPath.c_str()));
    return true;
}

bool CExcelBook::BookIsWhole() {
    // The book of the same sheets without rows: the parts that hold no cell are written from the
    // sheet names and the time alone, and a sheet's part around its data is that of an empty one.
    const std::string referencePath = m_strTemp + ".ref";
    std::map<std::string, std::string> reference;
    bool made = false;
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = m_lib->workbook_new_opt(referencePath.c_str(), &options);
        bool sheets = book != nullptr;
        if (book) {
            lxw_doc_properties properties{};
            properties.created = m_created;
            m_lib->workbook_set_properties(book, &properties);
            for (const std::string& name : m_sheetNames)
                sheets = sheets && m_lib->workbook_add_worksheet(book, name.c_str()) != nullptr;
        }
        // A sheet the writer could not make leaves a workbook its close would crash on (see
        // CreateSheet): it is left unclosed.
        made = sheets && m_lib->workbook_close(book) == LXW_NO_ERROR &&
               ReadParts(referencePath, [&](const std::string& name, const std::string& bytes) {
                   reference[name] = bytes;
                   return true;
               });
    }
    platform::RemoveFile(referencePath);
    if (!made)
        return false;
    // The book's parts one at a time: a sheet's part is as large as its rows.
    std::size_t taken = 0;
    const bool read = ReadParts(m_strTemp, [&](const std::string& name, const std::string& bytes) {
        const auto expected = reference.find(name);
        if (expected == reference.end() || scl::CheckXmlDocument(bytes, false))
            return false;
        ++taken;
        std::size_t sheet = 0;
        if (std::sscanf(name.c_str(), "xl/worksheets/sheet%zu.xml", &sheet) == 1 && sheet >= 1 &&
            sheet <= m_sheetCells.size() && name == platform::StrFormat("xl/worksheets/sheet%zu.xml", sheet))
            return SheetIsWhole(bytes, expected->second, m_sheetCells[sheet - 1]);
        return bytes == expected->second;
    });
    return read && taken == reference.size();
}

bool CExcelBook::SheetIsWhole(const std::string& xml, const std::string& empty, const SheetCells& written) {
    // Around its data the sheet is the empty one but for the range its cells span.
    const std::string_view dimension = "<dimension ref=\"";
    const std::size_t at = xml.find(dimension);
    const std::size_t emptyAt = empty.find(dimension);
    const std::size_t end = at == std::string::npos ? at : xml.find("\"/>", at);
    const std::size_t emptyEnd = emptyAt == std::string::npos ? emptyAt : empty.find("\"/>", emptyAt);
    const std::size_t data = xml.find("<sheetData>");
    const std::size_t dataEnd = xml.find("</sheetData>");
    const std::size_t emptyData = empty.find("<sheetData/>");
    if (at == std::string::npos || end == std::string::npos || emptyEnd == std::string::npos ||
        data == std::string::npos || dataEnd == std::string::npos || emptyData == std::string::npos ||
        !(end < data && data < dataEnd && emptyEnd < emptyData))
        return false;
    std::string range = written.cells == 0 ? "A1" : CellRef(written.firstRow, written.firstCol);
    if (written.cells > 0 && (written.lastRow != written.firstRow || written.lastCol != written.firstCol))
        range += ":" + CellRef(written.lastRow, written.lastCol);
    const std::string_view x(xml), e(empty);
    if (x.substr(0, at) != e.substr(0, emptyAt) ||
        x.substr(at + dimension.size(), end - at - dimension.size()) != range ||
        x.substr(end, data - end) != e.substr(emptyEnd, emptyData - emptyEnd) ||
        x.substr(dataEnd + 12) != e.substr(emptyData + 12))
        return false;
    SheetCells read;
    return ReadCells(x.substr(data, dataEnd - data), read) && read.cells == written.cells &&
           read.digest == written.digest;
}

} // namespace points
