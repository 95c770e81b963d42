#pragma once
// The fault sweep at the C library's edge: the road is run once with the interposer recording every
// file call the process makes on the road's thread (ours, Qt's, a library's), then again failing
// call 1, 2, ... N in turn, once and for good, with EIO, ENOSPC, EACCES and EMFILE, and the road's
// invariant is checked after each run as RunFaultSweep checks it. The executable links the
// interposer (support/Interposer.c).
#include "tests/support/FaultSweep.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct EdgeSweepOptions {
    // Counts the calls of every thread of the process (interposer::ArmProcess), for a road whose
    // work runs on threads of its own; otherwise those of the thread that runs the road.
    bool everyThread = false;
    // Fails each call once and for good with one errno, turning over the four from call to call,
    // unless the environment sets QXM_EDGE_SWEEP_FULL (then every errno, as without this).
    bool turnErrors = false;
};

SweepResult RunEdgeSweep(const SweepRoad& road, const EdgeSweepOptions& options = {});

// The first difference between two trees (a file missing, changed or more), empty when equal.
std::string TreeDifference(const TreeBytes& expected, const TreeBytes& actual);

// Sweeps a road whose files all lie below folder against a clean run of it: a run that says it
// succeeded must leave the files of the clean run (and, with state, read as after it); a failure
// must leave the earlier files of kept (empty: folder) as they were. The summary is printed with
// name; a road that fails without a fault gives a result whose only fault says so.
SweepResult SweepAgainstCleanRun(const std::string& name, const std::filesystem::path& folder,
                                 std::function<void()> setup, std::function<RoadOutcome()> run,
                                 std::function<std::string()> state = {},
                                 std::vector<std::filesystem::path> kept = {});

} // namespace testsupport
