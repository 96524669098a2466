#pragma once
// Finding a file by name anywhere below a folder, the way the win.ini start-up
// list finds its win.ini: a depth-first walk over the program's one directory
// listing, testing each folder for the file before looking at its subfolders.
#include <QDir>
#include <QString>
#include <functional>
#include <stdexcept>

namespace platform {

// Attribute bits of directory entries, with the values the listing takes.
enum FileAttribute : int { vbNormal = 0, vbReadOnly = 1, vbHidden = 2, vbSystem = 4, vbDirectory = 16 };

// A listing or an attribute query that could not be done. It ends a search.
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The directory listing, with one position for the whole program: starting a
// listing ends the one before it.
class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;
    // Starts a listing of what `pattern` names, a folder followed by "*.*" or
    // by nothing for the whole folder, and returns the first entry's name; the
    // empty text when there is none. Ordinary files are listed, folders too
    // when `attributes` holds vbDirectory ("." and ".." included); hidden and
    // system entries only when asked for. Symbolic links count as system
    // entries, so that a walk never follows one round in a circle.
    virtual QString first(const QString& pattern, int attributes) = 0;
    // The next entry of the current listing; the empty text at its end.
    virtual QString next() = 0;
    // The attribute bits of the entry at `path`.
    virtual int attributes(const QString& path) = 0;
};

// The folders on disk, in the file system's order.
class DiskListing : public DirectoryListing {
public:
    QString first(const QString& pattern, int attributes) override;
    QString next() override;
    int attributes(const QString& path) override;

private:
    QStringList entries_;
    qsizetype position_ = 0;
};

DirectoryListing& directoryListing();
void setDirectoryListing(DirectoryListing* listing);  // nullptr restores the disk

// Lets pending window events run (clicks, timer ticks, painting), then returns.
void DoEvents();
void setDoEvents(std::function<void()> step);  // tests; empty restores the event loop

// The separator that ends the folders FindFile takes and returns.
inline QChar folderSeparator() { return QDir::separator(); }

// True when the file at `path` can be opened for reading; every failure,
// a folder of that name included, gives false.
bool FileExists(const QString& path);

// The folder, ending in the separator, of the first file named `fileName` in a
// depth-first walk from `startFolder`; the empty text when there is none or
// the name is empty. Hidden and system folders are not searched. Yields to the
// event loop once for each entry it looks at. A listing or attribute failure
// anywhere throws FileSystemError.
QString FindFile(const QString& startFolder, const QString& fileName);

}  // namespace platform
