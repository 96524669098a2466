/*
 * Turns whatever ends a step early, a thrown exception or a processor fault, into one
 * RuntimeError. Try returns it to its caller; Step keeps it in g_err, shared by the whole process,
 * and StepTest runs its test through Step.
 */
#include "services/guard/Steps.h"

#include <new>

#include "services/guard/Faults.h"

namespace guard {
namespace {
RuntimeError g_err;
}

RuntimeErrorException::RuntimeErrorException(RuntimeError error)
    : error_(std::move(error)),
      what_(QStringLiteral("Run-time error %1 (%2): %3")
                .arg(error_.Number)
                .arg(error_.Source, error_.Description)
                .toUtf8()) {}

void Raise(int number, const QString& source, const QString& description) {
    throw RuntimeErrorException(RuntimeError{number, source, description});
}

std::optional<RuntimeError> Try(core::FunctionRef<void()> step) {
    std::optional<RuntimeError> error;
    // Must be called inside a catch block: the bare throw rethrows the exception in hand, so both
    // callers share one mapping.
    auto fromException = [&error] {
        try {
            throw;
        } catch (const RuntimeErrorException& e) {
            error = e.error();
        } catch (const std::bad_alloc&) {
            error = RuntimeError{7, QStringLiteral("ktvr"), QStringLiteral("Out of memory")};
        } catch (...) {
            error = RuntimeError{51, QStringLiteral("ktvr"), QStringLiteral("Internal error")};
        }
    };
    const std::optional<platform::Fault> fault = platform::RunCatchingFaults([&] {
        try {
            step();
        } catch (...) {
            fromException();
        }
    });
    if (fault) {
        // The handler names the fault and raises it as a run-time error,
        // which this step takes.
        try {
            if (platform::FaultHandler handler = platform::CurrentFaultHandler()) handler(*fault);
            // Reached only when no handler is set or the handler returned without throwing.
            error = RuntimeError{51, QStringLiteral("ktvr"), QStringLiteral("Internal error")};
        } catch (...) {
            fromException();
        }
    }
    return error;
}

bool Step(const std::function<void()>& step) {
    std::optional<RuntimeError> error = Try(step);
    if (!error) return true;
    // Only a failure writes here; a step that succeeds leaves the earlier error standing.
    g_err = std::move(*error);
    return false;
}

bool StepTest(const std::function<bool()>& test) {
    bool holds = false;
    // When the test throws, holds stays false but Step returns false, so the result is true.
    return !Step([&] { holds = test(); }) || holds;
}

const RuntimeError& Err() { return g_err; }
void ClearErr() { g_err = RuntimeError{}; }

}  // namespace guard
