#include "tests/support/FaultSweepEdge.h"

#include "tests/support/Interposer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace testsupport {

namespace {

void Arm(const EdgeSweepOptions& options, const interposer::Plan& plan) {
    if (options.everyThread)
        interposer::ArmProcess(plan);
    else
        interposer::Arm(plan);
}

} // namespace

SweepResult RunEdgeSweep(const SweepRoad& road, const EdgeSweepOptions& options) {
    SweepResult result;
    const std::vector<int> errors = {EIO, ENOSPC, EACCES, EMFILE};
    const char* full = std::getenv("QXM_EDGE_SWEEP_FULL");
    const bool turn = options.turnErrors && !(full && *full && std::strcmp(full, "0") != 0);
    std::vector<TreeBytes> before(road.kept.size());
    auto prepare = [&] {
        platform::CFileFaults quiet;
        quiet.SkipDiskSync();
        if (road.setup)
            road.setup();
        for (std::size_t i = 0; i < road.kept.size(); ++i)
            before[i] = SnapshotTree(road.kept[i]);
    };
    std::vector<std::string> log;
    {
        prepare();
        // Flushes to the disk are skipped by the file layer, as in the seam's sweeps; they are
        // still calls of the C library when a library makes them.
        platform::CFileFaults quiet;
        quiet.SkipDiskSync();
        Arm(options, {});
        const RoadOutcome outcome = road.run();
        interposer::Disarm();
        log = interposer::Log();
        result.calls = interposer::Calls();
        if (!outcome.succeeded)
            result.faults.push_back("the road fails without a fault");
    }
    // Every call counted is failed in turn, those past the end of the record too.
    for (int k = 1; k <= result.calls; ++k) {
        for (std::size_t e = 0; e < errors.size(); ++e) {
            const int error = errors[e];
            if (turn && e != static_cast<std::size_t>(k - 1) % errors.size())
                continue;
            for (const bool once : {true, false}) {
                prepare();
                RoadOutcome outcome;
                int failed = 0;
                {
                    platform::CFileFaults quiet;
                    quiet.SkipDiskSync();
                    Arm(options, {k, error, once});
                    outcome = road.run();
                    interposer::Disarm();
                    failed = interposer::Failed();
                }
                ++result.runs;
                std::ostringstream what;
                const std::size_t at = static_cast<std::size_t>(k - 1);
                what << "call " << k << " (" << (at < log.size() ? log[at] : std::string("?")) << ", "
                     << std::strerror(error) << (once ? ", once" : ", for good") << "): ";
                JudgeSweepRun(road, outcome, failed, what.str(), before, result);
            }
        }
    }
    return result;
}

std::string TreeDifference(const TreeBytes& expected, const TreeBytes& actual) {
    for (const std::string& lost : LostFiles(expected, actual))
        return lost;
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name))
            return name + ": more";
    return {};
}

SweepResult SweepAgainstCleanRun(const std::string& name, const std::filesystem::path& folder,
                                 std::function<void()> setup, std::function<RoadOutcome()> run,
                                 std::function<std::string()> state,
                                 std::vector<std::filesystem::path> kept) {
    setup();
    if (!run().succeeded)
        return {0, 0, 0, 0, {name + ": the road fails without a fault"}};
    const TreeBytes expected = SnapshotTree(folder);
    const std::string expectedState = state ? state() : std::string();
    SweepRoad road;
    road.setup = std::move(setup);
    road.run = std::move(run);
    road.kept = kept.empty() ? std::vector<std::filesystem::path>{folder} : std::move(kept);
    road.whole = [&]() -> std::string {
        if (std::string d = TreeDifference(expected, SnapshotTree(folder)); !d.empty())
            return d;
        if (state && state() != expectedState)
            return "read " + state() + " instead of " + expectedState;
        return {};
    };
    const SweepResult result = RunEdgeSweep(road);
    std::cout << "[sweep] " << name << " at the edge: " << result.Summary() << std::endl;
    return result;
}

} // namespace testsupport
