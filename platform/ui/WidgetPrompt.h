#pragma once
// The programs' side of the prompt seam: message boxes as QMessageBox, and every modal dialog run
// through one function that tests can replace to fill and accept dialogs without a blocking exec().
#include "platform/Prompt.h"

#include <functional>
#include <QString>
#include <string>

class QAction;
class QDialog;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace platform {

// Shows messages with QMessageBox on the user-interface thread; a call from another thread waits
// while the user-interface thread shows the box.
class CWidgetPrompt : public IPrompt {
public:
    Answer Message(const std::string& text, const std::string& caption, Icon icon, Buttons buttons) override;
    Answer MessageWithDefault(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                              Answer defaultButton) override;
};

// Runs a modal dialog and returns its result (QDialog::Accepted or Rejected, or the value given to
// done()). The default runner calls exec(); tests install their own.
using DialogRunner = std::function<int(QDialog&)>;
int RunDialog(QDialog& dialog);
void SetDialogRunner(DialogRunner runner);

// Runs a context or pop-up menu at a global position and returns the action chosen, or null. The
// default runner calls exec(); tests install their own (to trigger an action, or to hold the menu
// open while frames arrive).
using MenuRunner = std::function<QAction*(QMenu&, const QPoint&)>;
QAction* RunMenu(QMenu& menu, const QPoint& at);
void SetMenuRunner(MenuRunner runner);

// The step of a progress window in a long job on the user-interface thread: what is pending is
// handled (painting, timers, frames), the user's input excluded. It is a nested loop like a box's.
void ProcessPendingEvents();
// A wait for a worker thread that may be waiting for this thread: the queued calls posted to
// receiver (all receivers when null) run, and nothing else (no input, no timer).
void ServeQueuedCalls(QObject* receiver = nullptr);

// These functions, with the message boxes above, are the programs' only nested event loops.

// Conversions between the logic's UTF-8 std::string and the widgets' QString.
inline QString Qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
inline std::string Ss(const QString& s) {
    return s.toUtf8().toStdString();
}

// Runs fn on the user-interface thread and waits for it (directly when already there), the way a
// sent window message made another thread wait.
void RunOnUiThread(const std::function<void()>& fn);

} // namespace platform
