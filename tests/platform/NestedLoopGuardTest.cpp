// The test build's guard against nested event loops: planted loops, spelled as product code might
// spell them, fail the test that runs them; the same loops inside a prompt function do not.
#include "tests/support/NestedLoopGuard.h"

#include "platform/Prompt.h"
#include "platform/ui/WidgetPrompt.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <memory>

namespace {

// The failures a statement makes, kept from the test.
template <typename F> std::vector<std::string> Failures(F&& statement) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        statement();
    }
    std::vector<std::string> out;
    for (int i = 0; i < results.size(); ++i)
        out.push_back(results.GetTestPartResult(i).message());
    return out;
}

using Loop = QEventLoop;

// A handler that runs a loop of its own (an alias, made on the heap): what a frame's handling, a
// timer or a click would do.
void SpinInAHandler(bool insidePrompt) {
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            std::unique_ptr<platform::CPromptScope> prompt;
            if (insidePrompt)
                prompt = std::make_unique<platform::CPromptScope>();
            auto loop = std::make_unique<Loop>();
            QTimer::singleShot(0, loop.get(), &QEventLoop::quit);
            loop->exec();
            ran = true;
        },
        Qt::QueuedConnection);
    while (!ran)
        QCoreApplication::processEvents();
}

} // namespace

TEST(NestedLoopGuard, ALoopStartedInAHandlerOutsideThePromptFunctionsFailsTheTest) {
    const int before = testsupport::NestedLoopsReported();
    const auto failures = Failures([] { SpinInAHandler(false); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("nested event loop started outside the prompt functions"), std::string::npos);
    EXPECT_GT(testsupport::NestedLoopsReported(), before);

    // processEvents from a handler the test marks as one (an action triggered as a click would).
    EXPECT_EQ(Failures([] { testsupport::AsHandler([] { QCoreApplication::processEvents(); }); }).size(), 1u);

    // Inside a prompt function the same loops are the prompt's.
    const int inside = testsupport::NestedLoopsReported();
    EXPECT_TRUE(Failures([] { SpinInAHandler(true); }).empty());
    EXPECT_EQ(testsupport::NestedLoopsReported(), inside);
}

TEST(NestedLoopGuard, ADialogOrMenuRunPastThePromptFunctionsFailsTheTestAndIsLetGo) {
    // A raw exec through a base pointer (no symbol names it): reported, and closed so that the
    // test goes on.
    const auto dialog = Failures([] {
        auto d = std::make_unique<QDialog>();
        QDialog* base = d.get();
        base->exec();
    });
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_NE(dialog[0].find("modal window"), std::string::npos);

    const auto menu = Failures([] {
        QMenu m;
        m.addAction("x");
        m.exec(QPoint(10, 10));
    });
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_NE(menu[0].find("menu"), std::string::npos);

    // Through the prompt functions the runner decides, and nothing is reported.
    platform::SetDialogRunner([](QDialog& d) {
        QTimer::singleShot(0, &d, &QDialog::accept);
        return d.exec();
    });
    EXPECT_TRUE(Failures([] {
                    QDialog d;
                    EXPECT_EQ(platform::RunDialog(d), int(QDialog::Accepted));
                }).empty());
    platform::SetDialogRunner(nullptr);
}
