#pragma once
// Run-time errors, and the one way the program skips a failing step.
//
// A run-time error carries a number, a source and a description. It is raised
// by Raise() (a C++ exception underneath), and a processor fault inside a step
// becomes one through the crash guard's handler. Handlers that skip failing
// steps run each step through Step(): a step that fails ends where it failed,
// its error is kept in Err(), and the handler goes on with the next step.
// Handlers that do not skip failing steps let the error travel on, to the
// event loop, which reports it (see app/Application).
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "core/FunctionRef.h"

namespace guard {

struct RuntimeError {
    int Number = 0;
    QString Source;
    QString Description;
};

// The exception that carries a run-time error out of a failing statement.
class RuntimeErrorException : public std::exception {
public:
    explicit RuntimeErrorException(RuntimeError error);
    const char* what() const noexcept override { return what_.constData(); }
    const RuntimeError& error() const { return error_; }

private:
    RuntimeError error_;
    QByteArray what_;
};

[[noreturn]] void Raise(int number, const QString& source, const QString& description);

// Runs `step`; a run-time error or a processor fault inside it ends the step
// and is returned. Other C++ exceptions become run-time errors too (7 "Out of
// memory" for an allocation failure, 51 "Internal error" for the rest). Runs
// for every event: neither copies nor allocates.
std::optional<RuntimeError> Try(core::FunctionRef<void()> step);

// One step of a handler that skips failing steps. True when it ran through.
bool Step(const std::function<void()>& step);
// The test of an if in such a handler: true when it holds, and true when it
// fails (the handler then goes on inside the branch).
bool StepTest(const std::function<bool()>& test);

// The error of the last failed step (number 0 when none failed since the
// last ClearErr()).
const RuntimeError& Err();
void ClearErr();

}  // namespace guard
