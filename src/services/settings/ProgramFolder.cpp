/*
 * Answers from two overrides that start empty: without a user folder the program's folder is used,
 * and without a program folder the directory of the running executable.
 */
#include "services/settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString g_folder;
QString g_userFolder;
}  // namespace

QString programFolder() { return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder; }

void setProgramFolder(const QString& folder) { g_folder = folder; }

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

QString userFolder() { return g_userFolder.isEmpty() ? programFolder() : g_userFolder; }

void setUserFolder(const QString& folder) { g_userFolder = folder; }

QString userFile(const QString& name) { return QDir(userFolder()).filePath(name); }

QString programFilePath() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("ktvr.exe");
#else
    const QString name = QStringLiteral("ktvr");
#endif
    // Without an override the executable's real name is kept, even if renamed; with one, "/tmp/x"
    // gives "/tmp/x/ktvr" outside Windows.
    return QDir::toNativeSeparators(g_folder.isEmpty() ? QCoreApplication::applicationFilePath() : programFile(name));
}

}  // namespace platform
