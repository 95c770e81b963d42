// 组态总览's export of a port's points into a workbook, at the C library's edge (the executable
// defines the C library's file calls, support/Interposer.c), with the real xlsx writer: each call
// failed in turn is told with the earlier workbook kept, or the workbook holds, part by part, what
// a clean export writes.
#include "editors/views/ConfigOverView.h"
#include "points/ExcelBook.h"
#include "points/views/PointViews.h"
#include "projectmodel/ConfigDoc.h"
#include "tests/editors/EditorFixture.h"
#include "tests/points/BookParts.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using namespace projectmodel;
using namespace editors;

TEST(PortExportAtTheEdge, EveryFailedCallIsToldOrTheWorkbookIsWhole) {
    editortest::Project project;
    CConfigOverView tree;
    tree.OnInitialUpdate();
    testsupport::PromptRecorder prompts;
    points::RegisterPointViews();
    CRefTable table;
    table.m_strName = "遥测";
    for (int i = 1; i <= 3; ++i) {
        CRefTableEntry entry;
        entry.m_nAddress = i;
        entry.m_nGroup = 1;
        entry.m_nEntry = i;
        table.m_entries.Add(entry);
    }
    project.Port(0, 0).m_protocol.m_tables.Add(table);
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "测点.xlsx";
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(dir.Path(), {{"测点.xlsx", "earlier book"}});
        prompts.Clear();
    };
    road.run = [&] {
        const bool exported = tree.ExportPortPoints(project.Port(0, 0), file.string()) == 1;
        const bool success = exported && prompts.LastText() == "导出测点成功完成！";
        return testsupport::RoadOutcome{success, !exported && prompts.Count() > 0};
    };
    road.kept = {dir.Path()};
    road.setup();
    ASSERT_TRUE(road.run().succeeded) << testing::PrintToString(prompts.Texts());
    const std::map<std::string, std::string> clean = testsupport::BookParts(file);
    ASSERT_TRUE(clean.count("xl/worksheets/sheet1.xml")) << testing::PrintToString(clean);
    road.whole = [&] { return testsupport::BookDifference(clean, file); };
    testsupport::EdgeSweepOptions options;
    options.turnErrors = true;
    const testsupport::SweepResult sweep = testsupport::RunEdgeSweep(road, options);
    std::cout << "[sweep] 组态总览's per-port workbook at the edge: " << sweep.Summary() << std::endl;
    EXPECT_TRUE(sweep.faults.empty()) << sweep.faults.size() << " " << testing::PrintToString(sweep.faults);
    EXPECT_GT(sweep.told, 0);
    CConfigOverView::SetWorkbookFactory(nullptr);
}
