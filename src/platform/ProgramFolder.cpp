/*
 * Answers where the program lives: a folder set through setProgramFolder wins over the one Qt
 * reports, until it is set empty again.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString g_folder;
}

QString programFolder() { return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder; }

void setProgramFolder(const QString& folder) { g_folder = folder; }

// QDir::filePath returns an absolute name unchanged, without the folder.
QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

QString programFilePath() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("ktvr.exe");
#else
    const QString name = QStringLiteral("ktvr");
#endif
    return QDir::toNativeSeparators(g_folder.isEmpty() ? QCoreApplication::applicationFilePath() : programFile(name));
}

}  // namespace platform
