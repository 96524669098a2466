#include "core/FilesPlace.h"

#include "core/FileDescriptor.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace core {
namespace {

// A shipped settings file is a few hundred bytes; anything this large is not one.
constexpr std::size_t kLargestShippedFile = 1 << 20;

std::string Said(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

bool InGroup(gid_t group) {
    if (group == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

// Every missing folder of `path` made, each for the user alone.
bool MakeFolders(const std::string& path) {
    for (std::string::size_type at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Six letters or digits: the temporary names the settings writer makes and
// clears away at start-up are the file's name, a dot and six of these.
std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned long mix =
            static_cast<unsigned long>(::getpid()) * 2654435761UL ^ static_cast<unsigned long>(std::rand());
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 5);
    }
    std::string out;
    for (unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

bool ReadShipped(const std::string& shipped, std::string* bytes, std::string* problem) {
    const std::string what = "the settings file the program ships with, " + shipped;
    FileDescriptor in(::open(shipped.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!in.ok()) {
        *problem = Said(what + ", cannot be read");
        return false;
    }
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = what + ", is not a settings file";
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *problem = Said(what + ", cannot be read");
            return false;
        }
        if (n == 0) return true;
        bytes->append(buffer, static_cast<size_t>(n));
        if (bytes->size() > kLargestShippedFile) {
            *problem = what + ", is not a settings file";
            return false;
        }
    }
}

// Gives the finished copy its name, unless something has taken that name in
// the meantime (another copy of the program starting at the same moment).
// Returns 0, EEXIST, or the failure's errno.
int NameWithoutReplacing(int dir, const std::string& temporary) {
    if (::renameat2(dir, temporary.c_str(), dir, kSettingsName, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename without replacing: a second link
    // fails just the same when the name is taken.
    if (::linkat(dir, temporary.c_str(), dir, kSettingsName, 0) != 0) return errno;
    ::unlinkat(dir, temporary.c_str(), 0);
    return 0;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    // Root passes the check above for any folder on a writable file system;
    // the mode says whether the folder is meant to be written by this user.
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

std::string ConfigHome(const char* xdgConfigHome, const char* home) {
    // A relative path in the variable is not a usable one: it is ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return {};
}

bool CopyShippedSettings(const std::string& shipped, const std::string& folder, std::string* problem) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) {
        *problem = Said("the settings folder " + folder + " cannot be opened");
        return false;
    }
    // Anything under the name, a link included (whether or not it leads
    // anywhere), is the user's own and stays as it is.
    struct stat existing {};
    if (::fstatat(dir.get(), kSettingsName, &existing, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno != ENOENT) {
        *problem = Said("the settings file in " + folder + " cannot be looked at");
        return false;
    }

    std::string bytes;
    if (!ReadShipped(shipped, &bytes, problem)) return false;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = std::string(kSettingsName) + "." + RandomSuffix();
        fd = ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *problem = Said("no settings file can be made in " + folder);
        return false;
    }
    FileDescriptor out(fd);
    // The mode asked for at creation passes through the umask: set it outright.
    if (::fchmod(out.get(), 0600) != 0 || !WriteAll(out.get(), bytes) || ::fsync(out.get()) != 0) {
        *problem = Said("the settings file in " + folder + " cannot be written");
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return false;
    }
    const int named = NameWithoutReplacing(dir.get(), temporary);
    if (named != 0) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        if (named == EEXIST) return true;  // another copy made it first: that one stays
        errno = named;
        *problem = Said("the settings file in " + folder + " cannot be given its name");
        return false;
    }
    ::fsync(dir.get());
    return true;
}

FilesPlace ChooseFilesPlace(const std::string& programFolder, const std::string& configHome) {
    FilesPlace place;
    struct stat mark {};
    const bool installed = ::lstat((programFolder + "/" + kInstalledMark).c_str(), &mark) == 0;
    if (!installed && FolderWritable(programFolder)) {
        place.folder = programFolder;
        place.settingsFile = programFolder + "/" + kSettingsName;
        return place;
    }

    place.perUser = true;
    if (configHome.empty()) {
        place.problem = "there is no home folder to keep your settings in (neither XDG_CONFIG_HOME nor HOME is set)";
        return place;
    }
    const std::string folder = configHome + "/" + kUserFolderName;
    if (!MakeFolders(folder)) {
        place.problem = Said("your settings folder " + folder + " cannot be made");
        return place;
    }
    // The folder must be this user's: in anyone else's, they could put a
    // settings file of their own, with a password they know, in its place.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!dir.ok() || ::fstat(dir.get(), &st) != 0) {
        place.problem = Said("your settings folder " + folder + " cannot be opened");
        return place;
    }
    if (st.st_uid != ::geteuid()) {
        place.problem = "your settings folder " + folder + " belongs to another user";
        return place;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) ::fchmod(dir.get(), st.st_mode & 0700);

    place.folder = folder;
    place.settingsFile = folder + "/" + kSettingsName;
    CopyShippedSettings(programFolder + "/" + kSettingsName, folder, &place.problem);
    return place;
}

FilesPlace FilesPlaceForThisRun(const std::string& programFolder) {
    const char* home = std::getenv("HOME");
    std::string passwdHome;
    if (!home || home[0] != '/') {
        if (const struct passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) passwdHome = entry->pw_dir;
        home = passwdHome.c_str();
    }
    return ChooseFilesPlace(programFolder, ConfigHome(std::getenv("XDG_CONFIG_HOME"), home));
}

}  // namespace core
