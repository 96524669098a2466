#include "services/guard/CrashGuard.h"

#include <cstring>

#include "services/guard/Steps.h"

namespace guard {

QString ExceptionName(std::int32_t code) {
    struct Name {
        std::uint32_t code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {0x80000001, "Guard Page Violation"},
        {0x80000002, "Data Type Misalignment"},
        {0x80000003, "Breakpoint"},
        {0x80000004, "Single Step"},
        {0xC0000005, "Access Violation"},
        {0xC0000006, "In Page Error"},
        {0xC0000008, "Invalid Handle"},
        {0xC000001D, "Illegal Instruction"},
        {0xC0000025, "Non Continuable Exception"},
        {0xC0000026, "Invalid Disposition"},
        {0xC000008C, "Array Bounds Exceeded"},
        {0xC000008D, "Float Denormal Operand"},
        {0xC000008E, "Divide By Zero"},
        {0xC000008F, "Floating Point Inexact Result"},
        {0xC0000090, "Invalid Operation"},
        {0xC0000091, "Float Overflow"},
        {0xC0000092, "Float Stack Check"},
        {0xC0000093, "Float Underflow"},
        {0xC0000094, "Integer Divide By Zero"},
        {0xC0000095, "Integer Overflow"},
        {0xC0000096, "Privileged Instruction"},
        {0xC00000FD, "Stack Overflow"},
        {0xC000013A, "Control-C Exit"},
    };
    const auto bits = static_cast<std::uint32_t>(code);
    for (const Name& n : kNames)
        if (n.code == bits) return QString::fromLatin1(n.name);
    // The code's 32-bit pattern, never a negative number.
    return QStringLiteral("Unknown (&H%1)").arg(QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper());
}

void MyExceptionFilter(const platform::EXCEPTION_POINTERS* info) {
    // Whole copies of the records, following the links to the last one: the
    // exception that started the chain.
    platform::EXCEPTION_RECORD record;
    std::memcpy(&record, info->ExceptionRecord, sizeof record);
    while (record.ExceptionRecord) std::memcpy(&record, record.ExceptionRecord, sizeof record);
    Raise(kGuardErrorNumber, QStringLiteral("MyExceptionFilter"), ExceptionName(record.ExceptionCode));
}

void InstallCrashGuard() { platform::SetUnhandledExceptionFilter(MyExceptionFilter); }
void RemoveCrashGuard() { platform::SetUnhandledExceptionFilter(nullptr); }
bool CrashGuardInstalled() { return platform::CurrentExceptionFilter() == &MyExceptionFilter; }

}  // namespace guard
