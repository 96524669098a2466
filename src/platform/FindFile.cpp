/*
 * Searches a folder tree depth-first through one listing shared by the whole program. FindFile
 * tests a folder, then calls itself for each subfolder; since that inner call restarts the
 * listing, the outer one must bring it back to its own entry before going on. DoEvents runs
 * between entries to keep windows responsive, and a FileSystemError leaves through all levels of
 * the search.
 */
#include "platform/FindFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

bool endsWithSeparator(const QString& path) {
    return path.endsWith(folderSeparator()) || path.endsWith(QLatin1Char('/'));
}

}  // namespace

QString DiskListing::first(const QString& pattern, int attributes) {
    entries_.clear();
    position_ = 0;
    qsizetype cut = pattern.lastIndexOf(QLatin1Char('/'));
    cut = qMax(cut, pattern.lastIndexOf(folderSeparator()));
    const QString folder = pattern.left(cut + 1);
    const QString names = pattern.mid(cut + 1);

    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists()) return QString();  // nothing there: an empty listing
    if (!dir.isReadable()) throw FileSystemError("cannot list " + folder.toStdString());

    // Links to folders are left out, so that a walk cannot run in a circle.
    QDir::Filters filters = QDir::Files | QDir::NoSymLinks;
    if (attributes & vbDirectory) filters |= QDir::Dirs;
    if (attributes & vbHidden) filters |= QDir::Hidden;
    if (attributes & vbSystem) filters |= QDir::System;
    // "*.*" names every entry, with or without a dot in its name.
    QStringList nameFilters;
    if (!names.isEmpty() && names != QLatin1String("*.*") && names != QLatin1String("*")) nameFilters << names;
    entries_ = dir.entryList(nameFilters, filters, QDir::Unsorted);
    return next();
}

QString DiskListing::next() { return position_ < entries_.size() ? entries_[position_++] : QString(); }

int DiskListing::attributes(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link and fails for a dangling one, which is still an entry; hence the
    // second test.
    if (!info.exists() && !info.isSymLink()) throw FileSystemError("no entry " + path.toStdString());
    int bits = vbNormal;
    // A link to a folder gets vbSystem but not vbDirectory, so FindFile does not enter it. A
    // hidden folder gives 2 + 16 = 18.
    if (info.isSymLink()) bits |= vbSystem;
    else if (info.isDir()) bits |= vbDirectory;
    if (info.isHidden()) bits |= vbHidden;
    return bits;
}

namespace {
// Not owned: a listing set here must outlive its use, until another or nullptr replaces it.
DirectoryListing* g_listing = nullptr;
std::function<void()> g_doEvents;
}  // namespace

DirectoryListing& directoryListing() {
    static DiskListing disk;
    return g_listing ? *g_listing : disk;
}

void setDirectoryListing(DirectoryListing* listing) { g_listing = listing; }

void DoEvents() {
    if (g_doEvents)
        g_doEvents();
    else
        QCoreApplication::processEvents();
}

void setDoEvents(std::function<void()> step) { g_doEvents = std::move(step); }

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    file.close();
    return opened;
}

QString FindFile(const QString& startFolder, const QString& fileName) {
    if (fileName.isEmpty()) return QString();
    const QString sep = folderSeparator();
    QString folder = startFolder;
    if (!endsWithSeparator(folder)) folder += sep;

    DirectoryListing& listing = directoryListing();
    QString entry = listing.first(folder + QStringLiteral("*.*"), vbDirectory);
    for (;;) {
        // The folder itself is tested again before every entry.
        if (FileExists(folder + fileName)) break;
        if (entry.isEmpty()) break;
        DoEvents();
        // The listing includes "." and "..", and entering either would search the same folders
        // without end.
        if (entry != QLatin1String(".") && entry != QLatin1String("..") &&
            (listing.attributes(folder + entry) & vbDirectory)) {
            // The result already ends in a separator, so it can replace `folder` and go through
            // the final test unchanged.
            const QString found = FindFile(folder + entry + sep, fileName);
            if (!found.isEmpty()) {
                folder = found;
                break;
            }
            // The search below moved the listing: bring it back to this entry.
            QString again = listing.first(folder, vbDirectory);
            while (!again.isEmpty() && again != entry) again = listing.next();
            // The entry vanished while its folder was searched. With no place to resume from, the
            // walk of this folder ends.
            if (again.isEmpty()) break;
        }
        // With subfolders a and b, the listing stands at a again after a was searched, so this
        // gives b and not something from inside a.
        entry = listing.next();
    }
    // Each way out of the loop leads here, so one last test decides: a file that disappeared
    // meanwhile gives the empty text.
    return FileExists(folder + fileName) ? folder : QString();
}

}  // namespace platform
