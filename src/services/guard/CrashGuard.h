#pragma once
// The crash guard: a processor fault that nothing else handles (a bad memory
// access, a division by zero, a stack overflow, ...) becomes run-time error
// 10000 of the program, named after the fault, and takes the way of any
// failing step. Start-up installs it for the whole process; the exit
// countdown's shutdown removes it.
#include <QString>

#include "services/guard/Faults.h"

namespace guard {

inline constexpr int kGuardErrorNumber = 10000;

// The name a fault of `kind` is reported by ("Integer Divide By Zero").
QString FaultName(platform::FaultKind kind);

// The fault handler: raises the fault as run-time error 10000 from
// "CrashGuard", described by its name.
[[noreturn]] void RaiseFault(const platform::Fault& fault);

void InstallCrashGuard();
void RemoveCrashGuard();
bool CrashGuardInstalled();

}  // namespace guard
