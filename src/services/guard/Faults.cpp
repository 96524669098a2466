#include "services/guard/Faults.h"

#include <pthread.h>  // for pthread_getattr_np, pthread_sigmask
#include <setjmp.h>   // for sigsetjmp, siglongjmp
#include <unistd.h>   // for write

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "services/guard/EndSignals.h"

namespace platform {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// The place to jump back to: one per RunCatchingFaults call, innermost first.
struct CatchFrame {
    sigjmp_buf env;
    CatchFrame* outer;
    int barrier;  // the barriers standing when the call was made
    // Written by the signal handler, read after the jump.
    volatile FaultKind kind;
};

thread_local CatchFrame* volatile t_innermost = nullptr;
thread_local volatile int t_barriers = 0;
// The signal mask this thread's steps run with, read at its first step. The
// program changes no mask of its own, and what Qt or a library blocks for a
// while it unblocks before it returns: every step of a thread starts with
// this mask, so it need not be saved again at each one.
thread_local sigset_t t_stepMask;
thread_local bool t_stepMaskKnown = false;
// The stack of the thread that set the handler (the user-interface thread),
// to tell a stack overflow from any other bad access.
thread_local const char* t_stackLow = nullptr;

std::atomic<FaultHandler> g_handler{nullptr};

// Handlers run here, so that a stack overflow, which leaves no stack to run
// on, can be named and skipped too.
alignas(16) char g_altStack[64 * 1024];
bool g_altStackSet = false;

void restoreDefault(int signal) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
}

void say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onFault(int signal, siginfo_t* info, void*) {
    if (info->si_code <= 0) {
        // Sent by another process (kill, sigqueue, tgkill): no instruction of
        // ours failed, so it is a request to end like SIGTERM, not a fault.
        if (RequestEndFromSignal(signal)) return;
        restoreDefault(signal);
        ::raise(signal);
        return;
    }
    CatchFrame* frame = t_innermost;
    if (frame && frame->barrier == t_barriers && g_handler.load()) {
        frame->kind = ClassifyFault(signal, info->si_code, info->si_addr, t_stackLow);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        siglongjmp(frame->env, 1);
    }
    // Nowhere to go back to: the system's handling. Returning re-runs the
    // failing instruction, which now ends the process with the signal.
    say("ktvr: a processor fault outside any step; ending.\n");
    restoreDefault(signal);
    if (signal == SIGTRAP) ::raise(signal);  // a breakpoint does not fault again
}

void installHandlers() {
    if (!g_altStackSet) {
        stack_t alt{};
        alt.ss_sp = g_altStack;
        alt.ss_size = sizeof g_altStack;
        g_altStackSet = ::sigaltstack(&alt, nullptr) == 0;
    }
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (::pthread_attr_getstack(&attr, &low, &size) == 0) t_stackLow = static_cast<const char*>(low);
        ::pthread_attr_destroy(&attr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFault;
    // No signal is blocked while the handler runs, so that after a jump back
    // the next fault of the same kind is caught again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : kFaultSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

FaultBarrier::FaultBarrier() { t_barriers = t_barriers + 1; }
FaultBarrier::~FaultBarrier() { t_barriers = t_barriers - 1; }

const char* FaultKindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::AccessViolation: return "Access Violation";
        case FaultKind::StackOverflow: return "Stack Overflow";
        case FaultKind::Misalignment: return "Data Type Misalignment";
        case FaultKind::PageError: return "In Page Error";
        case FaultKind::IntegerDivideByZero: return "Integer Divide By Zero";
        case FaultKind::IntegerOverflow: return "Integer Overflow";
        case FaultKind::FloatDivideByZero: return "Divide By Zero";
        case FaultKind::FloatOverflow: return "Float Overflow";
        case FaultKind::FloatUnderflow: return "Float Underflow";
        case FaultKind::FloatInexactResult: return "Floating Point Inexact Result";
        case FaultKind::FloatInvalidOperation: return "Invalid Operation";
        case FaultKind::SubscriptOutOfRange: return "Array Bounds Exceeded";
        case FaultKind::IllegalInstruction: return "Illegal Instruction";
        case FaultKind::PrivilegedInstruction: return "Privileged Instruction";
        case FaultKind::Breakpoint: return "Breakpoint";
        case FaultKind::SingleStep: return "Single Step";
    }
    return "Access Violation";
}

FaultKind ClassifyFault(int signal, int siCode, const void* address, const void* stackLow) {
    switch (signal) {
        case SIGSEGV: {
            // The kernel keeps a gap below the stack; an access just under
            // the stack's lowest page is the stack running out.
            const auto* a = static_cast<const char*>(address);
            const auto* low = static_cast<const char*>(stackLow);
            constexpr std::uintptr_t kGap = 1024 * 1024, kLastPages = 256 * 1024;
            if (low && a && std::uintptr_t(a) + kGap >= std::uintptr_t(low) &&
                std::uintptr_t(a) < std::uintptr_t(low) + kLastPages)
                return FaultKind::StackOverflow;
            return FaultKind::AccessViolation;
        }
        case SIGBUS: return siCode == BUS_ADRALN ? FaultKind::Misalignment : FaultKind::PageError;
        case SIGFPE:
            switch (siCode) {
                case FPE_INTDIV: return FaultKind::IntegerDivideByZero;
                case FPE_INTOVF: return FaultKind::IntegerOverflow;
                case FPE_FLTDIV: return FaultKind::FloatDivideByZero;
                case FPE_FLTOVF: return FaultKind::FloatOverflow;
                case FPE_FLTUND: return FaultKind::FloatUnderflow;
                case FPE_FLTRES: return FaultKind::FloatInexactResult;
                case FPE_FLTSUB: return FaultKind::SubscriptOutOfRange;
                default: return FaultKind::FloatInvalidOperation;  // FPE_FLTINV and the rest
            }
        case SIGILL:
            return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? FaultKind::PrivilegedInstruction
                                                                  : FaultKind::IllegalInstruction;
        case SIGTRAP: return siCode == TRAP_TRACE ? FaultKind::SingleStep : FaultKind::Breakpoint;
        default: return FaultKind::AccessViolation;
    }
}

FaultHandler SetFaultHandler(FaultHandler handler) {
    const FaultHandler previous = g_handler.exchange(handler);
    if (handler && !previous) installHandlers();
    if (!handler && previous)
        for (int s : kFaultSignals) restoreDefault(s);
    return previous;
}

FaultHandler CurrentFaultHandler() { return g_handler.load(); }

std::optional<Fault> RunCatchingFaults(core::FunctionRef<void()> body) {
    if (!t_stepMaskKnown) {
        ::pthread_sigmask(SIG_BLOCK, nullptr, &t_stepMask);
        t_stepMaskKnown = true;
    }
    CatchFrame frame;
    frame.outer = t_innermost;
    frame.barrier = t_barriers;
    frame.kind = FaultKind::AccessViolation;
    // The place is saved without the signal mask (that would be a system
    // call for every event); after a jump back the step's mask is set again,
    // so that signals the skipped code had blocked are deliverable again.
    if (sigsetjmp(frame.env, 0) != 0) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ::pthread_sigmask(SIG_SETMASK, &t_stepMask, nullptr);
        t_innermost = frame.outer;
        return Fault{frame.kind};
    }
    t_innermost = &frame;
    struct Restore {
        CatchFrame* outer;
        ~Restore() { t_innermost = outer; }
    } restore{frame.outer};
    body();
    return std::nullopt;
}

}  // namespace platform
