#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString g_folder;
}

QString programFolder() { return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder; }

void setProgramFolder(const QString& folder) { g_folder = folder; }

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

}  // namespace platform
