#pragma once
// The fault sweep at the C library's edge: the road is run once with the interposer recording every
// file call the process makes on the road's thread (ours, Qt's, a library's), then again failing
// call 1, 2, ... N in turn, once and for good, with EIO, ENOSPC, EACCES and EMFILE, and the road's
// invariant is checked after each run as RunFaultSweep checks it. The executable links the
// interposer (support/Interposer.c).
#include "tests/support/FaultSweep.h"

namespace testsupport {

SweepResult RunEdgeSweep(const SweepRoad& road);

} // namespace testsupport
