/*
 * Turns a processor fault into a thrown run-time error: the installed handler is called by Try
 * after the jump back, in ordinary code, so it may throw.
 */
#include "services/guard/CrashGuard.h"

#include "services/guard/Steps.h"

namespace guard {

QString FaultName(platform::FaultKind kind) { return QString::fromLatin1(platform::FaultKindName(kind)); }

void RaiseFault(const platform::Fault& fault) {
    Raise(kGuardErrorNumber, QStringLiteral("CrashGuard"), FaultName(fault.kind));
}

void InstallCrashGuard() { platform::SetFaultHandler(RaiseFault); }
void RemoveCrashGuard() { platform::SetFaultHandler(nullptr); }
bool CrashGuardInstalled() { return platform::CurrentFaultHandler() == &RaiseFault; }

}  // namespace guard
