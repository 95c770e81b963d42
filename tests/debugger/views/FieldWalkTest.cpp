// Every input field of every dialog the menu commands open, found by walking the dialogs: each
// adversarial text is typed, the field left as a user leaves it, and the outcome judged (refused
// with a message and nothing sent, or taken and sent as the field shows it).
#include "tests/support/FieldWalk.h"
#include "tests/debugger/views/AppRig.h"

#include "debugger/model/AppRules.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace quorvex;
using qtest::AppRig;

namespace {

// The menu commands a user may pick while connected, but connecting and leaving.
std::vector<QAction*> Commands(AppRig& rig) {
    std::vector<QAction*> all;
    for (QAction* menu : rig.Frame().menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (!a->isSeparator() && a->objectName() != "exit" && a != rig.Frame().Action(kCmdConnect) &&
                    a != rig.Frame().Action(kCmdDisconnect))
                    all.push_back(a);
    return all;
}

struct Rig {
    Rig() {
        rig.AddBoards();
        rig.Connect();
        rig.prompts.SetDefaultAnswer(platform::Answer::No);
        rig.Frame().UpdateCommands();
    }
    AppRig rig;
};

} // namespace

TEST(FieldWalk, EveryDialogFieldRefusesWithAMessageOrSendsWhatItShows) {
    // The dialogs the commands open, and their fields, found by running every command once.
    struct Found {
        int command;
        std::string dialog;
        std::size_t fields;
    };
    std::vector<Found> found;
    {
        Rig r;
        const std::vector<QAction*> commands = Commands(r.rig);
        ASSERT_GE(commands.size(), 10u);
        for (int i = 0; i < static_cast<int>(commands.size()); ++i) {
            if (!commands[i]->isEnabled())
                continue;
            std::vector<Found> seen;
            r.rig.OnDialog([&](QDialog& d) {
                seen.push_back({i,
                                d.metaObject()->className() + std::string(" ") + d.objectName().toStdString(),
                                fieldwalk::InputFields(d).size()});
                return static_cast<int>(QDialog::Rejected);
            });
            commands[i]->trigger();
            // The first dialog of a command is the one its fields are typed into; a file chooser
            // names a file, not a value, and is walked with the file commands.
            if (!seen.empty() && seen.front().fields > 0 && seen.front().dialog.rfind("QFileDialog", 0) != 0)
                found.push_back(seen.front());
        }
    }
    ASSERT_GE(found.size(), 3u);

    std::size_t fields = 0, attempts = 0;
    std::string faults;
    std::map<std::string, std::size_t> perDialog;
    std::set<std::string> walkedNames;
    Rig r;
    const std::vector<QAction*> commands = Commands(r.rig);
    // Runs a command with a handler for its first dialog; later ones are cancelled.
    const auto run = [&](int command, const std::function<int(QDialog&)>& first) {
        bool ran = false;
        r.rig.OnDialog([&](QDialog& d) {
            if (ran)
                return static_cast<int>(QDialog::Rejected);
            ran = true;
            return first(d);
        });
        commands[static_cast<std::size_t>(command)]->trigger();
    };
    for (const Found& f : found) {
        // The fields of every mode of the dialog (a switch clicked, a choice picked), each once: a
        // field a mode shows or enables only then is typed into in that mode.
        std::vector<fieldwalk::Mode> modes;
        run(f.command, [&](QDialog& d) {
            modes = fieldwalk::Modes(d);
            return static_cast<int>(QDialog::Rejected);
        });
        std::vector<fieldwalk::ModeField> modeFields;
        for (const fieldwalk::Mode& mode : modes)
            run(f.command, [&](QDialog& d) {
                fieldwalk::EnterMode(d, mode);
                fieldwalk::AddNewFields(modeFields, mode, fieldwalk::FieldKeys(d));
                return static_cast<int>(QDialog::Rejected);
            });
        for (const fieldwalk::ModeField& field : modeFields) {
            ++fields;
            ++perDialog[f.dialog];
            for (const QString& text : fieldwalk::AdversarialTexts())
                for (const auto leave :
                     {fieldwalk::Leave::kFocusOut, fieldwalk::Leave::kEnter, fieldwalk::Leave::kOkButton}) {
                    fieldwalk::Attempt a;
                    r.rig.prompts.Clear();
                    r.rig.transport->sent.clear();
                    run(f.command, [&](QDialog& d) {
                        fieldwalk::EnterMode(d, field.mode);
                        QWidget* w = fieldwalk::FieldAt(d, field.key);
                        if (!w)
                            return static_cast<int>(QDialog::Rejected);
                        walkedNames.insert(w->objectName().toStdString());
                        a.initial = fieldwalk::Shown(w);
                        a.typed = fieldwalk::TypeAndLeave(d, w, text, leave);
                        a.after = fieldwalk::Shown(w);
                        a.accepted = d.result() == QDialog::Accepted;
                        return d.result();
                    });
                    a.messages = r.rig.prompts.Texts().size();
                    a.sent = r.rig.Bodies();
                    ++attempts;
                    const std::string fault = a.Fault();
                    if (!fault.empty() && faults.size() < 4000)
                        faults += f.dialog + " (" + field.mode.Name() + ") field " +
                                  std::to_string(field.key) + " \"" + text.toStdString() + "\" (" +
                                  fieldwalk::LeaveName(leave) + "): " + fault + "\n";
                }
        }
    }
    EXPECT_EQ(faults, "");
    // The fault number of the waveform query is enabled only by its radio button.
    EXPECT_TRUE(walkedNames.count("nof"));
    for (const auto& [dialog, n] : perDialog)
        std::printf("%-40s %zu fields\n", dialog.c_str(), n);
    std::printf("%zu dialogs, %zu fields, %zu attempts\n", found.size(), fields, attempts);
}

// The walk reports the faults it is for, planted in a dialog of its own: a number cut to 16 bits
// and read up to its first letter, and a date editor that puts its previous date back.
TEST(FieldWalk, PlantedFieldFaultsAreReported) {
    QDialog d;
    auto* number = new QLineEdit("0", &d);
    auto* date = new QDateEdit(QDate(2026, 12, 13), &d);
    date->setDisplayFormat("yyyy-MM-dd");
    auto* ok = new QPushButton(QString::fromUtf8("确定"), &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    const std::vector<QWidget*> fields = fieldwalk::InputFields(d);
    ASSERT_EQ(fields.size(), 2u);
    std::size_t faults = 0;
    for (QWidget* field : fields)
        for (const QString& text : fieldwalk::AdversarialTexts())
            for (const auto leave :
                 {fieldwalk::Leave::kFocusOut, fieldwalk::Leave::kEnter, fieldwalk::Leave::kOkButton}) {
                d.setResult(QDialog::Rejected);
                fieldwalk::Attempt a;
                a.initial = fieldwalk::Shown(field);
                a.typed = fieldwalk::TypeAndLeave(d, field, text, leave);
                a.after = fieldwalk::Shown(field);
                a.accepted = d.result() == QDialog::Accepted;
                if (a.accepted && field == number) {
                    // The fault: the low 16 bits of what atoi reads.
                    const auto n = static_cast<std::uint16_t>(platform::AtoLL(number->text().toStdString()));
                    a.sent.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
                }
                if (!a.Fault().empty())
                    ++faults;
                number->setText("0");
                date->setDate(QDate(2026, 12, 13));
            }
    // "12abc", "+-0", "1e3", "0x10", other scripts and 70000 in the number; "20" and "203" in the date.
    EXPECT_GE(faults, 10u);
}

// A field a mode enables only then is reached: a number behind a radio button, read to its low 16
// bits, is typed into and reported.
TEST(FieldWalk, AFieldEnabledByAModeIsReachedAndItsFaultReported) {
    QDialog d;
    auto* byTime = new QRadioButton("time", &d);
    auto* byNumber = new QRadioButton("number", &d);
    auto* number = new QLineEdit("0", &d);
    byTime->setChecked(true);
    number->setEnabled(false);
    QObject::connect(byNumber, &QRadioButton::toggled, number, &QLineEdit::setEnabled);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    EXPECT_TRUE(fieldwalk::InputFields(d).empty()); // as opened, nothing to type into
    std::vector<fieldwalk::ModeField> found;
    for (const fieldwalk::Mode& mode : fieldwalk::Modes(d)) {
        byTime->setChecked(true);
        fieldwalk::EnterMode(d, mode);
        fieldwalk::AddNewFields(found, mode, fieldwalk::FieldKeys(d));
    }
    ASSERT_EQ(found.size(), 1u);
    std::size_t faults = 0;
    for (const QString& text : fieldwalk::AdversarialTexts()) {
        byTime->setChecked(true);
        number->setText("0");
        d.setResult(QDialog::Rejected);
        fieldwalk::EnterMode(d, found[0].mode);
        QWidget* field = fieldwalk::FieldAt(d, found[0].key);
        ASSERT_EQ(field, number);
        fieldwalk::Attempt a;
        a.initial = fieldwalk::Shown(field);
        a.typed = fieldwalk::TypeAndLeave(d, field, text, fieldwalk::Leave::kOkButton);
        a.after = fieldwalk::Shown(field);
        a.accepted = d.result() == QDialog::Accepted;
        const auto n = static_cast<std::uint16_t>(platform::AtoLL(number->text().toStdString()));
        a.sent.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
        if (!a.Fault().empty())
            ++faults;
    }
    EXPECT_GE(faults, 3u); // "12abc", "70000", "1e3" at least
}
