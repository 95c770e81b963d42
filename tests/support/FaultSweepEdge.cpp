#include "tests/support/FaultSweepEdge.h"

#include "tests/support/Interposer.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace testsupport {

SweepResult RunEdgeSweep(const SweepRoad& road) {
    SweepResult result;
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
        interposer::Arm({});
        const RoadOutcome outcome = road.run();
        interposer::Disarm();
        log = interposer::Log();
        if (!outcome.succeeded)
            result.faults.push_back("the road fails without a fault");
    }
    result.calls = static_cast<int>(log.size());
    for (int k = 1; k <= result.calls; ++k) {
        for (const int error : {EIO, ENOSPC, EACCES, EMFILE}) {
            for (const bool once : {true, false}) {
                prepare();
                RoadOutcome outcome;
                int failed = 0;
                {
                    platform::CFileFaults quiet;
                    quiet.SkipDiskSync();
                    interposer::Arm({k, error, once});
                    outcome = road.run();
                    interposer::Disarm();
                    failed = interposer::Failed();
                }
                ++result.runs;
                std::ostringstream what;
                what << "call " << k << " (" << log[static_cast<std::size_t>(k - 1)] << ", "
                     << std::strerror(error) << (once ? ", once" : ", for good") << "): ";
                JudgeSweepRun(road, outcome, failed, what.str(), before, result);
            }
        }
    }
    return result;
}

} // namespace testsupport
