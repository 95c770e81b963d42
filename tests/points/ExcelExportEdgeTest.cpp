// The point export at the C library's edge: the test executable defines the C library's file calls
// itself (support/Interposer.c), so that the calls the xlsx writer makes on its own, past the file
// layer, are recorded and can fail.
#include "points/ExcelBook.h"

#include "platform/Prompt.h"

#include "tests/points/BookParts.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/Interposer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using points::CExcelBook;

// Two sheets of points written into file; false when any step failed.
bool Export(const std::filesystem::path& file) {
    CExcelBook book;
    if (book.Open(file.string()) == 0) {
        // As the export's caller tells it.
        platform::MessageBox("创建excel文件失败！", "错误", platform::Icon::Error);
        return false;
    }
    bool written = true;
    for (const char* sheet : {"遥测", "遥信"}) {
        book.SetSheetName(sheet);
        written = written && book.CreateSheet({"序号", "描述"});
        for (int i = 0; i < 6 && written; ++i)
            written = book.AddRow({std::to_string(i), std::string(sheet) + std::to_string(i)});
    }
    return book.Close() && written;
}

// The writer keeps each sheet's rows in a temporary file of its own, made as the sheet is added.
// A temporary folder that takes no file (full, unwritable, out of descriptors) is told, the
// earlier workbook kept, or the book is whole; the writer's close is never run on the half-made
// sheet (it crashed).
TEST(ExcelExportAtTheEdge, ASheetWhoseTemporaryFileCannotBeMadeIsToldAndKeepsTheEarlierBook) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "测点.xlsx";
    // The library is loaded before the calls are recorded.
    ASSERT_TRUE(Export(file));
    interposer::Arm({});
    ASSERT_TRUE(Export(file));
    interposer::Disarm();
    const std::vector<std::string> log = interposer::Log();
    // Every temporary file of the writer is seen, whoever makes it.
    std::vector<int> temporaries;
    const std::string ours = tmp.Path().string();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::size_t blank = log[i].find(' ');
        const std::string path = log[i].substr(blank + 1);
        if (log[i].rfind("tmpfile", 0) == 0 ||
            (path.rfind("/tmp", 0) == 0 && path.rfind(ours, 0) != 0 && log[i].rfind("unlink", 0) != 0))
            temporaries.push_back(static_cast<int>(i) + 1);
    }
    ASSERT_GE(temporaries.size(), 2u) << testing::PrintToString(log) << interposer::Calls();
    for (const int call : temporaries) {
        for (const int error : {EIO, ENOSPC, EACCES, EMFILE}) {
            for (const bool once : {true, false}) {
                SCOPED_TRACE(log[static_cast<std::size_t>(call - 1)] + " " + std::to_string(error) +
                             (once ? " once" : " for good"));
                testsupport::WriteBytes(file, "earlier book");
                prompts.Clear();
                interposer::Arm({call, error, once});
                const bool exported = Export(file);
                interposer::Disarm();
                EXPECT_EQ(interposer::Failed(), once ? 1 : interposer::Calls() - call + 1);
                if (exported) {
                    // The writer found another way (another temporary folder): the book is whole.
                    EXPECT_EQ(prompts.Count(), 0u);
                    EXPECT_TRUE(CExcelBook::HoldsRows(file.string(), {7, 7}));
                } else {
                    EXPECT_GT(prompts.Count(), 0u);
                    EXPECT_EQ(testsupport::ReadBytes(file), "earlier book");
                }
            }
        }
    }
}

// The whole export at the C library's edge: every call of the C library the export makes (ours,
// and the xlsx writer's into its temporary files, its parts and the archive), failed in turn once
// and for good, is told with the earlier book kept, or the book holds, part by part, what a clean
// export writes.
TEST(ExcelExportAtTheEdge, EveryFailedCallOfTheExportIsToldOrTheBookIsWhole) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const auto file = tmp / "测点.xlsx";
    ASSERT_TRUE(Export(file));
    const std::map<std::string, std::string> clean = testsupport::BookParts(file);
    ASSERT_TRUE(clean.count("xl/worksheets/sheet2.xml")) << testing::PrintToString(clean);
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(tmp.Path(), {{"测点.xlsx", "earlier book"}});
        prompts.Clear();
    };
    road.run = [&] {
        const bool exported = Export(file);
        return testsupport::RoadOutcome{exported && prompts.Count() == 0, !exported && prompts.Count() > 0};
    };
    road.kept = {tmp.Path()};
    road.whole = [&] { return testsupport::BookDifference(clean, file); };
    testsupport::EdgeSweepOptions options;
    options.turnErrors = true;
    const testsupport::SweepResult sweep = testsupport::RunEdgeSweep(road, options);
    std::cout << "[sweep] the whole Excel export at the edge: " << sweep.Summary() << std::endl;
    EXPECT_TRUE(sweep.faults.empty()) << sweep.faults.size() << " " << testing::PrintToString(sweep.faults);
    EXPECT_GT(sweep.told, 0);
}

} // namespace
