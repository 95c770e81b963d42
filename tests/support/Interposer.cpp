#include "tests/support/Interposer.h"

extern "C" {
void interposer_arm(int failAt, int error, int once);
void interposer_arm_process(int failAt, int error, int once);
void interposer_disarm(void);
int interposer_calls(void);
int interposer_failed(void);
int interposer_logged(void);
const char* interposer_log_at(int i);
}

namespace interposer {

void Arm(const Plan& plan) {
    interposer_arm(plan.failAt, plan.error, plan.once ? 1 : 0);
}

void ArmProcess(const Plan& plan) {
    interposer_arm_process(plan.failAt, plan.error, plan.once ? 1 : 0);
}

void Disarm() {
    interposer_disarm();
}

int Calls() {
    return interposer_calls();
}

int Failed() {
    return interposer_failed();
}

std::vector<std::string> Log() {
    std::vector<std::string> log;
    for (int i = 0; i < interposer_logged(); ++i)
        log.emplace_back(interposer_log_at(i));
    return log;
}

} // namespace interposer
