#pragma once
// The folder that holds the running program. The program finds its settings
// file, its help text and its sound there.
#include <QString>

namespace platform {

QString programFolder();
void setProgramFolder(const QString& folder);  // tests; empty restores the real one

// `name` in the program's folder.
QString programFile(const QString& name);

// The running program's full file name, as the start-up list names it. With a
// folder set by a test, the program's usual name in that folder.
QString programFilePath();

}  // namespace platform
