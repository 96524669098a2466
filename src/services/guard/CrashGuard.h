#pragma once
// The crash guard: a processor fault that nothing else handles (a bad memory
// access, a division by zero, a stack overflow, ...) becomes run-time error
// 10000 of the program, named after the fault, and takes the way of any
// failing step. Start-up installs it for the whole process; the exit
// countdown's shutdown removes it.
#include <QString>
#include <cstdint>

#include "services/guard/Faults.h"

namespace guard {

inline constexpr int kGuardErrorNumber = 10000;

// The name Windows gives an exception code, or "Unknown (&HXXXXXXXX)".
QString ExceptionName(std::int32_t code);

// The top-level filter: names the first exception of the record chain and
// raises it as run-time error 10000 from "MyExceptionFilter".
[[noreturn]] void MyExceptionFilter(const platform::EXCEPTION_POINTERS* info);

void InstallCrashGuard();
void RemoveCrashGuard();
bool CrashGuardInstalled();

}  // namespace guard
