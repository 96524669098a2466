#include "services/settings/ReportFile.h"

#include "core/FileDescriptor.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace reports {
namespace {

// Errors by which a file system says it takes no such name.
bool NameError(int error) { return error == ENAMETOOLONG || error == EINVAL || error == EILSEQ; }

// A short name of its own: a report name near the longest a file system
// allows must not fail for the temporary name alone.
std::string TemporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned long mix =
            static_cast<unsigned long>(::getpid()) * 2654435761UL ^ static_cast<unsigned long>(time(nullptr));
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 4);
    }
    std::string name = ".ktvr-report.";
    for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

}  // namespace

ReportWrite WriteReportFile(const std::string& folder, const std::string& name, const std::string& bytes, int* error) {
    *error = 0;
    auto failed = [error](int e) {
        *error = e;
        return NameError(e) ? ReportWrite::NameRefused : ReportWrite::Failed;
    };
    core::FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return failed(errno);

    // What holds the name now, looked at without following a link. A plain
    // file is replaced, keeping its mode; anything else stays as it is.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat existing {};
    if (::fstatat(dir.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(existing.st_mode)) return ReportWrite::NotAFile;
        mode = existing.st_mode & 07777;
        keepMode = true;
    } else if (errno != ENOENT) {
        return failed(errno);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName();
        fd = ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failed(errno);
    core::FileDescriptor out(fd);
    if ((keepMode && ::fchmod(out.get(), mode) != 0) || !core::WriteAll(out.get(), bytes) || ::fsync(out.get()) != 0) {
        const int e = errno;
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return failed(e);
    }
    // A rename replaces the entry under the name, a link put there meanwhile
    // included, and never writes to where a link leads.
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        const int e = errno;
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        if (e == EISDIR || e == ENOTDIR) return ReportWrite::NotAFile;
        return failed(e);
    }
    return ReportWrite::Written;
}

bool IsProgramsOwnFile(const std::string& fileName) {
    static const char* const kOwnFiles[] = {"ktvr",     "ktvr-keeper", "libktvr-program.so", "ktvr.ini",
                                            "help.txt", "ok.wav",      "ktvr.installed"};
    for (const char* own : kOwnFiles)
        if (::strcasecmp(fileName.c_str(), own) == 0) return true;
    return false;
}

}  // namespace reports
