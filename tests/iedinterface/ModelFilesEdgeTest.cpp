// The classification library's device-model file pair written at the C library's edge (the test
// executable defines the C library's file calls, support/Interposer.c): each call failed in turn,
// once and for good, is told with the earlier pair kept whole, or the pair is byte for byte that
// of a clean write.
#include "iedinterface/model/DeviceModelFile.h"
#include "iedinterface/model/PointClassifier.h"
#include "iedinterface/model/PointTyping.h"
#include "tests/iedinterface/IedTestUtil.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace iedinterface;

TEST(ModelFilesAtTheEdge, ThePairIsWrittenWholeOrToldWithTheEarlierPairKept) {
    testsupport::TempDir dir;
    testsupport::PromptRecorder prompts;
    CIcdInterfaceApp app;
    app.LoadDoNameDesTable(iedtest::NameTableFile());
    const std::string cid = iedtest::CopySample(iedtest::SclFile("QXB610.cid"), dir.Path(), "QXB610.cid");
    ASSERT_EQ(app.ReadICDFile(cid), 1);
    CPointClassifier c(app);
    ASSERT_EQ(c.AddPoints(0, CategoryIndexFromName("遥信"), {"CTRL/Q0XCBR1$ST$Pos$stVal"}).size(), 1u);
    ASSERT_EQ(c.AddPoints(1, CategoryIndexFromName("遥控"), {"CTRL/Q0CSWI1$CO$Pos$Oper$ctlVal"}).size(), 1u);
    const std::string txt = "IEC61850_QXB610.txt";
    const std::string cfg = "IEC61850_QXB610.cfg";
    // An earlier pair beside the model.
    const testsupport::TreeBytes earlier = {
        {"QXB610.cid", testsupport::ReadBytes(cid)}, {txt, "earlier points"}, {cfg, "earlier codes"}};
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(dir.Path(), earlier);
        prompts.Clear();
    };
    road.run = [&] {
        const bool written = app.WriteOutputs();
        return testsupport::RoadOutcome{written, !written && prompts.Count() > 0};
    };
    road.kept = {dir.Path()};
    road.setup();
    ASSERT_TRUE(app.WriteOutputs()) << testing::PrintToString(prompts.Texts());
    const testsupport::TreeBytes clean = testsupport::SnapshotTree(dir.Path());
    road.whole = [&] {
        const std::vector<std::string> lost =
            testsupport::LostFiles(clean, testsupport::SnapshotTree(dir.Path()));
        return lost.empty() ? std::string() : lost.front();
    };
    const testsupport::SweepResult sweep = testsupport::RunEdgeSweep(road);
    std::cout << "[sweep] classification library's model file pair at the edge: " << sweep.Summary()
              << std::endl;
    // Two files are not replaced in one step: when the companion's rename into place fails for good,
    // the earlier point file cannot be put back either (told all the same). Nothing else may fail.
    const std::string last = "(rename " + (dir / cfg).string() + ", ";
    for (const std::string& fault : sweep.faults)
        EXPECT_TRUE(fault.find(last) != std::string::npos &&
                    fault.find(", for good): told") != std::string::npos)
            << fault;
    EXPECT_LE(sweep.faults.size(), 4u);
    EXPECT_GT(sweep.told, 0);
}
