#pragma once
// The test build's run-time guard against nested event loops: every widget test runs under it. A
// loop that starts while an event is being handled (or while a test marks code as run from a
// handler), or a loop that runs a modal window or a menu, fails the test unless a prompt function
// runs it (platform::PromptDepth), whatever spelled it: exec of a dialog, a box or a menu,
// QEventLoop, processEvents.
#include <functional>
#include <QApplication>

namespace testsupport {

// The widget tests' application: every event it delivers is handled inside a handler scope, and
// the guard watches its dispatcher.
class CGuardedApplication : public QApplication {
public:
    CGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
// Runs fn as an event handler would run it: a loop it starts outside the prompt functions is
// reported (a test triggers an action this way, as a click would).
void AsHandler(const std::function<void()>& fn);
// Loops reported since the process started.
int NestedLoopsReported();

} // namespace testsupport
