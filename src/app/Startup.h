#pragma once
class QApplication;

namespace app {

// Process-wide settings made before the main window exists.
void PrepareApplication(QApplication& application);

}  // namespace app
