#pragma once
// A prompt for tests that holds every box and dialog open while a storm runs: what can arrive while
// a prompt's loop runs (frames that refill or reorder rows, the link dropping and coming back, a
// worker's result, a time-out) is delivered, then the prompt is answered. It records every box and
// dialog, and installs itself as the process prompt and dialog runner for its lifetime.
#include "platform/Prompt.h"
#include "platform/ui/WidgetPrompt.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class StormPrompt : public platform::IPrompt {
public:
    StormPrompt() : previous_(platform::CurrentPrompt()) {
        platform::SetPrompt(this);
        platform::SetDialogRunner([this](QDialog& d) { return RunDialog(d); });
        platform::SetMenuRunner([this](QMenu& m, const QPoint&) { return RunMenu(m); });
    }
    ~StormPrompt() override {
        platform::SetPrompt(previous_);
        platform::SetDialogRunner(nullptr);
        platform::SetMenuRunner(nullptr);
    }
    StormPrompt(const StormPrompt&) = delete;
    StormPrompt& operator=(const StormPrompt&) = delete;

    // Runs while a prompt is open (its text, or the dialog's object name); by default only at the
    // first prompt (stormEvery: at each one).
    std::function<void(const std::string& what)> storm;
    bool stormEvery = false;
    // The answer of a box; by default Yes to a question and Ok else.
    std::function<platform::Answer(const std::string& text, platform::Buttons buttons)> answer;
    // The result of a dialog; by default it is accepted as it stands.
    std::function<int(QDialog&)> dialog;
    // The action a menu chose (it is triggered); by default none.
    std::function<QAction*(QMenu&)> menu;

    platform::Answer Message(const std::string& text, const std::string&, platform::Icon,
                             platform::Buttons buttons) override {
        texts.push_back(text);
        Storm(text);
        if (answer)
            return answer(text, buttons);
        return buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoCancel
                   ? platform::Answer::Yes
                   : platform::FirstButton(buttons);
    }
    platform::Answer MessageWithDefault(const std::string& text, const std::string& caption,
                                        platform::Icon icon, platform::Buttons buttons,
                                        platform::Answer) override {
        return Message(text, caption, icon, buttons);
    }

    // Every box's text, every dialog's and menu's object name, in the order opened.
    std::vector<std::string> texts;
    std::vector<std::string> dialogs;
    std::vector<std::string> menus;
    int storms = 0;

private:
    void Storm(const std::string& what) {
        if (!storm || (storms > 0 && !stormEvery))
            return;
        ++storms;
        storm(what);
    }
    int RunDialog(QDialog& d) {
        dialogs.push_back(d.objectName().toStdString());
        Storm(d.objectName().toStdString());
        if (dialog)
            return dialog(d);
        d.accept();
        return d.result();
    }

    QAction* RunMenu(QMenu& m) {
        const QPointer<QMenu> alive(&m);
        menus.push_back(m.objectName().toStdString());
        Storm(m.objectName().toStdString());
        QAction* chosen = menu && alive ? menu(m) : nullptr;
        const QPointer<QAction> action(chosen);
        if (action && alive)
            action->trigger();
        return action.data();
    }

    platform::IPrompt* previous_;
};

} // namespace testsupport
