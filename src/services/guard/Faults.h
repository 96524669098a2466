#pragma once
// Processor faults (a bad memory access, a division by zero, a stack overflow,
// an illegal instruction, a breakpoint) as exception records with the codes
// Windows gives them, handed to one top-level filter of the program's choice.
//
// A fault is caught only inside RunCatchingFaults: the signal handler jumps
// back to the innermost such call on the faulting thread, which then hands
// the record to the filter. A fault with no such call to return to, or with
// no filter set, gets the system's default handling (the process dies with
// its signal).
#include <cstdint>
#include <optional>

#include "core/FunctionRef.h"

namespace platform {

// The two fields of a Windows exception record that the program reads.
struct EXCEPTION_RECORD {
    std::int32_t ExceptionCode = 0;
    // An associated record (the exception that caused this one), or null.
    const EXCEPTION_RECORD* ExceptionRecord = nullptr;
};

struct EXCEPTION_POINTERS {
    const EXCEPTION_RECORD* ExceptionRecord = nullptr;
};

using TopLevelExceptionFilter = void (*)(const EXCEPTION_POINTERS* info);

// Sets the filter that faults are handed to, or none (nullptr: every fault
// gets the default handling again). Returns the previous filter.
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);
TopLevelExceptionFilter CurrentExceptionFilter();

// Runs `body`. A fault inside it, while a filter is set, ends `body` where it
// happened (nothing after it runs, destructors of the skipped frames
// included) and its record is returned; otherwise nothing is returned. After
// a fault the thread's signal mask is the one its steps run with (signals
// the skipped code had blocked are deliverable again). Every event passes
// through here: nothing is allocated, and no system call is made once the
// thread's first call has read its mask.
std::optional<EXCEPTION_RECORD> RunCatchingFaults(core::FunctionRef<void()> body);

// While one exists, a fault is taken only by a RunCatchingFaults call made
// after it: none made before may take it, since going back there would leave
// the event loop that runs inside the barrier (the lock screen's) half-run.
// Such a fault gets the default handling instead.
class FaultBarrier {
public:
    FaultBarrier();
    ~FaultBarrier();
    FaultBarrier(const FaultBarrier&) = delete;
    FaultBarrier& operator=(const FaultBarrier&) = delete;
};

// The Windows code of a fault: the signal, its si_code, the faulting address
// and the lowest address of the faulting thread's stack (null when unknown).
std::int32_t FaultCode(int signal, int siCode, const void* address, const void* stackLow);

}  // namespace platform
