#include "tests/support/NestedLoopGuard.h"

#include "platform/Prompt.h"

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QWidget>

namespace testsupport {
namespace {

int g_handlerDepth = 0;
int g_reported = 0;
// The state of the loop last reported: a loop is reported once, not at each of its rounds.
struct LoopState {
    int level = -1;
    int handlers = -1;
    const QWidget* modal = nullptr;
    const QWidget* popup = nullptr;
    bool operator==(const LoopState&) const = default;
};
LoopState g_lastReported;

struct HandlerScope {
    HandlerScope() { ++g_handlerDepth; }
    ~HandlerScope() { --g_handlerDepth; }
};

// The dispatcher says a round of event processing begins (or is about to wait): a loop is running.
void CheckLoop() {
    if (platform::PromptDepth() > 0 || QThread::currentThread() != qApp->thread())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* popup = QApplication::activePopupWidget();
    const bool inHandler = g_handlerDepth > 0;
    const bool runsWindow = QThread::currentThread()->loopLevel() > 0 && (modal || popup);
    if (!inHandler && !runsWindow)
        return;
    const LoopState state{QThread::currentThread()->loopLevel(), g_handlerDepth, modal, popup};
    if (!(state == g_lastReported)) {
        g_lastReported = state;
        ++g_reported;
        ADD_FAILURE() << "a nested event loop started outside the prompt functions"
                      << (inHandler ? " while an event was handled" : "")
                      << (popup   ? " (a menu)"
                          : modal ? " (a modal window)"
                                  : "");
    }
    // The loop is let go, so that the test ends.
    if (popup)
        popup->close();
    else if (modal && runsWindow)
        modal->close();
}

class ResetPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_lastReported = LoopState{}; }
};

} // namespace

CGuardedApplication::CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &CheckLoop, Qt::DirectConnection);
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CheckLoop, Qt::DirectConnection);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetPerTest);
}

bool CGuardedApplication::notify(QObject* receiver, QEvent* event) {
    const HandlerScope scope;
    return QApplication::notify(receiver, event);
}

void AsHandler(const std::function<void()>& fn) {
    const HandlerScope scope;
    fn();
}

int NestedLoopsReported() {
    return g_reported;
}

} // namespace testsupport
