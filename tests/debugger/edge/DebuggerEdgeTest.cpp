// Quorvex's file roads swept at the C library's edge: every call of the C library a road makes
// (ours, Qt's), failed in turn, is told with every earlier file as it was, or the road succeeds
// with every file byte for byte what a clean run of it writes.
#include "tests/debugger/views/AppRig.h"

#include "debugger/core/LogFiles.h"
#include "debugger/model/AppRules.h"
#include "debugger/views/MonitorSheets.h"
#include "debugger/views/SelectDialogs.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "tests/support/FaultSweepEdge.h"
#include "users/model/UserPwMgr.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace quorvex;
using qtest::AppRig;
namespace fs = std::filesystem;

namespace {

// Sweeps a road against a clean run of it (kept: the folders whose earlier files a failure must
// leave as they were; empty: folder).
void Sweep(const char* name, const fs::path& folder, std::function<void()> setup,
           std::function<testsupport::RoadOutcome()> run, std::function<std::string()> state = {},
           std::vector<fs::path> kept = {}) {
    const testsupport::SweepResult result = testsupport::SweepAgainstCleanRun(
        name, folder, std::move(setup), std::move(run), std::move(state), std::move(kept));
    EXPECT_TRUE(result.faults.empty()) << name << ": " << testing::PrintToString(result.faults);
    EXPECT_GT(result.calls, 0) << name;
    EXPECT_GT(result.told, 0) << name;
}

CDbEntry Entry(std::uint8_t group, const char* name, const char* value) {
    CDbEntry e;
    e.m_address = 5;
    e.m_key = MakeKey(group, 1);
    e.m_name = name;
    e.m_value = value;
    e.m_dataType = 7;
    e.m_dataSize = 4;
    e.m_number = 1;
    return e;
}

CEventRecord Event() {
    CEventRecord ev;
    ev.m_name = "过流";
    ev.m_address = 5;
    ev.m_group = 2;
    ev.m_entry = 3;
    ev.m_action = "动作";
    ev.m_time = "2024-05-06 10:30:00.000";
    return ev;
}

} // namespace

// Start-up: the settings file found in the program folder and read for the link's address, the
// user list, the sav folder.
TEST(QuorvexEdgeSweep, StartUpReads) {
    testsupport::TempDir dir;
    testsupport::PromptRecorder prompts;
    const fs::path program = dir.Path() / "Bin";
    testsupport::WriteBytes(program / "CFG_TOOL.INI", "[TCP Config]\r\nIP_ADDR=10.1.2.3\r\n");
    fs::create_directories(program / "sav");
    {
        CUserPwMgr users;
        users.LoadFromFile(program);
        ASSERT_EQ(users.SaveToFile(program), 1);
    }
    const testsupport::TreeBytes files = testsupport::SnapshotTree(dir.Path());
    std::unique_ptr<CQuorvexApp> app;
    Sweep(
        "Quorvex's start-up", dir.Path(),
        [&] {
            app.reset();
            testsupport::RestoreTree(dir.Path(), files);
            platform::FlushProfileCache();
            prompts.Clear();
        },
        [&] {
            app = std::make_unique<CQuorvexApp>([] { return std::make_unique<qtest::MemoryTransport>(); },
                                                program);
            const bool started = app->InitInstance("系统管理员", "", false);
            return testsupport::RoadOutcome{started && prompts.Count() == 0, prompts.Count() > 0};
        },
        [&] {
            return app->Link()->Address() + " " + std::to_string(CUserPwMgr::StoreBytes().size()) +
                   " user bytes";
        });
    app.reset();
}

// A live event appended to its log, and one that first moves the full log aside to the number
// after the highest taken. A failure is told; a log moved aside before it is kept whole there.
TEST(QuorvexEdgeSweep, EventLogAndItsRotation) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        testsupport::TempDir dir;
        const fs::path sav = dir.Path() / "sav";
        const std::string earlier = platform::ToGbk("事件:先前 地址:5\r\n");
        testsupport::WriteBytes(sav / "DevEvt.qv", earlier);
        testsupport::WriteBytes(sav / "DevEvt_1.qv", "older");
        testsupport::WriteBytes(sav / "hisevt.qv", "other log");
        const testsupport::TreeBytes files = testsupport::SnapshotTree(dir.Path());
        std::vector<std::string> told;
        std::vector<std::string> lost;
        // Looked at before the next run, with the interposer no longer armed.
        bool check = false;
        // The earlier files, each as it was or, the log, with the whole line after it (a log that
        // could not be moved aside still takes the line, and that is told), or moved aside whole
        // with nothing, an empty log or the line in its place.
        const std::string line = platform::GbkTextBytes(CLogFiles::EventLine(Event()));
        auto keptAsTheyWere = [&] {
            testsupport::TreeBytes now = testsupport::SnapshotTree(dir.Path());
            const auto log = now.find("sav/DevEvt.qv");
            const auto aside = now.find("sav/DevEvt_2.qv");
            if (log != now.end() && log->second == earlier + line)
                log->second = earlier;
            else if (aside != now.end() && aside->second == earlier &&
                     (log == now.end() || log->second.empty() || log->second == line))
                now["sav/DevEvt.qv"] = earlier;
            return testsupport::LostFiles(files, now);
        };
        Sweep(
            full ? "Quorvex's event log moved aside" : "Quorvex's event log", dir.Path(),
            [&] {
                if (check)
                    for (const std::string& l : keptAsTheyWere())
                        lost.push_back(l);
                testsupport::RestoreTree(dir.Path(), files);
                told.clear();
            },
            [&] {
                // A new writer each run: a writer tells a failure once until a write succeeds.
                CLogFiles logs(sav);
                logs.m_rotateSize = full ? 10 : CLogFiles::kRotateSize;
                logs.m_onFailure = [&](const std::string& path) { told.push_back(path); };
                logs.SaveEventFile(Event(), CLogFiles::kDeviceEvent);
                check = !told.empty();
                return testsupport::RoadOutcome{told.empty(), !told.empty()};
            },
            {}, {dir.Path() / "nothing"});
        if (check)
            for (const std::string& l : keptAsTheyWere())
                lost.push_back(l);
        EXPECT_TRUE(lost.empty()) << testing::PrintToString(lost);
    }
}

// A port monitor's save file: a batch of frame lines appended, and one that first goes on in the
// next numbered file because the file's hour is up. A failure is told; the earlier file is kept.
TEST(QuorvexEdgeSweep, PortMonitorFileAndItsRotation) {
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        testsupport::TempDir dir;
        const fs::path file = dir.Path() / "sav" / "Ser1_5_0.qv";
        testsupport::WriteBytes(file, platform::ToGbk("先前的报文\r\n"));
        const testsupport::TreeBytes files = testsupport::SnapshotTree(dir.Path());
        const std::time_t now = 1714962600;
        std::vector<std::string> told;
        Sweep(
            rotate ? "Quorvex's port monitor file, next file" : "Quorvex's port monitor file", dir.Path(),
            [&] {
                testsupport::RestoreTree(dir.Path(), files);
                told.clear();
            },
            [&] {
                COutputLog log;
                log.m_path = file.string();
                log.m_lastRotation = rotate ? now - COutputLog::kMaxAge : now;
                log.m_onFailure = [&](const std::string& path) { told.push_back(path); };
                log.SetSaving(true);
                log.AddLine(true, "eb 90 01", now);
                log.AddLine(false, "eb 90 02", now);
                log.Flush(now);
                return testsupport::RoadOutcome{told.empty(), !told.empty()};
            });
    }
}

// The real-time sheet's export over an earlier one.
TEST(QuorvexEdgeSweep, MonitorSheetSave) {
    AppRig rig;
    rig.AddBoards();
    rig.Connect();
    rig.OnDialog([](QDialog& d) {
        dynamic_cast<CDbSelDlg&>(d).accept();
        return int(QDialog::Accepted);
    });
    rig.app->OnRealTimeDb();
    ASSERT_EQ(rig.app->DbSheetList().size(), 1u);
    CDisDBSheet* sheet = rig.app->DbSheetList().at(0).get();
    sheet->AddDbGroup(1, "遥测");
    sheet->AddSettingGroup(4, "定值");
    rig.app->Data().m_entries.push_back(Entry(1, "Ua", "1.5"));
    rig.app->Data().m_entries.push_back(Entry(4, "过流定值", "10"));
    sheet->FillLists();
    const fs::path sav = rig.dir / "Bin" / "sav";
    testsupport::WriteBytes(sav / "Data_Ban1Addr5.qv", "an earlier export");
    const testsupport::TreeBytes files = testsupport::SnapshotTree(sav);
    Sweep(
        "Quorvex's monitor-sheet save", sav,
        [&] {
            testsupport::RestoreTree(sav, files);
            rig.prompts.Clear();
        },
        [&] {
            sheet->Export();
            return testsupport::RoadOutcome{rig.prompts.Count() == 0, rig.prompts.Count() > 0};
        });
}
