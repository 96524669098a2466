#include "lockengine/KeeperProcess.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lockengine/KeeperProtocol.h"

namespace platform {

std::string FolderOf(const std::string& file) {
    const std::string::size_type slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : file.substr(0, slash);
}

KeeperProcess StartKeeper(const std::string& program, const std::string& settingsFile) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return {};
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    const std::string keeper = FolderOf(program) + "/" + keeper::kKeeperName;
    const std::string fd = std::to_string(pair[1]);
    const char* argv[] = {keeper.c_str(), fd.c_str(), program.c_str(), settingsFile.c_str(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::fcntl(pair[1], F_SETFD, 0);
        ::execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return {};
    }
    return {pair[0], pid};
}

}  // namespace platform
