// ktvr: a screen lock for the desktop.
//
// This small entry loads no Qt. It starts the lock keeper first, and for a
// start straight into the lock screen has it cover the desktop and take the
// keyboard and pointer at once; then it loads the program proper
// (libktvr-program.so beside it), whose start-up takes tens of milliseconds
// more, and runs it. The lock screen takes the desktop over from the keeper.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Launch.h"
#include "keeper/Protocol.h"
#include "keeper/StoredPassword.h"
#include "platform/FilesPlace.h"
#include "platform/KeeperProcess.h"
#include "platform/StartChecks.h"

namespace {

std::string ThisProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

// A keeper that started this program to take back its lock hands over its
// socket in the environment; the variable goes, so nothing started later
// sees it.
int InheritedKeeperSocket() {
    const char* text = std::getenv(keeper::kSocketVariable);
    if (!text) return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    const bool valid = *text && !*end && fd >= 0 && fd <= INT_MAX && ::fcntl(int(fd), F_GETFD) >= 0;
    ::unsetenv(keeper::kSocketVariable);
    if (!valid) return -1;
    ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
}

}  // namespace

int main(int argc, char* argv[]) {
    bool lockedSwitch = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], keeper::kLockedSwitch) == 0) lockedSwitch = true;
    const std::string program = ThisProgram();
    const std::string folder = platform::FolderOf(program);
    // Beside the program, or for an installed copy in the user's own folder:
    // decided here once, for this process, the keeper and the program alike.
    const platform::FilesPlace place = platform::FilesPlaceForThisRun(folder);
    if (place.settingsFile.empty()) {
        std::fprintf(stderr, "ktvr: %s.\n", place.problem.c_str());
        return 1;
    }
    if (!place.problem.empty()) std::fprintf(stderr, "ktvr: %s.\n", place.problem.c_str());
    const std::string& settings = place.settingsFile;

    KtvrLaunch launch{-1, -1, 0, 0, lockedSwitch ? 1 : 0, program.c_str(), settings.c_str()};
    launch.keeperSocket = InheritedKeeperSocket();
    if (launch.keeperSocket >= 0) {
        launch.relaunched = 1;
        launch.keeperHolding = 1;
        launch.startLocked = 1;
    } else if (!program.empty()) {
        const platform::KeeperProcess keeper = platform::StartKeeper(program, settings);
        launch.keeperSocket = keeper.socket;
        launch.keeperPid = keeper.pid;
        // Only for the copy that will lock: a second copy must be able to
        // show its message, and a rescue start its advice.
        // A Wayland session cannot be locked through X: nothing is held there.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* session = std::getenv("XDG_SESSION_TYPE");
        const bool x11 = !(wayland && *wayland) && !(session && std::strcmp(session, "wayland") == 0);
        const bool hold = x11 &&
                          (lockedSwitch || (keeper::SettingIsTrue(settings.c_str(), "Xchk1") &&
                                            !platform::RescueStart())) &&
                          !platform::ClaimHeldElsewhere();
        if (hold && keeper.socket >= 0 &&
            ::send(keeper.socket, "hold", 4, MSG_NOSIGNAL) == 4)
            launch.keeperHolding = 1;
    }

    const std::string library = folder + "/" KTVR_PROGRAM_LIBRARY;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* entry = handle ? reinterpret_cast<decltype(&ktvr_program_main)>(::dlsym(handle, KTVR_PROGRAM_ENTRY))
                         : nullptr;
    if (!entry) {
        std::fprintf(stderr, "ktvr: the program cannot be loaded (%s)\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv, &launch);
}
