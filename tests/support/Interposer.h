#pragma once
// A test's interposer at the C library's edge: a test executable linked with it defines the C
// library's file calls itself (open, fopen, fwrite, rename, ...), so every such call the process
// makes, from our code, Qt, the xlsx writer or zlib, passes through it before the real one. While
// armed on a thread it counts and records the calls made on that thread, and fails the nth with
// an errno, once or from then on. Armed for the whole process, it counts the calls of every thread
// in one sequence (a road whose work runs on a worker thread and whose files the link's thread
// reads), leaving out calls on descriptors that are no file or folder.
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
// Arms every thread of the process with the plan: the calls of all threads are counted in one
// sequence, so the road's threads must hand their file work on in turn (as a job and the link's
// transfer do) for "call n" to name the same call on every run. Calls on sockets, pipes, event
// descriptors and the standard streams are not counted: other threads' traffic on them follows
// timing, not the road.
void ArmProcess(const Plan& plan);
// Stops counting on the calling thread, and on every thread when the process was armed.
void Disarm();
// Calls counted since Arm, and those made to fail.
int Calls();
int Failed();
// The counted calls, in order ("open /path", "fwrite", ...).
std::vector<std::string> Log();

} // namespace interposer
