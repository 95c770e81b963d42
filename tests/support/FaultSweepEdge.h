#pragma once
// The fault sweep at the C library's edge: the road is run once with the interposer recording every
// file call the process makes on the road's thread (ours, Qt's, a library's), then again failing
// call 1, 2, ... N in turn, once and for good, with EIO, ENOSPC, EACCES and EMFILE, and the road's
// invariant is checked after each run as RunFaultSweep checks it. The executable links the
// interposer (support/Interposer.c).
#include "tests/support/FaultSweep.h"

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

} // namespace testsupport
