// Marindle's file roads swept at the C library's edge: every call of the C library a road makes
// (ours, Qt's), failed in turn, is told with every earlier file as it was, or the road succeeds
// with every file byte for byte what a clean run of it writes.
#include "AppTestRig.h"

#include "monitor/app/CataForm.h"
#include "monitor/app/CommParamDlg.h"
#include "monitor/app/HistoryForms.h"
#include "monitor/app/OverallView.h"
#include "monitor/app/StatForm.h"
#include "monitor/app/TextMonitorForm.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "tests/support/FaultSweepEdge.h"
#include "users/model/UserPwMgr.h"

#include <gtest/gtest.h>
#include <iostream>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTableWidget>

using namespace marindle;
using namespace montest;
using apptest::AppRig;
namespace fs = std::filesystem;

namespace {

void Sweep(const char* name, const fs::path& folder, std::function<void()> setup,
           std::function<testsupport::RoadOutcome()> run, std::function<std::string()> state = {}) {
    const testsupport::SweepResult result =
        testsupport::SweepAgainstCleanRun(name, folder, std::move(setup), std::move(run), std::move(state));
    EXPECT_TRUE(result.faults.empty()) << name << ": " << testing::PrintToString(result.faults);
    EXPECT_GT(result.calls, 0) << name;
    EXPECT_GT(result.told, 0) << name;
}

// A run's outcome from the boxes it showed: success is success shown (or no box when the road
// shows none), a failure any other box.
testsupport::RoadOutcome Outcome(const testsupport::PromptRecorder& prompts,
                                 const std::string& success = {}) {
    const std::vector<std::string> texts = prompts.Texts();
    if (success.empty())
        return {texts.empty(), !texts.empty()};
    const bool succeeded = texts.size() == 1 && texts[0].rfind(success, 0) == 0;
    return {succeeded, !texts.empty() && !succeeded};
}

const char* const kSettings =
    "[TCP Config]\r\nIP_ADDR=10.1.2.3\r\nPORT=7005\r\nIF_DEV_IP=1\r\nDEV_IP=10.0.0.9\r\n"
    "[System Config]\r\nYK_PERMIT=1\r\n";

// The program folder's files before a road: the settings, the user list and the sav folders.
testsupport::TreeBytes ProgramFiles(const fs::path& folder) {
    testsupport::WriteBytes(folder / "sav" / "NetCfg.dbg", kSettings);
    fs::create_directories(folder / "sav" / "Stat");
    CUserPwMgr users;
    users.LoadFromFile(folder);
    EXPECT_EQ(users.SaveToFile(folder), 1);
    return testsupport::SnapshotTree(folder);
}

// Puts a rig's files back for the next run (the profile cache forgets the file it read).
void Restore(AppRig& rig, const testsupport::TreeBytes& files) {
    testsupport::RestoreTree(rig.dir.Path(), files);
    platform::FlushProfileCache();
    rig.Settle();
    rig.prompts.Clear();
}

} // namespace

// Start-up: the user list, the sav folders, the settings file (address and port).
TEST(MarindleEdgeSweep, StartUpReads) {
    testsupport::TempDir dir;
    testsupport::PromptRecorder prompts;
    const testsupport::TreeBytes files = ProgramFiles(dir.Path());
    std::unique_ptr<CMarindleApp> app;
    Sweep(
        "Marindle's start-up", dir.Path(),
        [&] {
            app.reset();
            testsupport::RestoreTree(dir.Path(), files);
            platform::FlushProfileCache();
            prompts.Clear();
        },
        [&] {
            app = std::make_unique<CMarindleApp>(dir.Path(), std::make_unique<MemoryTransport>());
            const bool started = app->InitInstance("", false);
            return testsupport::RoadOutcome{started && prompts.Count() == 0, prompts.Count() > 0};
        },
        [&] {
            return app->link.Address() + ":" + std::to_string(app->link.Port()) + " " +
                   std::to_string(CUserPwMgr::StoreBytes().size()) + " user bytes";
        });
    app.reset();
}

// The comm-parameters dialog: its address read when it opens and stored on OK. A user told that
// the file could not be read cancels.
TEST(MarindleEdgeSweep, CommParametersStored) {
    AppRig rig;
    const testsupport::TreeBytes files = ProgramFiles(rig.dir.Path());
    Sweep(
        "Marindle's comm parameters", rig.dir.Path(), [&] { Restore(rig, files); },
        [&] {
            rig.OnDialog([&](QDialog& d) {
                if (rig.prompts.Count() > 0)
                    return static_cast<int>(QDialog::Rejected);
                auto& dlg = dynamic_cast<CCommParamDlg&>(d);
                dlg.address_->setText("10.7.7.7");
                dlg.port_->setText("7009");
                return dlg.onStore(dlg.Address(), 7009) ? static_cast<int>(QDialog::Accepted)
                                                        : static_cast<int>(QDialog::Rejected);
            });
            rig.app->OnCommParams();
            return Outcome(rig.prompts);
        });
}

// The frame properties: the filters read when the dialog opens and stored on OK.
TEST(MarindleEdgeSweep, FrameFiltersStored) {
    AppRig rig;
    rig.Login();
    const testsupport::TreeBytes files = ProgramFiles(rig.dir.Path());
    COverallView* tree = rig.app->Frame()->TreeView(1);
    const std::uint16_t port = rig.app->model.Ports()[1]->key;
    Sweep(
        "Marindle's frame filters", rig.dir.Path(),
        [&] {
            rig.app->windows.CloseLinkWindows();
            Restore(rig, files);
        },
        [&] {
            rig.OnDialog([&](QDialog& d) {
                if (rig.prompts.Count() > 0)
                    return static_cast<int>(QDialog::Rejected);
                d.findChild<QLineEdit*>("ip1057")->setText("10.0.0.8");
                return static_cast<int>(QDialog::Accepted);
            });
            tree->OnFrameProperties(tree->FindNode(kNodeTrace, 0, port));
            return Outcome(rig.prompts);
        });
}

// A text window's save file: the entries of a tick appended to "DBG.txt".
TEST(MarindleEdgeSweep, TextWindowSaveFile) {
    AppRig rig;
    const testsupport::TreeBytes files = [&] {
        ProgramFiles(rig.dir.Path());
        testsupport::WriteBytes(rig.app->SavFolder() / "DBG.txt", platform::ToGbk("一\r\n"));
        return testsupport::SnapshotTree(rig.dir.Path());
    }();
    CDebugForm* form = nullptr;
    Sweep(
        "Marindle's text window save", rig.dir.Path(),
        [&] {
            // A new window each run: a window tells its file's first failure only.
            rig.app->windows.CloseAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Restore(rig, files);
            form = dynamic_cast<CDebugForm*>(rig.app->windows.OpenDebug());
            form->OnSave();
        },
        [&] {
            form->AddText(0, "二行\r\n");
            form->OnTick();
            rig.Settle();
            return Outcome(rig.prompts);
        });
}

// A device's data exported as text into the sav folder.
TEST(MarindleEdgeSweep, DeviceExport) {
    AppRig rig;
    rig.Login();
    const testsupport::TreeBytes files = [&] {
        ProgramFiles(rig.dir.Path());
        testsupport::WriteBytes(rig.app->SavFolder() / (rig.app->model.FindDevice(5)->name + ".txt"),
                                "earlier");
        return testsupport::SnapshotTree(rig.dir.Path());
    }();
    COverallView* tree = rig.app->Frame()->TreeView(1);
    const std::uint16_t key = rig.Ready(5)->key;
    QTreeWidgetItem* node = tree->FindNode(kNodeDevice, 1, key);
    ASSERT_NE(node, nullptr);
    Sweep(
        "Marindle's device export", rig.dir.Path(), [&] { Restore(rig, files); },
        [&] {
            tree->OnExportDevice(node);
            // The question is no telling.
            std::vector<std::string> texts = rig.prompts.Texts();
            texts.erase(texts.begin());
            const bool succeeded = texts.size() == 1 && texts[0].rfind("已成功导出数据为文件", 0) == 0;
            return testsupport::RoadOutcome{succeeded, !texts.empty() && !succeeded};
        });
}

// A history window's events exported as "EVT_<device>.txt", over an earlier export.
TEST(MarindleEdgeSweep, HistoryEventExport) {
    AppRig rig;
    rig.Login();
    CDeviceRecord* d = rig.Ready(5);
    const testsupport::TreeBytes files = [&] {
        ProgramFiles(rig.dir.Path());
        testsupport::WriteBytes(rig.app->SavFolder() / ("EVT_" + d->name + ".txt"), "earlier");
        return testsupport::SnapshotTree(rig.dir.Path());
    }();
    auto* form = dynamic_cast<CEventForm*>(rig.app->windows.OpenEvents(d->key));
    ASSERT_NE(form, nullptr);
    const std::time_t when = 1714962600;
    form->AddRecord("过流", 1, when, 0x0302, "动作");
    form->AddRecord("告警", 3, when, 0x0101, "");
    rig.app->windows.HistoryListComplete({d->key}, true);
    Sweep(
        "Marindle's history export", rig.dir.Path(), [&] { Restore(rig, files); },
        [&] {
            form->Export();
            std::vector<std::string> texts = rig.prompts.Texts();
            texts.erase(texts.begin()); // the question
            const bool succeeded = texts.size() == 1 && texts[0].rfind("已成功导出历史事件为文件", 0) == 0;
            return testsupport::RoadOutcome{succeeded, !texts.empty() && !succeeded};
        });
}

// The file fetched in 文件目录: the last chunk of an upload writes it over the file chosen.
TEST(MarindleEdgeSweep, CatalogueFetchedFile) {
    AppRig rig;
    rig.Login();
    const fs::path target = rig.dir.Path() / "sav" / "log.txt";
    const testsupport::TreeBytes files = [&] {
        ProgramFiles(rig.dir.Path());
        testsupport::WriteBytes(target, "an earlier copy of the file");
        return testsupport::SnapshotTree(rig.dir.Path());
    }();
    auto* form = dynamic_cast<CCataForm*>(rig.app->windows.OpenCatalogue());
    ASSERT_NE(form, nullptr);
    form->AddEntry("log.txt", 1, 5, 0);
    form->ShowEntries();
    const std::uint8_t part1[] = {'h', 'e'};
    const std::uint8_t part2[] = {'l', 'l', 'o'};
    Sweep(
        "Marindle's fetched file", rig.dir.Path(),
        [&] {
            Restore(rig, files);
            rig.OnDialog([&](QDialog& d) {
                dynamic_cast<QFileDialog&>(d).selectFile(QString::fromStdString(target.string()));
                return static_cast<int>(QDialog::Accepted);
            });
            form->Upload(0);
            form->OnOpenReply(1, 5, 9);
            form->OnChunk(9, 1, 0, part1, 2);
            rig.Settle();
            rig.prompts.Clear();
        },
        [&] {
            form->OnChunk(9, 0, 1, part2, 3);
            rig.Settle();
            return Outcome(rig.prompts, "文件传输完毕。");
        });
}

// A statistics query's text file, written when the last entry's data has come.
TEST(MarindleEdgeSweep, StatisticsText) {
    AppRig rig;
    rig.Login();
    CDeviceRecord* d = rig.Ready(5);
    CGroupRecord* g = d->AddGroup(9);
    g->title = "统计数据";
    g->kind = 3;
    CEntryRecord* e = g->AddEntry(static_cast<std::uint16_t>(9 | 1 << 8));
    e->description = "量一";
    e->dimension = "A";
    const fs::path file = rig.dir.Path() / "sav" / "Stat" / "q.dat";
    const testsupport::TreeBytes files = [&] {
        ProgramFiles(rig.dir.Path());
        testsupport::WriteBytes(file, "an earlier query");
        return testsupport::SnapshotTree(rig.dir.Path());
    }();
    auto* form = dynamic_cast<CStatForm*>(rig.app->windows.OpenStat(d->key));
    ASSERT_NE(form, nullptr);
    const std::time_t start = 1704038400;
    Sweep(
        "Marindle's statistics text", rig.dir.Path(),
        [&] {
            Restore(rig, files);
            form->List()->clearSelection();
            form->List()->selectRow(0);
            form->SetRange(start, start + 86400);
            rig.OnDialog([&](QDialog& dlg) {
                dynamic_cast<QFileDialog&>(dlg).selectFile(QString::fromStdString(file.string()));
                return static_cast<int>(QDialog::Accepted);
            });
            form->Query();
            form->SampleArrived(1.5f, start + 10, 0, 0);
            rig.prompts.Clear();
        },
        [&] {
            form->EntryData(static_cast<std::uint16_t>(9 | 1 << 8), "量一", true);
            rig.Settle();
            return Outcome(rig.prompts);
        });
}

// The sweep finds the faults of this kind when they are planted in a settings road: a read whose
// failure is swallowed (the default taken for what the file holds), and an edit that takes a file
// it could not read for an empty one and writes its one key over it.
TEST(MarindleEdgeSweep, PlantedFaultsOfASettingsRoadAreFound) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "sav" / "NetCfg.dbg";
    const testsupport::TreeBytes files = ProgramFiles(dir.Path());
    std::string address;
    auto setup = [&] {
        testsupport::RestoreTree(dir.Path(), files);
        platform::FlushProfileCache();
        address.clear();
    };
    const testsupport::SweepResult swallowed = testsupport::SweepAgainstCleanRun(
        "planted: a swallowed read", dir.Path(), setup,
        [&] {
            address = platform::GetPrivateProfileString("TCP Config", "IP_ADDR", "0.0.0.0", 30, file);
            return testsupport::RoadOutcome{true, false};
        },
        [&] { return address; });
    ASSERT_FALSE(swallowed.faults.empty());
    EXPECT_NE(swallowed.faults.front().find("read 0.0.0.0 instead of 10.1.2.3"), std::string::npos)
        << swallowed.faults.front();
    const testsupport::SweepResult overwritten =
        testsupport::SweepAgainstCleanRun("planted: an unread file written over", dir.Path(), setup, [&] {
            std::string bytes;
            platform::ReadWholeFile(file, bytes);
            const bool written = platform::ReplaceFileBytes(
                file, bytes.empty() ? "[TCP Config]\r\nIP_ADDR=10.7.7.7\r\n" : bytes);
            return testsupport::RoadOutcome{written, !written};
        });
    ASSERT_FALSE(overwritten.faults.empty());
    EXPECT_NE(overwritten.faults.front().find("success, but sav/NetCfg.dbg: changed"), std::string::npos)
        << overwritten.faults.front();
}
