#pragma once
// A test's interposer at the C library's edge: a test executable linked with it defines the C
// library's file calls itself (open, fopen, fwrite, rename, ...), so every such call the process
// makes, from our code, Qt, the xlsx writer or zlib, passes through it before the real one. While
// armed on a thread it counts and records the calls made on that thread, and fails the nth with
// an errno, once or from then on.
#include <string>
#include <vector>

namespace interposer {

struct Plan {
    int failAt = 0; // 0: fail nothing, only record
    int error = 0;
    bool once = true; // false: every call from failAt on fails
};

// Arms the calling thread with the plan; the count and the record start anew.
void Arm(const Plan& plan);
// Stops counting on the calling thread.
void Disarm();
// Calls counted since Arm, and those made to fail.
int Calls();
int Failed();
// The counted calls, in order ("open /path", "fwrite", ...).
std::vector<std::string> Log();

} // namespace interposer
