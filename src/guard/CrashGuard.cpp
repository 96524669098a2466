/*
 * Sets, clears and reports one process-wide flag that starts out false.
 */
#include "guard/CrashGuard.h"

namespace guard {
namespace {
bool g_installed = false;
}

void InstallCrashGuard() { g_installed = true; }
void RemoveCrashGuard() { g_installed = false; }
bool CrashGuardInstalled() { return g_installed; }

}  // namespace guard
