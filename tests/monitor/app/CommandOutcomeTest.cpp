// Every command the monitor program sends tells what became of it: not sent, answered, or sent and
// unanswered across a drop. The commands of the main frame are found by enumerating its actions;
// each is run with its question or dialog held open while the unit dies and the reconnect fails.
#include "AppTestRig.h"
#include "monitor/app/CataForm.h"
#include "monitor/app/CommandIds.h"
#include "monitor/app/HistoryForms.h"
#include "monitor/app/OverallView.h"
#include "monitor/app/StatForm.h"
#include "monitor/app/ValueForms.h"
#include "monitor/model/MonitorTexts.h"
#include "platform/Profile.h"
#include "tests/support/StormPrompt.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace marindle;
using apptest::AppRig;
using testsupport::StormPrompt;

namespace {

constexpr const char* kRetry = "连接TCP/IP通讯装置失败！\n重试吗？";

// The unit dies: the drop is handled, the reconnect runs and fails, and its retry question (held
// by the same prompt) is answered No.
void UnitDies(AppRig& rig) {
    rig.transport->failConnects = 1;
    rig.transport->events->OnPeerClosed();
    rig.transport->RunPosted();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

platform::Answer NoToRetry(const std::string& text, platform::Buttons buttons) {
    if (text == kRetry)
        return platform::Answer::No;
    return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::FirstButton(buttons);
}

bool Told(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool ToldNotSent(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [](const std::string& t) { return t.find("命令未发送。") != std::string::npos; });
}

// The commands of the main frame's menus and toolbars: every action that is no separator and
// opens no sub-menu.
std::vector<QAction*> Commands(const CMainFrame& frame) {
    std::vector<QAction*> out;
    for (QAction* a : frame.findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu() && !a->text().isEmpty() &&
            std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    return out;
}

} // namespace

// "确定远程复位通讯装置？" is open while the unit dies; the reconnect's retry question comes on
// top and is answered No; then Yes: nothing is sent, and the user is told.
TEST(CommandOutcome, AConfirmedCommandWhoseLinkDiedUnderItsQuestionIsToldNotSent) {
    AppRig rig;
    rig.Login();
    StormPrompt prompt;
    prompt.storm = [&](const std::string&) { UnitDies(rig); };
    prompt.answer = NoToRetry;
    rig.app->OnRemoteReset();
    rig.Settle();
    EXPECT_TRUE(rig.transport->sent.empty());
    EXPECT_EQ(prompt.texts.front(), "确定远程复位通讯装置？");
    EXPECT_TRUE(Told(prompt.texts, kRetry));
    EXPECT_TRUE(Told(prompt.texts, text::CommandNotSent("复位并重新启动通讯装置")));

    // The same under the 自定义时钟 dialog.
    AppRig second;
    second.Login();
    StormPrompt dialogPrompt;
    dialogPrompt.storm = [&](const std::string&) { UnitDies(second); };
    dialogPrompt.answer = NoToRetry;
    second.app->OnCustomClock();
    second.Settle();
    EXPECT_TRUE(second.transport->sent.empty());
    EXPECT_TRUE(Told(dialogPrompt.texts, text::CommandNotSent("自定义时钟")));
}

// 取消所有置数 not sent is told at once and never reported as timed out; sent and cut off by a
// drop, it is listed with the commands whose outcome is unknown, not reported as timed out.
TEST(CommandOutcome, CancelAllTellsNotSentOrUnansweredAndNeverATimeOutOfNothing) {
    AppRig rig;
    rig.Login();
    {
        StormPrompt prompt;
        prompt.storm = [&](const std::string&) { UnitDies(rig); };
        prompt.answer = NoToRetry;
        rig.app->OnCancelAllManual();
        rig.app->link.AdvanceTime(CDeviceLink::kCancelAllWaitMs);
        rig.Settle();
        EXPECT_TRUE(Told(prompt.texts, text::CommandNotSent("取消所有置数")));
        EXPECT_FALSE(Told(prompt.texts, "等待装置应答超时，取消置数失败。"));
    }

    AppRig sent;
    sent.Login();
    {
        StormPrompt prompt;
        sent.app->OnCancelAllManual();
        ASSERT_EQ(sent.transport->sent.size(), 1u);
        sent.transport->events->OnPeerClosed();
        sent.transport->RunPosted();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // connected again
        sent.app->link.AdvanceTime(CDeviceLink::kCancelAllWaitMs);
        sent.Settle();
        EXPECT_TRUE(Told(prompt.texts, text::CommandsUnanswered({"取消所有置数"})));
        EXPECT_FALSE(Told(prompt.texts, "等待装置应答超时，取消置数失败。"));
    }
}

// Every command of the menus and toolbars that sends something when the link stays up is run
// again with its question or dialog held open while the unit dies: it sends nothing and says so.
TEST(CommandOutcome, EveryMenuAndToolbarCommandTellsItsOutcomeAcrossADropUnderItsPrompt) {
    std::vector<std::string> senders;
    std::vector<std::string> prompted;
    AppRig probe;
    const std::size_t count = Commands(*probe.app->Frame()).size();
    ASSERT_GT(count, 8u);
    for (std::size_t i = 0; i < count; ++i) {
        // Run with the link up: does the command send?
        std::size_t clean = 0;
        std::string name;
        {
            AppRig rig;
            rig.Login();
            QAction* a = Commands(*rig.app->Frame())[i];
            name = a->text().toStdString();
            if (!a->isEnabled())
                continue;
            StormPrompt prompt;
            a->trigger();
            rig.Settle();
            clean = rig.transport->sent.size();
        }
        if (clean == 0)
            continue;
        senders.push_back(name);
        AppRig rig;
        rig.Login();
        QAction* a = Commands(*rig.app->Frame())[i];
        StormPrompt prompt;
        prompt.storm = [&](const std::string&) { UnitDies(rig); };
        prompt.answer = NoToRetry;
        a->trigger();
        rig.Settle();
        if (prompt.storms == 0)
            continue; // no question: sent at once while the link was up
        prompted.push_back(name);
        EXPECT_TRUE(rig.transport->sent.empty()) << name;
        EXPECT_TRUE(ToldNotSent(prompt.texts)) << name;
    }
    // What the enumeration found (the commands that send, those asked first).
    EXPECT_GE(senders.size(), 6u);
    EXPECT_GE(prompted.size(), 3u);
    for (const std::string& s : senders)
        std::cout << "[ command ] " << s
                  << (std::count(prompted.begin(), prompted.end(), s) ? " (stormed)" : "") << "\n";
}

// 文件目录 waits for its listing: 断开连接 ends the wait, and the listing is still told as
// unanswered when the link is made again.
TEST(CommandOutcome, TheCatalogueWaitEndsWhenTheLinkGoesDown) {
    AppRig rig;
    rig.Login();
    auto* form = dynamic_cast<CCataForm*>(rig.app->windows.OpenCatalogue());
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->WaitLabel()->isHidden());
    rig.app->OnDisconnect();
    EXPECT_TRUE(form->WaitLabel()->isHidden());
    EXPECT_EQ(form->CommandInFlight(), "目录召唤(" + form->CurrentPath() + ")");
}

// The connect notice is not left up behind the boxes that follow it: the retry question, and a
// box queued while the login notice is up.
TEST(CommandOutcome, TheConnectNoticesGoBeforeTheBoxesThatFollow) {
    AppRig rig;
    std::vector<std::string> noticeUnderBox;
    StormPrompt prompt;
    prompt.stormEvery = true;
    prompt.storm = [&](const std::string&) { noticeUnderBox.push_back(rig.app->Frame()->NoticeText()); };
    prompt.answer = NoToRetry;
    rig.transport->failConnects = 1;
    rig.app->OnConnect();
    EXPECT_EQ(prompt.texts, std::vector<std::string>{kRetry});
    EXPECT_EQ(noticeUnderBox, std::vector<std::string>{""});

    rig.app->OnConnect();
    ASSERT_EQ(rig.app->Frame()->NoticeText(), "正在进行验证和配置...");
    rig.app->MessageLater("接收数据出错");
    rig.Settle();
    EXPECT_EQ(noticeUnderBox.back(), "");
}

// The device commands of the structure tree's menus, enumerated from the menu of every device
// node: each one that sends is run with its question held open while the unit dies, and says
// that it was not sent.
TEST(CommandOutcome, EveryDeviceMenuCommandTellsItsOutcomeAcrossADropUnderItsQuestion) {
    const auto deviceMenu = [](AppRig& rig) -> std::unique_ptr<QMenu> {
        COverallView* tree = rig.app->Frame()->TreeView(1);
        CDeviceRecord* d = rig.Ready(5);
        if (!d)
            return nullptr;
        QTreeWidgetItem* node = tree->FindNode(kNodeDevice, 1, d->key);
        return node ? tree->BuildContextMenu(node) : nullptr;
    };
    int count = 0;
    {
        AppRig probe;
        probe.Login();
        auto menu = deviceMenu(probe);
        ASSERT_NE(menu, nullptr);
        count = static_cast<int>(menu->actions().size());
    }
    int senders = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t clean = 0;
        {
            AppRig rig;
            rig.Login();
            auto menu = deviceMenu(rig);
            StormPrompt prompt;
            menu->actions()[i]->trigger();
            rig.Settle();
            clean = rig.transport->sent.size();
        }
        if (clean == 0)
            continue;
        ++senders;
        AppRig rig;
        rig.Login();
        auto menu = deviceMenu(rig);
        const std::string name = menu->actions()[i]->text().toStdString();
        StormPrompt prompt;
        prompt.storm = [&](const std::string&) { UnitDies(rig); };
        prompt.answer = NoToRetry;
        menu->actions()[i]->trigger();
        rig.Settle();
        EXPECT_EQ(prompt.storms, 1) << name;
        EXPECT_TRUE(rig.transport->sent.empty()) << name;
        EXPECT_TRUE(ToldNotSent(prompt.texts)) << name;
    }
    EXPECT_EQ(senders, 2);
}

// ---- The windows' own commands

namespace {

// Opens a window of each kind, made ready for its commands to send: device 5 with a measurand
// group, a telecontrol group and a settings group whose values were read, telecontrol permitted; a
// settings, a measurand and a table value typed, every entry set by hand, the last row chosen,
// every statistics row chosen.
QPointer<CMonitorForm> OpenReady(AppRig& rig, int kind) {
    CDeviceRecord* d = rig.Ready(5);
    if (!d->FindGroup(1)) {
        const auto add = [&](std::uint8_t number, const char* title, int groupKind, std::uint8_t type) {
            CGroupRecord* g = d->AddGroup(number);
            g->title = title;
            g->kind = groupKind;
            CEntryRecord* e = g->AddEntry(static_cast<std::uint16_t>(number | 1 << 8));
            e->address = d->address;
            e->description = std::string(title) + "1";
            e->dataType = type;
            e->dataSize = 4;
            e->number = 1;
            e->actualValue = type == 9 ? "分" : "1.5";
            e->dimension = "A";
            e->manualSet = 1;
        };
        add(1, "遥测", 1, 7);
        add(5, "遥控/断路器", 1, 9);
        add(2, "保护定值", 2, 7);
        add(9, "统计数据", 3, 7);
        platform::WritePrivateProfileString("System Config", "YK_PERMIT", "1", rig.app->cfg.File());
    }
    CWindowManager& w = rig.app->windows;
    const std::uint16_t port = rig.app->model.Ports()[0]->key;
    const std::uint16_t table = rig.app->model.Ports()[0]->Tables()[0]->key;
    CMonitorForm* form = nullptr;
    switch (kind) {
    case kCataWindow:
        form = w.OpenCatalogue();
        break;
    case kLogWindow:
        form = w.OpenLog(1, d->key);
        break;
    case kDebugWindow:
        form = w.OpenDebug();
        break;
    case kCmdWindow:
        form = w.OpenCommand();
        break;
    case kCommWindow:
        form = w.OpenCommState();
        break;
    case kTraceWindow:
        form = w.OpenTrace(0, 1, d->key);
        break;
    case kProcWindow:
        form = w.OpenProtocol(port);
        break;
    case kYaoWindow:
        form = w.OpenTelecontrol(d->key);
        break;
    case kProtWindow:
        form = w.OpenSettings(d->key);
        break;
    case kWaveWindow:
        form = w.OpenWave(d->key);
        break;
    case kTabWindow:
        form = w.OpenRefTable(table);
        break;
    case kInfoWindow:
        form = w.OpenInfo();
        break;
    case kEventWindow:
        form = w.OpenEvents(d->key);
        break;
    case kRmtWindow:
        form = w.OpenRemoteCmds(d->key);
        break;
    case kStatWindow:
        form = w.OpenStat(d->key);
        break;
    default:
        break;
    }
    if (auto* prot = dynamic_cast<CProtForm*>(form)) {
        prot->GroupValuesArrived(2);
        prot->CommitEdit(0, "2.5");
    }
    if (auto* tab = dynamic_cast<CTabForm*>(form)) {
        tab->AddRow(d->address, 1 | 1 << 8, "遥测1");
        tab->RowsComplete();
        tab->ValuesComplete();
        if (tab->BeginEdit(0, 6))
            tab->CommitEdit(0, "2.5");
    }
    if (auto* yao = dynamic_cast<CYaoForm*>(form)) {
        yao->GroupValuesArrived();
        for (int row = 0; row < yao->List()->rowCount(); ++row)
            if (yao->BeginEdit(row, 4)) {
                yao->CommitEdit(row, "2.5");
                break;
            }
    }
    if (auto* stat = dynamic_cast<CStatForm*>(form))
        stat->List()->selectAll();
    else if (form)
        for (QTableWidget* list : form->findChildren<QTableWidget*>())
            if (list->rowCount() > 0)
                list->setCurrentCell(list->rowCount() - 1, 0);
    return form;
}

// A command of a window: a button (its index among the window's buttons), or the action of a
// context menu (the index of the widget that asks for it, and of the action).
struct WindowCommand {
    int kind;
    std::string name;
    int button = -1;
    int menuWidget = -1;
    int action = -1;
};

std::vector<QWidget*> MenuWidgets(CMonitorForm& form) {
    std::vector<QWidget*> out;
    for (QWidget* w : form.findChildren<QWidget*>())
        if (w->contextMenuPolicy() == Qt::CustomContextMenu)
            out.push_back(w);
    return out;
}

QPoint FirstRow(QWidget* w) {
    if (auto* list = qobject_cast<QTableWidget*>(w); list && list->rowCount() > 0)
        return list
            ->visualItemRect(list->item(list->rowCount() - 1, 0) ? list->item(list->rowCount() - 1, 0)
                                                                 : nullptr)
            .center();
    return {2, 2};
}

// Every command of every window kind, found in the windows: their buttons and the actions of the
// context menus they offer.
std::vector<WindowCommand> EnumerateWindowCommands() {
    std::vector<WindowCommand> out;
    for (int kind = 0; kind < kWindowKinds; ++kind) {
        AppRig rig;
        rig.Login();
        QPointer<CMonitorForm> form = OpenReady(rig, kind);
        EXPECT_NE(form, nullptr) << "window kind " << kind << " not opened";
        if (!form)
            continue;
        const auto buttons = form->findChildren<QPushButton*>();
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
            out.push_back({kind, buttons[i]->text().toStdString(), i});
        const auto widgets = MenuWidgets(*form);
        for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
            StormPrompt prompt;
            std::vector<std::string> actions;
            prompt.menu = [&](QMenu& m) {
                for (QAction* a : m.actions())
                    actions.push_back(a->text().toStdString());
                return nullptr;
            };
            emit widgets[i]->customContextMenuRequested(FirstRow(widgets[i]));
            for (int a = 0; a < static_cast<int>(actions.size()); ++a)
                out.push_back({kind, actions[a] + " (menu)", -1, i, a});
        }
    }
    return out;
}

// Runs a command in a fresh program: the unit dies under its first prompt (storm), or before it
// (断开连接 before it), or never. What was sent after the window opened, what the prompts said, how many
// prompts stormed.
struct CommandRun {
    std::size_t sent = 0;
    int storms = 0;
    std::vector<std::string> texts;
    bool opened = false;
};

enum class Death { Never, UnderPrompt, Before };

CommandRun RunWindowCommand(const WindowCommand& c, Death death) {
    CommandRun run;
    AppRig rig;
    rig.Login();
    QPointer<CMonitorForm> form = OpenReady(rig, c.kind);
    if (!form)
        return run;
    run.opened = true;
    const auto file = rig.dir.Path() / "chosen.dat";
    StormPrompt prompt;
    prompt.answer = NoToRetry;
    prompt.dialog = [&](QDialog& d) {
        if (auto* chooser = qobject_cast<QFileDialog*>(&d))
            chooser->selectFile(QString::fromStdString(file.string()));
        d.accept();
        return d.result();
    };
    if (death == Death::Before)
        rig.app->OnDisconnect();
    rig.Settle();
    rig.ClearSent();
    prompt.texts.clear();
    if (death == Death::UnderPrompt)
        prompt.storm = [&](const std::string&) { UnitDies(rig); };
    if (!form)
        return run;
    if (c.button >= 0) {
        const auto buttons = form->findChildren<QPushButton*>();
        if (c.button < static_cast<int>(buttons.size()) && buttons[c.button]->isEnabled())
            buttons[c.button]->click();
    } else {
        const auto widgets = MenuWidgets(*form);
        prompt.menu = [&](QMenu& m) {
            return c.action < static_cast<int>(m.actions().size()) ? m.actions()[c.action] : nullptr;
        };
        if (c.menuWidget < static_cast<int>(widgets.size()))
            emit widgets[c.menuWidget]->customContextMenuRequested(FirstRow(widgets[c.menuWidget]));
    }
    rig.Settle();
    run.sent = rig.transport->sent.size();
    run.storms = prompt.storms;
    run.texts = prompt.texts;
    return run;
}

} // namespace

// Every command of every window (its buttons and the actions of its context menus, found in the
// windows) that sends when the link is up is run again twice: with the unit dying under its first
// prompt (box, dialog, file chooser or menu), and with the link already down. Each time it sends
// nothing and says that the command was not sent.
TEST(CommandOutcome, EveryWindowCommandTellsItsOutcomeAcrossADrop) {
    const std::vector<WindowCommand> commands = EnumerateWindowCommands();
    ASSERT_GT(commands.size(), 20u);
    std::vector<std::string> senders;
    for (const WindowCommand& c : commands) {
        const std::string name = std::to_string(c.kind) + ":" + c.name;
        const CommandRun clean = RunWindowCommand(c, Death::Never);
        ASSERT_TRUE(clean.opened) << name;
        if (clean.sent == 0)
            continue;
        EXPECT_FALSE(ToldNotSent(clean.texts)) << name;
        const CommandRun under = RunWindowCommand(c, Death::UnderPrompt);
        if (under.storms > 0) {
            EXPECT_EQ(under.sent, 0u) << name << " (under its prompt)";
            EXPECT_TRUE(ToldNotSent(under.texts)) << name << " (under its prompt)";
        }
        const CommandRun before = RunWindowCommand(c, Death::Before);
        EXPECT_EQ(before.sent, 0u) << name << " (link down)";
        EXPECT_TRUE(ToldNotSent(before.texts)) << name << " (link down)";
        senders.push_back(name + (under.storms > 0 ? " (stormed)" : ""));
    }
    for (const std::string& s : senders)
        std::cout << "[ window command ] " << s << "\n";
    EXPECT_GE(senders.size(), 8u);
}
