#pragma once
// The folder that holds the running program. The program finds its settings
// file, its help text and its sound there.
#include <QString>

namespace platform {

QString programFolder();
void setProgramFolder(const QString& folder);  // tests; empty restores the real one

// `name` in the program's folder.
QString programFile(const QString& name);

}  // namespace platform
