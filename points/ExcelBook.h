#pragma once
// Writes tables of text into an Excel workbook (.xlsx): one sheet per CreateSheet with its column
// titles in the first row, then one row per AddRow. The workbook is written when it is closed
// (Close or the destructor). An error is shown in a message box ("错误") and every later call of
// the book fails.
#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

namespace points {

struct CXlsxLibrary;

class CExcelBook {
public:
    CExcelBook() = default;
    ~CExcelBook();
    CExcelBook(const CExcelBook&) = delete;
    CExcelBook& operator=(const CExcelBook&) = delete;

    // Non-zero when the workbook file can be created at path (an existing file is replaced when
    // the book is closed).
    int Open(const std::string& path);
    // The name of the sheet the next CreateSheet makes.
    void SetSheetName(const std::string& name) { m_strSheetName = name; }
    // A sheet of these columns, titles in its first row; false on failure. The name is made one
    // a workbook takes (ValidSheetName).
    bool CreateSheet(const std::vector<std::string>& columns);
    // One row of values in column order (values past the last column are dropped); false on
    // failure.
    bool AddRow(const std::vector<std::string>& values);
    // Writes the workbook; false (shown) when the file could not be written.
    bool Close();

    // The name a sheet of this book is given for wanted, which is then taken: the characters
    // []:*?/\ and an apostrophe at either end become "_", the name is cut to 31 characters, and
    // a name already in the book (without regard to case) gets "(2)", "(3)" ...
    std::string ValidSheetName(const std::string& wanted);

    const std::string& GetLastError() const { return m_strLastError; }
    // True when the finished workbook at book holds, sheet by sheet, the rows given (each row that
    // has a cell) and every sheet's part whole.
    static bool HoldsRows(const std::string& book, const std::vector<unsigned>& rows);
    // Every part of the book at path, read whole (each entry's CRC checked) one at a time and given
    // to take with its name; false when the book or a part cannot be read, a name comes twice, or
    // take refuses a part.
    static bool ReadParts(const std::string& path,
                          const std::function<bool(const std::string& name, const std::string& bytes)>& take);
    int GetColumnCount() const { return m_nColumns; }

    // What a sheet of the book holds, as the writer writes it: the cells by their references and
    // texts (a digest of them, in order), their count and the range they span.
    struct SheetCells {
        std::uint64_t digest = 14695981039346656037ull;
        std::size_t cells = 0;
        unsigned firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
        void Add(const std::string& ref, const std::string& text);
    };

private:
    bool Fail(const std::string& text);
    // The finished book at m_strTemp read back whole: every part's entry whole (its CRC), every part
    // a well-formed XML document; the parts that hold no cell byte for byte those of a book of the
    // same sheets without rows, written now; each sheet's cells those written, in order.
    bool BookIsWhole();
    // A sheet's part against the part of the same sheet without rows (empty) and its cells.
    static bool SheetIsWhole(const std::string& xml, const std::string& empty, const SheetCells& written);

    const CXlsxLibrary* m_lib = nullptr;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    int m_nColumns = 0;
    std::vector<std::string> m_columns;
    std::string m_strPath;
    // What the writer writes the book into before it replaces the file at m_strPath.
    std::string m_strTemp;
    std::string m_strSheetName;
    std::string m_strLastError;
    std::set<std::string> m_usedSheetNames;
    unsigned m_nRow = 0;
    // A sheet the writer could not make: the workbook is not closed (see CreateSheet).
    bool m_bAbandoned = false;
    // Per sheet, in the order made: the rows that hold a cell (the writer writes only those), the
    // names the sheets were given and their cells.
    std::vector<unsigned> m_sheetRows;
    std::vector<std::string> m_sheetNames;
    std::vector<SheetCells> m_sheetCells;
    // The book's time, also given to the book it is compared with.
    std::time_t m_created = 0;
    bool m_bFailed = false;
};

} // namespace points
