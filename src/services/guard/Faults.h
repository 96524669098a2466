#pragma once
// Processor faults (a bad memory access, a division by zero, a stack overflow,
// an illegal instruction, a breakpoint), each of a named kind, handed to one
// handler of the program's choice.
//
// A fault is caught only inside RunCatchingFaults: the signal handler jumps
// back to the innermost such call on the faulting thread, which returns the
// fault for its caller to hand to the handler. A fault with no such call to
// return to, or with no handler set, gets the system's default handling (the
// process dies with its signal).
#include <cstdint>
#include <optional>

#include "core/FunctionRef.h"

namespace platform {

// What went wrong, as the signal and its si_code tell it.
enum class FaultKind : std::uint8_t {
    AccessViolation,  // a bad memory access
    StackOverflow,    // an access just under the thread's stack
    Misalignment,     // a misaligned access the processor refuses
    PageError,        // a mapped page that could not be read in (a file cut short)
    IntegerDivideByZero,
    IntegerOverflow,
    FloatDivideByZero,
    FloatOverflow,
    FloatUnderflow,
    FloatInexactResult,
    FloatInvalidOperation,
    SubscriptOutOfRange,
    IllegalInstruction,
    PrivilegedInstruction,
    Breakpoint,
    SingleStep,
};

struct Fault {
    FaultKind kind = FaultKind::AccessViolation;
};

// The kind's name as the program reports it ("Access Violation", ...).
const char* FaultKindName(FaultKind kind);

using FaultHandler = void (*)(const Fault& fault);

// Sets the handler that faults are handed to, or none (nullptr: every fault
// gets the default handling again). Returns the previous handler.
FaultHandler SetFaultHandler(FaultHandler handler);
FaultHandler CurrentFaultHandler();

// Runs `body`. A fault inside it, while a handler is set, ends `body` where it
// happened (nothing after it runs, destructors of the skipped frames
// included) and is returned; otherwise nothing is returned. After
// a fault the thread's signal mask is the one its steps run with (signals
// the skipped code had blocked are deliverable again). Every event passes
// through here: nothing is allocated, and no system call is made once the
// thread's first call has read its mask.
std::optional<Fault> RunCatchingFaults(core::FunctionRef<void()> body);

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

// The kind of a fault: from the signal, its si_code, the faulting address and
// the lowest address of the faulting thread's stack (null when unknown).
FaultKind ClassifyFault(int signal, int siCode, const void* address, const void* stackLow);

}  // namespace platform
