#pragma once
class QApplication;

namespace app {

// Process-wide settings made before the main window exists.
void PrepareApplication(QApplication& application);

// The program was asked to start straight into its lock screen, whatever the
// settings say (by its lock keeper, taking back a lock, or by --locked).
void SetStartLocked(bool locked);
bool StartLocked();

}  // namespace app
