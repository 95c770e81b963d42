// Every command the monitor program sends tells what became of it: not sent, answered, or sent and
// unanswered across a drop. The commands of the main frame are found by enumerating its actions;
// each is run with its question or dialog held open while the unit dies and the reconnect fails.
#include "AppTestRig.h"
#include "monitor/app/CataForm.h"
#include "monitor/app/CommandIds.h"
#include "monitor/app/OverallView.h"
#include "monitor/model/MonitorTexts.h"
#include "tests/support/StormPrompt.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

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
