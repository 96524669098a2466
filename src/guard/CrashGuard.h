#pragma once
// The crash guard: installed by start-up, removed by the exit countdown's
// shutdown. It does nothing yet beyond marking those two points.
namespace guard {

void InstallCrashGuard();
void RemoveCrashGuard();
bool CrashGuardInstalled();

}  // namespace guard
