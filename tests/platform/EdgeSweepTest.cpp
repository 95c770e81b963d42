// The sweep at the C library's edge over a road whose files are written on a thread of its own:
// armed for the whole process, the interposer counts that thread's calls in one sequence, leaves
// out the traffic of other threads on pipes and sockets, and the sweep finds a failure the thread
// swallows.
#include "platform/FileFaults.h"
#include "platform/TextFile.h"
#include "tests/support/FaultSweepEdge.h"
#include "tests/support/Interposer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;

// Runs work on a thread of its own while this thread writes into a pipe until it ends, as the
// user-interface thread serves the link while a job runs.
bool OnAWorker(const std::function<bool()>& work) {
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = work();
        done = true;
    });
    char byte = 0;
    while (!done) {
        if (::write(ends[1], "x", 1) == 1)
            (void)!::read(ends[0], &byte, 1);
        std::this_thread::yield();
    }
    worker.join();
    ::close(ends[0]);
    ::close(ends[1]);
    return result;
}

// The file written in place with every result dropped: a road that says success over a torn file.
bool WriteSwallowingFailures(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
        std::fwrite("new bytes", 1, 9, f);
        std::fclose(f);
    }
    return true;
}

TEST(EdgeSweep, EveryThreadOfTheProcessIsSweptAndASwallowedFailureIsFound) {
    TempDir dir;
    const auto target = dir / "a.ini";
    testsupport::SweepRoad road;
    road.setup = [&] { testsupport::RestoreTree(dir.Path(), {{"a.ini", "old bytes"}}); };
    road.run = [&] {
        const bool ok = OnAWorker([&] { return platform::ReplaceFileBytes(target, "new bytes"); });
        return testsupport::RoadOutcome{ok, !ok};
    };
    road.kept = {dir.Path()};
    road.whole = [&] { return ReadBytes(target) == "new bytes" ? std::string() : "torn"; };

    // Armed on the calling thread only, the interposer sees none of the worker's calls.
    road.setup();
    interposer::Arm({});
    road.run();
    interposer::Disarm();
    for (const std::string& call : interposer::Log())
        EXPECT_EQ(call.find("a.ini"), std::string::npos) << call;

    const testsupport::SweepResult sound = testsupport::RunEdgeSweep(road, {.everyThread = true});
    EXPECT_TRUE(sound.faults.empty()) << testing::PrintToString(sound.faults);
    EXPECT_GE(sound.calls, 4); // open, write, rename and the looks before them
    EXPECT_EQ(sound.runs, sound.calls * 8);
    EXPECT_GT(sound.told, 0);
    // The pipe's traffic is not counted: the same calls on every run, in the same order (with the
    // flushes to the disk skipped, as in the sweep).
    platform::CFileFaults quiet;
    quiet.SkipDiskSync();
    road.setup();
    interposer::ArmProcess({});
    road.run();
    interposer::Disarm();
    const std::vector<std::string> first = interposer::Log();
    road.setup();
    interposer::ArmProcess({});
    road.run();
    interposer::Disarm();
    EXPECT_EQ(interposer::Log(), first);
    EXPECT_EQ(static_cast<int>(first.size()), sound.calls);

    // Turning the errors over the calls: each call once and for good, with one errno each.
    const testsupport::SweepResult turned =
        testsupport::RunEdgeSweep(road, {.everyThread = true, .turnErrors = true});
    if (!std::getenv("QXM_EDGE_SWEEP_FULL")) {
        EXPECT_EQ(turned.runs, turned.calls * 2);
    }
    EXPECT_TRUE(turned.faults.empty()) << testing::PrintToString(turned.faults);

    // The same road with its worker's failures swallowed is reported.
    road.run = [&] {
        return testsupport::RoadOutcome{OnAWorker([&] { return WriteSwallowingFailures(target); }), false};
    };
    const testsupport::SweepResult planted = testsupport::RunEdgeSweep(road, {.everyThread = true});
    EXPECT_GE(planted.calls, 2);
    EXPECT_FALSE(planted.faults.empty());
}

} // namespace
