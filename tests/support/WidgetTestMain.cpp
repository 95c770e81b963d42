// The one main of every widget test: a QApplication on the offscreen platform, guarded against
// nested event loops outside the prompt functions, then GoogleTest.
#include "tests/support/NestedLoopGuard.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::CGuardedApplication app(argc, argv);
    // Files are written with C-locale numbers whatever locale Qt picked up.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
