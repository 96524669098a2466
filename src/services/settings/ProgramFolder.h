#pragma once
// The folder that holds the running program, where it finds its help text
// and its sound, and the folder it keeps its settings and reports in.
#include <QString>

namespace platform {

QString programFolder();
void setProgramFolder(const QString& folder);  // tests; empty restores the real one

// `name` in the program's folder.
QString programFile(const QString& name);

// The folder this run writes its files into, the settings file and the
// reports: the program's folder for a copy kept in a folder of its own, the
// user's configuration folder for an installed one. The program's entry
// chooses it; unset, it is the program's folder.
QString userFolder();
void setUserFolder(const QString& folder);  // empty: the program's folder again

// `name` in the user's folder.
QString userFile(const QString& name);

// The running program's full file name, as the start-up list names it. With a
// folder set by a test, the program's usual name in that folder.
QString programFilePath();

}  // namespace platform
