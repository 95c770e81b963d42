// The main tool's small file roads swept at the C library's edge (the test executable defines the
// C library's file calls, support/Interposer.c): the manager-IP file, the recent-project list, the
// removal of a project folder (as the new-project wizard clears an existing one) and the operator
// log. Each call failed in turn, once and for good, is told with every earlier file kept, or the
// road's files are byte for byte those of a clean run.
#include "configtool/applog/OperatorLog.h"
#include "configtool/model/MgrIpFile.h"
#include "configtool/model/ProjectFolderRules.h"
#include "configtool/model/RecentFileList.h"
#include "platform/Gbk.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

using namespace qxm7740;
namespace fs = std::filesystem;

namespace {

void Report(const char* road, const testsupport::SweepResult& result) {
    std::cout << "[sweep] " << road << " at the edge: " << result.Summary() << std::endl;
    EXPECT_TRUE(result.faults.empty()) << road << ": " << testing::PrintToString(result.faults);
    EXPECT_GT(result.told, 0) << road;
}

// The files below folder are those of a clean run (empty when they are).
std::string SameAs(const fs::path& folder, const testsupport::TreeBytes& clean) {
    const std::vector<std::string> lost = testsupport::LostFiles(clean, testsupport::SnapshotTree(folder));
    if (!lost.empty())
        return lost.front();
    return testsupport::SnapshotTree(folder).size() == clean.size() ? std::string()
                                                                    : "a file more than a clean run";
}

// Runs the road once without a fault for what a clean run leaves in folder, then sweeps it.
testsupport::SweepResult SweepAgainstACleanRun(testsupport::SweepRoad& road, const fs::path& folder) {
    road.setup();
    testsupport::TreeBytes clean;
    if (road.run().succeeded)
        clean = testsupport::SnapshotTree(folder);
    road.whole = [&folder, clean] { return SameAs(folder, clean); };
    return testsupport::RunEdgeSweep(road);
}

} // namespace

TEST(EdgeSweeps, TheManagerIpFile) {
    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;
    const fs::path file = tmp / CMgrIpFile::FileNameFor("1");
    CMgrIpFile::Rows rows;
    for (int i = 0; i < CMgrIpFile::kRowCount; ++i)
        rows[static_cast<std::size_t>(i)] = {"192.168.2." + std::to_string(i + 1), "255.255.255.0",
                                             "192.168.2.254"};
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(tmp.Path(),
                                 {{file.filename().string(), platform::ToGbk("[arm0-ethnet1]\r\n")}});
        prompts.Clear();
    };
    road.run = [&] {
        const bool written = CMgrIpFile::Write(file, rows);
        return testsupport::RoadOutcome{written, !written && prompts.Count() > 0};
    };
    road.kept = {tmp.Path()};
    Report("manager-IP file", SweepAgainstACleanRun(road, tmp.Path()));
}

TEST(EdgeSweeps, TheRecentProjectList) {
    testsupport::TempDir tmp;
    const fs::path file = tmp / "config" / "RecentFiles.txt";
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(tmp.Path(),
                                 {{"config/", ""}, {"config/RecentFiles.txt", "/p/甲.ini\n/p/乙.ini\n"}});
    };
    road.run = [&] {
        // As the File menu does on opening a project: read, put it first, write.
        CRecentFileList list;
        if (list.Load(file) != 0)
            return testsupport::RoadOutcome{false, true}; // the menu tells a list it cannot read
        list.Add("/p/丙.ini");
        const bool saved = list.Save(file) == 0;
        // The menu tells a list it cannot write (false).
        return testsupport::RoadOutcome{saved, !saved};
    };
    road.kept = {tmp.Path()};
    Report("recent-project list", SweepAgainstACleanRun(road, tmp.Path()));
}

// A project removed, as the wizard clears an existing project of the new one's name: it is gone
// whole, or the removal says it failed; the other projects beside it are never touched.
TEST(EdgeSweeps, TheRemovalOfAProjectFolder) {
    testsupport::TempDir tmp;
    const fs::path projects = tmp / "Project";
    const testsupport::TreeBytes tree = {
        {"Demo/", ""},
        {"Demo/ProjectV1.00/", ""},
        {"Demo/ProjectV1.00/QXM7740.ini", "ini"},
        {"Demo/ProjectV1.00/ccu_工程间隔.cfg", "bays"},
        {"Demo/Ini/", ""},
        {"Demo/Ini/组态配置.ini", "library"},
        {"Other/", ""},
        {"Other/ProjectV1.00/", ""},
        {"Other/ProjectV1.00/QXM7740.ini", "other"},
    };
    testsupport::SweepRoad road;
    road.setup = [&] { testsupport::RestoreTree(projects, tree); };
    road.run = [&] {
        const bool removed = CProjectFolderRules::RemoveProject(projects.string(), "Demo");
        // The wizard tells "工程（%s）删除失败！" on false.
        return testsupport::RoadOutcome{removed, !removed};
    };
    road.kept = {projects / "Other"};
    road.setup();
    ASSERT_TRUE(road.run().succeeded);
    road.whole = [&] {
        return fs::exists(projects / "Demo") ? std::string("a part of the project is left") : "";
    };
    Report("removal of a project folder", testsupport::RunEdgeSweep(road));
}

// An operator-log entry appended to the month's file: whole, or none of it and told.
TEST(EdgeSweeps, TheOperatorLog) {
    testsupport::TempDir tmp;
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    std::optional<COperatorLog> log;
    std::vector<std::string> told;
    testsupport::SweepRoad road;
    road.setup = [&] {
        testsupport::RestoreTree(
            tmp.Path(), {{"LogFiles/", ""}, {"LogFiles/2026-03.log", platform::ToGbk("较早的一行\r\n")}});
        told.clear();
        log.emplace(tmp.Path());
        log->SetFailureNotice([&](const std::string& message) { told.push_back(message); });
    };
    road.run = [&] {
        const bool written = log->WriteLogAt(time, "系统管理员下装组态。");
        return testsupport::RoadOutcome{written, !told.empty()};
    };
    road.kept = {tmp.Path()};
    Report("operator log", SweepAgainstACleanRun(road, tmp.Path()));
}
