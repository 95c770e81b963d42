#pragma once
// Waits of tests on threads that may block one another: whether a thread sleeps is read from the
// kernel (/proc/self/task), so that a test learns "this call waits" or "these threads hold each
// other up for ever" from the threads' own states, never from how long it took.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// The kernel's id of the calling thread.
inline pid_t KernelThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// A thread of this process as the kernel sees it: its state letter ('R' running or runnable, 'S'
// asleep, 'D' in I/O, ...; 0 once it has ended) and the clock ticks it has run.
struct ThreadSample {
    char state = 0;
    std::uint64_t ticks = 0;
};

inline ThreadSample SampleThread(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return {};
    // The name in parentheses may hold spaces: the fields follow its last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(line.substr(close + 1));
    ThreadSample sample;
    std::string skip;
    fields >> sample.state;
    for (int field = 4; field <= 13; ++field)
        fields >> skip;
    std::uint64_t user = 0, system = 0;
    fields >> user >> system;
    sample.ticks = user + system;
    return sample;
}

// True when every thread of the process other than the caller sleeps; ticks gets the ticks they
// have run together.
inline bool OtherThreadsAsleep(std::uint64_t& ticks) {
    const pid_t self = KernelThreadId();
    ticks = 0;
    bool asleep = true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        const pid_t tid = static_cast<pid_t>(std::stol(it->path().filename().string()));
        if (tid == self)
            continue;
        const ThreadSample sample = SampleThread(tid);
        ticks += sample.ticks;
        if (sample.state != 0 && sample.state != 'S')
            asleep = false;
    }
    return asleep;
}

// Runs fn on a thread of its own until it returns: true. Should every other thread of the process
// sleep without running a tick while fn has not returned, for a hundred looks in a row, the
// threads hold each other up for ever (nothing is left to wake them): the test fails, unblock is
// called when given (it must make fn return) and false comes back. Without unblock the thread is
// left behind, holding what fn captured (pass shared objects by std::shared_ptr); the test
// program goes on to its next test.
inline bool RunsToItsEnd(std::function<void()> fn, const std::function<void()>& unblock = {}) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([fn = std::move(fn), done] {
        fn();
        *done = true;
    });
    int still = 0;
    std::uint64_t lastTicks = UINT64_MAX;
    while (!*done) {
        std::uint64_t ticks = 0;
        const bool asleep = OtherThreadsAsleep(ticks);
        still = asleep && ticks == lastTicks && !*done ? still + 1 : 0;
        lastTicks = ticks;
        if (still == 100) {
            ADD_FAILURE() << "every thread sleeps and none can go on";
            if (!unblock) {
                worker.detach();
                return false;
            }
            unblock();
            worker.join();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return true;
}

// Runs call on a thread of its own: true when it falls asleep before it returns, and returns once
// release was called; false (the test fails) when it returned without sleeping.
inline bool WaitsUntilReleased(const std::function<void()>& call, const std::function<void()>& release) {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        tid = KernelThreadId();
        call();
        returned = true;
    });
    while (tid == 0)
        std::this_thread::yield();
    bool slept = false;
    while (!returned && !slept) {
        slept = SampleThread(tid).state == 'S' && !returned;
        if (!slept)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (slept)
        release();
    caller.join();
    if (!slept)
        ADD_FAILURE() << "the call went on without waiting";
    return slept;
}

} // namespace testsupport
