// Every input field of every dialog the menu commands open and of every query form, found by
// walking their children: each adversarial text is typed, the field left as a user leaves it, and
// the outcome judged (refused with a message and nothing sent, or taken as the field shows it).
#include "tests/support/FieldWalk.h"
#include "AppTestRig.h"

#include "monitor/app/CommandIds.h"
#include "monitor/core/DevModel.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <functional>
#include <map>

using namespace marindle;
using apptest::AppRig;

namespace {

std::vector<QAction*> Commands(AppRig& rig) {
    std::vector<QAction*> all;
    for (QAction* menu : rig.app->Frame()->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (!a->isSeparator() && a->text() != QString::fromUtf8("退出(&X)") &&
                    a->data().toInt() != kCmdDisconnect && a->data().toInt() != kCmdConnect &&
                    a->data().toInt() != kCmdDeviceClock)
                    all.push_back(a);
    return all;
}

struct Walk {
    std::size_t fields = 0, attempts = 0;
    std::string faults;
    std::map<std::string, std::size_t> perWindow;

    void Judge(const std::string& where, std::size_t field, const QString& text, fieldwalk::Leave leave,
               const fieldwalk::Attempt& a) {
        ++attempts;
        const std::string fault = a.Fault();
        if (!fault.empty() && faults.size() < 4000)
            faults += where + " field " + std::to_string(field) + " \"" + text.toStdString() + "\" (" +
                      fieldwalk::LeaveName(leave) + "): " + fault + "\n";
    }
};

constexpr fieldwalk::Leave kLeaves[] = {fieldwalk::Leave::kFocusOut, fieldwalk::Leave::kEnter,
                                        fieldwalk::Leave::kOkButton};

} // namespace

TEST(FieldWalk, EveryDialogAndFormFieldRefusesWithAMessageOrSendsWhatItShows) {
    AppRig rig;
    rig.Login();
    rig.prompts.SetDefaultAnswer(platform::Answer::No);
    Walk walk;

    // The dialogs of the menu commands, found by running each command once.
    const std::vector<QAction*> commands = Commands(rig);
    ASSERT_GE(commands.size(), 10u);
    std::vector<std::pair<std::size_t, std::string>> dialogs; // command, dialog
    std::vector<std::size_t> fieldCounts;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!commands[i]->isEnabled())
            continue;
        std::string name;
        std::size_t count = 0;
        rig.OnDialog([&](QDialog& d) {
            name = d.metaObject()->className() + std::string(" ") + d.objectName().toStdString();
            count = fieldwalk::InputFields(d).size();
            return static_cast<int>(QDialog::Rejected);
        });
        commands[i]->trigger();
        rig.Settle();
        rig.dialogs.clear();
        if (count > 0 && name.rfind("QFileDialog", 0) != 0) {
            dialogs.emplace_back(i, name);
            fieldCounts.push_back(count);
        }
    }
    for (std::size_t k = 0; k < dialogs.size(); ++k)
        for (std::size_t field = 0; field < fieldCounts[k]; ++field) {
            ++walk.fields;
            ++walk.perWindow[dialogs[k].second];
            for (const QString& text : fieldwalk::AdversarialTexts())
                for (const fieldwalk::Leave leave : kLeaves) {
                    fieldwalk::Attempt a;
                    rig.OnDialog([&](QDialog& d) {
                        const std::vector<QWidget*> all = fieldwalk::InputFields(d);
                        if (field >= all.size())
                            return static_cast<int>(QDialog::Rejected);
                        a.initial = fieldwalk::Shown(all[field]);
                        a.typed = fieldwalk::TypeAndLeave(d, all[field], text, leave);
                        a.after = fieldwalk::Shown(all[field]);
                        a.accepted = d.result() == QDialog::Accepted;
                        return d.result();
                    });
                    rig.prompts.Clear();
                    rig.ClearSent();
                    commands[dialogs[k].first]->trigger();
                    rig.Settle();
                    rig.dialogs.clear();
                    a.messages = rig.prompts.Texts().size();
                    a.sent = rig.SentBodies();
                    walk.Judge(dialogs[k].second, field, text, leave, a);
                }
        }

    // The query forms of a device and of a reference table; their button 1015 sends what is typed.
    CDeviceRecord* d = rig.Ready(5);
    CTableRecord* table = rig.app->model.Ports()[0]->Tables()[0].get();
    CWindowManager& w = rig.app->windows;
    const std::vector<std::function<CMonitorForm*()>> openers = {[&] { return w.OpenEvents(d->key); },
                                                                 [&] { return w.OpenRemoteCmds(d->key); },
                                                                 [&] { return w.OpenStat(d->key); },
                                                                 [&] { return w.OpenWave(d->key); },
                                                                 [&] { return w.OpenRefTable(table->key); },
                                                                 [&] { return w.OpenCatalogue(); },
                                                                 [&] { return w.OpenCommand(); }};
    std::size_t forms = 0;
    for (const auto& open : openers) {
        CMonitorForm* form = open();
        if (!form)
            continue;
        const std::string name =
            form->metaObject()->className() + std::string(" ") + form->objectName().toStdString();
        const std::vector<QWidget*> fields = fieldwalk::InputFields(*form);
        if (!fields.empty())
            ++forms;
        auto* send = form->findChild<QPushButton*>("button1015");
        for (std::size_t field = 0; field < fields.size(); ++field) {
            ++walk.fields;
            ++walk.perWindow[name];
            for (const QString& text : fieldwalk::AdversarialTexts())
                for (const fieldwalk::Leave leave : kLeaves) {
                    fieldwalk::Attempt a;
                    rig.prompts.Clear();
                    rig.ClearSent();
                    a.initial = fieldwalk::Shown(fields[field]);
                    a.typed = fieldwalk::TypeAndLeaveForm(*form, fields[field], text, leave, send);
                    rig.Settle();
                    a.after = fieldwalk::Shown(fields[field]);
                    a.accepted = send != nullptr;
                    a.messages = rig.prompts.Texts().size();
                    a.sent = rig.SentBodies();
                    walk.Judge(name, field, text, leave, a);
                }
        }
    }
    EXPECT_EQ(walk.faults, "");
    for (const auto& [window, n] : walk.perWindow)
        std::printf("%-40s %zu fields\n", window.c_str(), n);
    std::printf("%zu dialogs, %zu forms, %zu fields, %zu attempts\n", dialogs.size(), forms, walk.fields,
                walk.attempts);
}
