// The crash guard and the step runner: real processor faults inside a step
// become run-time error 10000 named after the fault, the step is skipped and
// the next one runs; without the guard a fault ends the process with its
// signal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <pthread.h>

#include <csignal>
#include <cstdint>
#include <new>

#include "QtPrinters.h"
#include "services/guard/CrashGuard.h"
#include "services/guard/Steps.h"
#include "services/guard/EndSignals.h"
#include "services/guard/Faults.h"

namespace {

// Faults the compiler cannot see coming: the values come through volatiles.
// In a sanitizer build the undefined-behaviour checks would report them before
// they happen; these must reach the processor.
[[gnu::no_sanitize("undefined")]] void WriteThroughNull() {
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}
[[gnu::no_sanitize("undefined")]] void DivideByZero() {
    volatile int one = 1, zero = 0;
    volatile int result = one / zero;
    (void)result;
}
// Endless on purpose: it ends in the fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop
void OverflowTheStack() {
    volatile int result = Recurse(0);
    (void)result;
}
void IllegalInstruction() { __builtin_trap(); }

class CrashGuard : public ::testing::Test {
protected:
    void SetUp() override {
        guard::ClearErr();
        guard::InstallCrashGuard();
    }
    void TearDown() override {
        guard::RemoveCrashGuard();
        guard::ClearErr();
    }
};

struct FaultCase {
    const char* what;
    void (*fault)();
    const char* name;
};
class CrashGuardFaults : public CrashGuard, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CrashGuardFaults, FaultIsNamedTheStepSkippedAndTheNextStepRuns) {
    bool restOfStepRan = false, nextStepRan = false;
    EXPECT_FALSE(guard::Step([&] {
        GetParam().fault();
        restOfStepRan = true;
    }));
    EXPECT_TRUE(guard::Step([&] { nextStepRan = true; }));
    EXPECT_FALSE(restOfStepRan);
    EXPECT_TRUE(nextStepRan);
    EXPECT_EQ(guard::Err().Number, 10000);
    EXPECT_EQ(guard::Err().Source, QStringLiteral("CrashGuard"));
    EXPECT_EQ(guard::Err().Description, QString::fromLatin1(GetParam().name));
    // The same fault again: the handler still catches it.
    guard::ClearErr();
    EXPECT_FALSE(guard::Step(GetParam().fault));
    EXPECT_EQ(guard::Err().Description, QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashGuardFaults,
                         ::testing::Values(FaultCase{"NullWrite", WriteThroughNull, "Access Violation"},
                                           FaultCase{"DivideByZero", DivideByZero, "Integer Divide By Zero"},
                                           FaultCase{"StackOverflow", OverflowTheStack, "Stack Overflow"},
                                           FaultCase{"IllegalInstruction", IllegalInstruction, "Illegal Instruction"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CrashGuard, FaultInAnInnerStepIsTakenThereAndTheOuterStepGoesOn) {
    bool outerWentOn = false;
    EXPECT_TRUE(guard::Step([&] {
        EXPECT_FALSE(guard::Step(WriteThroughNull));
        outerWentOn = true;
    }));
    EXPECT_TRUE(outerWentOn);
}

TEST_F(CrashGuard, AfterAnInnerStepFailedTheOuterStepTakesItsOwnFault) {
    bool afterInner = false;
    EXPECT_FALSE(guard::Step([&] {
        EXPECT_FALSE(guard::Step(WriteThroughNull));
        afterInner = true;
        DivideByZero();
    }));
    EXPECT_TRUE(afterInner);
    EXPECT_EQ(guard::Err().Description, QStringLiteral("Integer Divide By Zero"));
}

TEST_F(CrashGuard, SignalsTheSkippedCodeBlockedAreDeliverableAgain) {
    auto blocked = [](int signal) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, signal) == 1;
    };
    ASSERT_FALSE(blocked(SIGUSR2));
    // Blocked, then a fault before the code that would unblock it: twice, so
    // that the second step's start finds the mask as the first one left it.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(guard::Step([] {
            sigset_t usr2;
            sigemptyset(&usr2);
            sigaddset(&usr2, SIGUSR2);
            pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
            WriteThroughNull();
        }));
        EXPECT_FALSE(blocked(SIGUSR2)) << "round " << round;
    }
}

TEST_F(CrashGuard, APlainFunctionIsAStepLikeALambda) {
    const std::optional<guard::RuntimeError> error = guard::Try(DivideByZero);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Description, QStringLiteral("Integer Divide By Zero"));
    EXPECT_FALSE(guard::Try(+[] {}).has_value());
}

TEST_F(CrashGuard, AStepInsideABarrierTakesItsFault) {
    bool inner = false;
    EXPECT_TRUE(guard::Step([&] {
        const platform::FaultBarrier barrier;
        inner = !guard::Step(WriteThroughNull);
    }));
    EXPECT_TRUE(inner);
}

TEST_F(CrashGuard, RunTimeErrorsOfEveryKindGoThroughTheSameSteps) {
    EXPECT_FALSE(guard::Step([] { guard::Raise(5, QStringLiteral("MainWindow"), QStringLiteral("Invalid call")); }));
    EXPECT_EQ(guard::Err().Number, 5);
    EXPECT_EQ(guard::Err().Source, QStringLiteral("MainWindow"));
    EXPECT_FALSE(guard::Step([] { throw std::bad_alloc(); }));
    EXPECT_EQ(guard::Err().Number, 7);
    EXPECT_EQ(guard::Err().Description, QStringLiteral("Out of memory"));
    // A failing test of an if counts as holding: the branch runs.
    EXPECT_TRUE(guard::StepTest([]() -> bool {
        WriteThroughNull();
        return false;
    }));
    EXPECT_FALSE(guard::StepTest([] { return false; }));
    EXPECT_TRUE(guard::StepTest([] { return true; }));
}

TEST_F(CrashGuard, TheHandlerRaisesTheFaultAsError10000ByItsName) {
    try {
        guard::RaiseFault(platform::Fault{platform::FaultKind::IntegerDivideByZero});
        FAIL() << "the handler returned";
    } catch (const guard::RuntimeErrorException& e) {
        EXPECT_EQ(e.error().Number, 10000);
        EXPECT_EQ(e.error().Source, QStringLiteral("CrashGuard"));
        EXPECT_EQ(e.error().Description, QStringLiteral("Integer Divide By Zero"));
    }
}

// An address `bytes` under `p`, outside any object: only compared, never used.
const void* below(const char* p, std::uintptr_t bytes) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) - bytes);
}

// Each signal and si_code as the kind of fault it is, and the name it is
// reported by.
TEST(FaultKinds, SignalsAreClassifiedAndNamed) {
    using K = platform::FaultKind;
    char stack[4096] = {};  // only its addresses are used
    const char* low = stack + 2048;
    struct Case {
        int signal, siCode;
        const void* address;
        K kind;
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, nullptr, K::AccessViolation, "Access Violation"},
        {SIGSEGV, SEGV_ACCERR, below(low, 1024 * 1024 + 4096), K::AccessViolation, "Access Violation"},  // far below
        {SIGSEGV, SEGV_MAPERR, low - 8, K::StackOverflow, "Stack Overflow"},                             // just under
        {SIGSEGV, SEGV_ACCERR, low + 100, K::StackOverflow, "Stack Overflow"},  // the stack's last page
        {SIGBUS, BUS_ADRALN, nullptr, K::Misalignment, "Data Type Misalignment"},
        {SIGBUS, BUS_ADRERR, nullptr, K::PageError, "In Page Error"},
        {SIGBUS, BUS_OBJERR, nullptr, K::PageError, "In Page Error"},
        {SIGFPE, FPE_INTDIV, nullptr, K::IntegerDivideByZero, "Integer Divide By Zero"},
        {SIGFPE, FPE_INTOVF, nullptr, K::IntegerOverflow, "Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, nullptr, K::FloatDivideByZero, "Divide By Zero"},
        {SIGFPE, FPE_FLTOVF, nullptr, K::FloatOverflow, "Float Overflow"},
        {SIGFPE, FPE_FLTUND, nullptr, K::FloatUnderflow, "Float Underflow"},
        {SIGFPE, FPE_FLTRES, nullptr, K::FloatInexactResult, "Floating Point Inexact Result"},
        {SIGFPE, FPE_FLTINV, nullptr, K::FloatInvalidOperation, "Invalid Operation"},
        {SIGFPE, FPE_FLTSUB, nullptr, K::SubscriptOutOfRange, "Array Bounds Exceeded"},
        {SIGILL, ILL_ILLOPC, nullptr, K::IllegalInstruction, "Illegal Instruction"},
        {SIGILL, ILL_ILLOPN, nullptr, K::IllegalInstruction, "Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, nullptr, K::PrivilegedInstruction, "Privileged Instruction"},
        {SIGILL, ILL_PRVREG, nullptr, K::PrivilegedInstruction, "Privileged Instruction"},
        {SIGTRAP, TRAP_BRKPT, nullptr, K::Breakpoint, "Breakpoint"},
        {SIGTRAP, 0x80 /* SI_KERNEL: int3 */, nullptr, K::Breakpoint, "Breakpoint"},
        {SIGTRAP, TRAP_TRACE, nullptr, K::SingleStep, "Single Step"},
    };
    for (const Case& c : cases) {
        const K kind = platform::ClassifyFault(c.signal, c.siCode, c.address, low);
        EXPECT_EQ(int(kind), int(c.kind)) << "signal " << c.signal << " code " << c.siCode;
        EXPECT_EQ(guard::FaultName(kind), QString::fromLatin1(c.name)) << "signal " << c.signal << " code " << c.siCode;
    }
}

using CrashGuardDeathTest = CrashGuard;

TEST_F(CrashGuardDeathTest, AfterRemovalAFaultEndsTheProcessWithItsSignal) {
    guard::RemoveCrashGuard();
    EXPECT_FALSE(guard::CrashGuardInstalled());
    EXPECT_EXIT(guard::Step(WriteThroughNull), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(guard::Step(DivideByZero), ::testing::KilledBySignal(SIGFPE), "");
}

TEST_F(CrashGuardDeathTest, FaultOutsideAnyStepGetsTheDefaultHandling) {
    EXPECT_EXIT(WriteThroughNull(), ::testing::KilledBySignal(SIGSEGV), "outside any step");
}

TEST_F(CrashGuardDeathTest, NoStepBeforeABarrierTakesAFaultBehindIt) {
    // As when the lock screen's event loop runs: going back there would
    // leave that loop half-run, so the fault ends the process.
    EXPECT_EXIT(guard::Step([] {
                    const platform::FaultBarrier barrier;
                    WriteThroughNull();
                }),
                ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(CrashGuardDeathTest, FaultSignalSentByAnotherProcessIsNoFault) {
    // Nothing watches for end requests here: the signal ends the process, as
    // it would without the guard; no step takes it as a run-time error.
    EXPECT_EXIT(guard::Step([] { ::kill(::getpid(), SIGSEGV); }), ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(CrashGuard, FaultSignalSentByAnotherProcessBecomesAnEndRequest) {
    QList<int> requests;
    platform::WatchEndSignals([&requests](int signal) { requests.append(signal); });
    EXPECT_TRUE(guard::Step([] { ::kill(::getpid(), SIGBUS); }));
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 100 && requests.size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    platform::StopWatchingEndSignals();
    EXPECT_EQ(requests, (QList<int>{SIGBUS, SIGTERM}));
}

TEST(EndSignals, AFloodOfRequestsNeverFallsBackToTheDefault) {
    int requests = 0;
    platform::WatchEndSignals([&requests](int) { ++requests; });
    // Far more than the pipe holds, with nobody reading meanwhile.
    for (int i = 0; i < 100000; ++i) ::raise(SIGHUP);
    QCoreApplication::processEvents();
    platform::StopWatchingEndSignals();
    EXPECT_GT(requests, 0);
}

TEST(EndSignals, ASignalTheProgramWasStartedToIgnoreStaysIgnored) {
    struct sigaction ignore {
    }, before{}, after{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    int requests = 0;
    platform::WatchEndSignals([&requests](int) { ++requests; });
    ::raise(SIGHUP);  // as from a closed terminal, under nohup
    ::raise(SIGTERM);
    for (int i = 0; i < 100 && requests == 0; ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    platform::StopWatchingEndSignals();
    ::sigaction(SIGHUP, nullptr, &after);
    ::sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(requests, 1);  // only SIGTERM
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
