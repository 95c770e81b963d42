// The SCD import's cache file written at the C library's edge (the executable defines the C
// library's file calls, support/Interposer.c): each call failed in turn, once and for good, leaves
// the earlier cache file as it was and no temporary file (the import then says "保存文件…失败!"), or
// the new file is byte for byte that of a clean write.
#include "points/ScdCacheFile.h"

#include "platform/Archive.h"
#include "projectmodel/DeviceTemplate.h"
#include "projectmodel/ProjectContext.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace points;

TEST(CacheWriteAtTheEdge, TheCacheIsWrittenWholeOrTheEarlierOneKept) {
    testsupport::TempDir tmp;
    projectmodel::CProjectContext::Reset();
    projectmodel::CProjectContext::Instance().SetLibraryFolder(tmp.Path());
    projectmodel::CDeviceTemplate a, b;
    a.m_strName = "A_T";
    b.m_strName = "B_T";
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(tmp.Path(),
                                 {{"UserDefine/", ""}, {"UserDefine/IEDListFromSCD.dat", "earlier"}});
    };
    road.run = [&] {
        CScdCacheWriter writer;
        writer.Open(2, 3000);
        writer.WriteModel(a);
        writer.WriteModel(b);
        const bool saved = writer.Commit();
        return testsupport::RoadOutcome{saved, !saved};
    };
    road.kept = {tmp.Path()};
    road.setup();
    ASSERT_TRUE(road.run().succeeded);
    const testsupport::TreeBytes clean = testsupport::SnapshotTree(tmp.Path());
    road.whole = [&] {
        const testsupport::TreeBytes now = testsupport::SnapshotTree(tmp.Path());
        return now == clean ? std::string() : "not a clean write's cache alone";
    };
    const testsupport::SweepResult sweep = testsupport::RunEdgeSweep(road);
    std::cout << "[sweep] SCD cache file at the edge: " << sweep.Summary() << std::endl;
    EXPECT_TRUE(sweep.faults.empty()) << testing::PrintToString(sweep.faults);
    EXPECT_GT(sweep.told, 0);
    // A temporary file a failure could not remove is no hindrance to the next write, which leaves
    // none.
    ASSERT_TRUE(road.run().succeeded);
    EXPECT_FALSE(std::filesystem::exists(CScdCacheWriter::TempPath()));
    projectmodel::CProjectContext::Reset();
}
