// The Excel writer: a workbook written and read back from its zip, and its failures.
#include "points/ExcelBook.h"
#include "points/XlsxLibrary.h"

#include "platform/FileFaults.h"
#include "scl/SCLService.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sys/resource.h>

using namespace points;

namespace {

std::string Unzip(const std::filesystem::path& file, const std::string& entry) {
    const std::string cmd = "unzip -p '" + file.string() + "' '" + entry + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

TEST(ExcelBookTest, WritesTitlesAndRowsIntoTheNamedSheet) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "测点.xlsx";
    {
        CExcelBook book;
        ASSERT_NE(book.Open(file.string()), 0);
        book.SetSheetName("装置1");
        ASSERT_TRUE(book.CreateSheet({"序号", "描述", "引用"}));
        EXPECT_EQ(book.GetColumnCount(), 3);
        EXPECT_TRUE(book.AddRow({"1", "断路器'合位", "CTRL/XCBR1$ST$Pos$stVal"}));
        EXPECT_TRUE(book.AddRow({"2", "", "<&>", "past the last column"}));
        EXPECT_TRUE(book.Close());
    }
    EXPECT_EQ(prompts.Count(), 0u);
    const std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<t>序号</t>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("断路器'合位"), std::string::npos);
    EXPECT_NE(sheet.find("&lt;&amp;&gt;"), std::string::npos);
    EXPECT_EQ(sheet.find("past the last column"), std::string::npos);
    EXPECT_NE(sheet.find("r=\"3\""), std::string::npos);
    EXPECT_NE(Unzip(file, "xl/workbook.xml").find("name=\"装置1\""), std::string::npos);
}

TEST(ExcelBookTest, TheWriterLibraryIsLoadedWhenFirstUsedAndAFailureNamesIt) {
    std::string error;
    const CXlsxLibrary* lib = CXlsxLibrary::Get(error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_NE(lib->workbook_close, nullptr);
    EXPECT_EQ(CXlsxLibrary::Get(error), lib);

    CXlsxLibrary other;
    EXPECT_FALSE(CXlsxLibrary::Load("libqxm-no-such-writer.so", other, error));
    EXPECT_EQ(error, "无法加载Excel写入库libqxm-no-such-writer.so");
    // A library without the writer's functions is refused, naming the first one missing.
    EXPECT_FALSE(CXlsxLibrary::Load("libz.so.1", other, error));
    EXPECT_EQ(error, "Excel写入库libz.so.1缺少workbook_new_opt");
    EXPECT_EQ(other.workbook_new_opt, nullptr);
}

TEST(ExcelBookTest, FailuresAreShownAndStopTheBook) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    CExcelBook none;
    EXPECT_EQ(none.Open((tmp / "no" / "such" / "a.xlsx").string()), 0);
    EXPECT_FALSE(none.CreateSheet({"a"}));

    CExcelBook book;
    ASSERT_NE(book.Open((tmp / "b.xlsx").string()), 0);
    // A name the format does not take is made valid, not refused.
    book.SetSheetName("a[b]");
    EXPECT_TRUE(book.CreateSheet({"a"}));
    EXPECT_TRUE(book.Close());
    EXPECT_EQ(prompts.Count(), 0u);
}

// The texts of a sheet read back from the written book, with its XML parsed.
std::vector<std::string> SheetTexts(const std::filesystem::path& book, int sheet,
                                    const testsupport::TempDir& tmp) {
    const auto xml = tmp / ("sheet" + std::to_string(sheet) + ".xml");
    {
        std::ofstream out(xml, std::ios::binary);
        out << Unzip(book, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    }
    scl::CSCLService scl;
    scl.SetRootName("worksheet");
    scl.SetXmlFileName(xml.string());
    std::vector<std::string> texts;
    EXPECT_EQ(scl.LoadFromXmlFile(), 1) << scl.GetErrorText();
    scl::CtEleList cells;
    scl.GetRoot().FindEleListByName("t", cells, true);
    for (const auto& t : cells)
        texts.push_back(t.GetValue());
    return texts;
}

TEST(ExcelBookTest, EveryTableGetsAValidSheetAndLongTextsAreCutOnACharacter) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "p.xlsx";
    const std::string longName = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三";
    const std::string longText = std::string(32766, 'a') + "遥信量";
    {
        CExcelBook book;
        ASSERT_NE(book.Open(file.string()), 0);
        for (const std::string& name : {std::string("遥信:表"), longName, std::string("遥信:表"),
                                        std::string("'a[b]'"), std::string()}) {
            book.SetSheetName(name);
            ASSERT_TRUE(book.CreateSheet({"描述"})) << name;
            ASSERT_TRUE(book.AddRow({longText}));
        }
        EXPECT_TRUE(book.Close());
    }
    EXPECT_EQ(prompts.Count(), 0u);
    const std::string workbook = Unzip(file, "xl/workbook.xml");
    for (const std::string& name : {std::string("遥信_表"), longName.substr(0, 31 * 3),
                                    std::string("遥信_表(2)"), std::string("_a_b__"), std::string("Sheet")})
        EXPECT_NE(workbook.find("name=\"" + name + "\""), std::string::npos) << name << workbook;
    for (int sheet = 1; sheet <= 5; ++sheet) {
        const std::vector<std::string> texts = SheetTexts(file, sheet, tmp);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], std::string(32766, 'a') + "遥");
    }
}

TEST(ExcelBookTest, TextAWorkbookCannotHoldIsNeverWrittenAndTheBookFails) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const std::string gbk = "\xD6\xF7\xB1\xE4"; // "主变" in GBK bytes
    const struct {
        const char* what;
        std::string sheet, cell;
        std::string message;
    } cases[] = {
        {"a cell", "装置", gbk, "工作表装置第2行第2列的文字含有无效的字符，无法写入工作簿"},
        {"a sheet name", "装置" + gbk, "x", "工作表名称含有无效的字符，无法写入工作簿"},
        // UTF-8, but characters no XML document may hold: the book could not be opened.
        {"a cell of U+FFFF", "装置", "开入\xEF\xBF\xBF",
         "工作表装置第2行第2列的文字含有无效的字符，无法写入工作簿"},
        {"a sheet name of U+FFFE", "装置\xEF\xBF\xBE", "x", "工作表名称含有无效的字符，无法写入工作簿"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.Clear();
        const auto file = tmp / (std::string(c.what) + ".xlsx");
        CExcelBook book;
        ASSERT_NE(book.Open(file.string()), 0);
        book.SetSheetName(c.sheet);
        if (book.CreateSheet({"序号", "描述"})) {
            EXPECT_FALSE(book.AddRow({"1", c.cell}));
        }
        EXPECT_FALSE(book.AddRow({"2", "after"}));
        EXPECT_FALSE(book.Close());
        EXPECT_EQ(prompts.Texts(), std::vector<std::string>{c.message});
    }
    // Control characters are written so that the sheet stays well-formed XML.
    const auto file = tmp / "control.xlsx";
    {
        CExcelBook book;
        ASSERT_NE(book.Open(file.string()), 0);
        ASSERT_TRUE(book.CreateSheet({"描述"}));
        EXPECT_TRUE(book.AddRow({"a\x01b\x1F"}));
        EXPECT_TRUE(book.Close());
    }
    const std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.find('\x01'), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find('\x1F'), std::string::npos) << sheet;
}

} // namespace

// The point export with each file-system call failed in turn: the failure is told and an earlier
// export stays whole, or the new one replaces it whole.
TEST(ExcelBookTest, SweepOfThePointExport) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto folder = tmp / "out";
    const auto file = folder / "测点.xlsx";
    testsupport::WriteBytes(file, "an earlier export");
    const testsupport::TreeBytes before = testsupport::SnapshotTree(folder);
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(folder, before);
        prompts.Clear();
    };
    road.run = [&] {
        CExcelBook book;
        // The export tells a book that does not open ("创建excel文件失败！").
        if (book.Open(file.string()) == 0)
            return testsupport::RoadOutcome{false, true};
        book.SetSheetName("装置1");
        bool written = book.CreateSheet({"序号", "描述"});
        written = book.AddRow({"1", "断路器合位"}) && written;
        written = book.Close() && written;
        return testsupport::RoadOutcome{written, prompts.Count() > 0};
    };
    road.kept = {folder};
    road.whole = [&] {
        // A temporary file that could not be removed may stay (the next export writes over it).
        return Unzip(file, "xl/worksheets/sheet1.xml").find("断路器合位") != std::string::npos
                   ? std::string()
                   : std::string("the export is not whole");
    };
    const testsupport::SweepResult result = testsupport::RunFaultSweep(road);
    std::cout << "[sweep] point export: " << result.Summary() << std::endl;
    EXPECT_TRUE(result.faults.empty()) << testing::PrintToString(result.faults);
    EXPECT_GT(result.told, 0);
}

// The writer keeps each sheet's rows in temporary files of its own, past the file layer: a write
// there that fails (here every byte beyond a size limit) must not end in a book without rows and
// a success. The export tells it and keeps the earlier workbook.
TEST(ExcelBookTest, AFailedWriteToTheWritersOwnFilesIsToldAndKeepsTheEarlierBook) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "测点.xlsx";
    testsupport::WriteBytes(file, "earlier book");
    const std::string text(200, 'x');
    CExcelBook book;
    ASSERT_NE(book.Open(file.string()), 0);
    book.SetSheetName("遥测");
    ASSERT_TRUE(book.CreateSheet({"序号", "描述"}));
    bool closed = true;
    {
        // Rows of a few megabytes, files of at most 256 KiB: the writer's row file is cut short,
        // while the finished book, deflated, stays below the limit.
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 256 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(book.AddRow({std::to_string(i), text}));
        closed = book.Close();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(prompts.Count(), 1u);
    EXPECT_NE(prompts.LastText(), "");
    EXPECT_EQ(testsupport::ReadBytes(file), "earlier book");
}

// The read-back of a finished book: every sheet with the rows written.
TEST(ExcelBookTest, AFinishedBookIsReadBackSheetBySheet) {
    testsupport::TempDir tmp;
    const auto file = tmp / "book.xlsx";
    {
        CExcelBook book;
        ASSERT_NE(book.Open(file.string()), 0);
        for (const char* sheet : {"一", "二"}) {
            book.SetSheetName(sheet);
            ASSERT_TRUE(book.CreateSheet({"a", "b"}));
            ASSERT_TRUE(book.AddRow({"1", "2"}));
            ASSERT_TRUE(book.AddRow({"", ""})); // no cell: no row in the book
        }
        ASSERT_TRUE(book.Close());
    }
    EXPECT_TRUE(CExcelBook::HoldsRows(file.string(), {2, 2}));
    EXPECT_FALSE(CExcelBook::HoldsRows(file.string(), {2, 3}));
    EXPECT_FALSE(CExcelBook::HoldsRows(file.string(), {2, 2, 1}));
    EXPECT_FALSE(CExcelBook::HoldsRows((tmp / "none.xlsx").string(), {}));
}

// The read-back takes every text a cell holds as the writer wrote it: markup characters, control
// characters, spaces at either end, tabs and line feeds, characters beyond the basic plane, a text
// cut at the cell's bound, a text that looks like the writer's own escape, cells past column Z.
TEST(ExcelBookTest, EveryTextACellHoldsPassesTheReadBack) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "texts.xlsx";
    std::vector<std::string> columns;
    for (int c = 0; c < 30; ++c)
        columns.push_back("列" + std::to_string(c));
    const std::vector<std::string> texts = {"<&>\"'",
                                            "a\x01\r\x1F"
                                            "b",
                                            " 前后有空格 ",
                                            "a\tb\nc",
                                            "\xF0\x9F\x98\x80",
                                            std::string(40000, 'x'),
                                            "_x0041_",
                                            "",
                                            "]]>",
                                            "&amp;"};
    CExcelBook book;
    ASSERT_NE(book.Open(file.string()), 0);
    book.SetSheetName("文字");
    ASSERT_TRUE(book.CreateSheet(columns));
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<std::string> row(columns.size());
        row[r] = texts[r];
        row[29 - r] = texts[texts.size() - 1 - r];
        ASSERT_TRUE(book.AddRow(row));
    }
    EXPECT_TRUE(book.Close()) << testing::PrintToString(prompts.Texts());
    EXPECT_EQ(prompts.Count(), 0u);
    EXPECT_TRUE(CExcelBook::HoldsRows(file.string(), {11}));
}
