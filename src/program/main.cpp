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
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "program/Launch.h"
#include "ktvr/Version.h"
#include "lockengine/KeeperProtocol.h"
#include "core/FilesPlace.h"
#include "core/StoredPassword.h"
#include "core/Text.h"
#include "lockengine/DesktopKind.h"
#include "lockengine/KeeperProcess.h"
#include "services/session/LockRequest.h"
#include "services/session/StartChecks.h"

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

const char kUsage[] =
    "Usage: ktvr [--locked | --lock]\n"
    "KTVR locks the desktop (X11, or a Wayland compositor that offers a session lock)\n"
    "until its password is typed.\n"
    "\n"
    "  --locked    start straight into the lock screen\n"
    "  --lock      have the running copy lock at once, or start locked when none runs\n"
    "  --help      show this help and end\n"
    "  --version   show the program's version and end\n";

// The running copy has the lock request; or, with none, this start goes on
// into the lock screen. A copy that is still starting is given a few seconds
// to open its socket.
bool LockedByRunningCopy() {
    const std::string socket = platform::LockRequestSocket();
    if (socket.empty()) return false;
    for (int tries = 0;; ++tries) {
        // Taking keyboard and pointer may take the running copy a few seconds.
        switch (platform::SendLockRequest(socket, 10'000)) {
            case platform::LockRequestResult::Done: return true;
            case platform::LockRequestResult::Refused:
                std::fprintf(stderr, "ktvr: the running copy could not lock the desktop\n");
                std::exit(1);
            case platform::LockRequestResult::NoAnswer:
                std::fprintf(stderr, "ktvr: the running copy did not answer the lock request\n");
                std::exit(1);
            case platform::LockRequestResult::NoCopy: break;
        }
        if (!platform::ClaimHeldElsewhere()) return false;
        if (tries == 50) {
            std::fprintf(stderr, "ktvr: the running copy does not take lock requests\n");
            std::exit(1);
        }
        ::usleep(100'000);
    }
}

// Every descriptor the hard limit allows, as daemons take them: a lock opens
// a good many (X connections, the keeper's socket, the fonts, the sound), and
// a session started with a low soft limit must not leave it half built. Done
// first, so the keeper and the program inherit it.
// Returns the limit now in force.
rlim_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
    if (limit.rlim_cur >= limit.rlim_max) return limit.rlim_cur;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_max : before;
}

// Tells the keeper the stored password a lock is taken with.
bool SendPassword(int socket, const core::StoredPassword& stored) {
    std::string value = core::ToUtf8(stored.storedValue());
    const bool sent = keeper::SendPassword(socket, value);
    core::Wipe(value);
    return sent;
}

enum class WaylandKeeper { CanLock, NoSessionLock, Missing };

// A Wayland keeper's first message says whether the compositor offers the
// session lock. It is peeked at, not read: the program reads it again.
WaylandKeeper AskWaylandKeeper(int socket) {
    if (socket < 0) return WaylandKeeper::Missing;
    pollfd p{socket, POLLIN, 0};
    char hello[64] = {};
    if (::poll(&p, 1, 2000) != 1 || ::recv(socket, hello, sizeof hello - 1, MSG_PEEK) <= 0)
        return WaylandKeeper::Missing;
    if (std::strcmp(hello, "hello wayland 1") == 0) return WaylandKeeper::CanLock;
    if (std::strcmp(hello, "hello wayland 0") == 0) return WaylandKeeper::NoSessionLock;
    return WaylandKeeper::Missing;
}

}  // namespace

int main(int argc, char* argv[]) {
    const rlim_t descriptors = RaiseDescriptorLimit();
    bool lockedSwitch = false;
    bool lockRequest = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], keeper::kLockedSwitch) == 0) {
            lockedSwitch = true;
        } else if (std::strcmp(argv[i], "--lock") == 0) {
            lockRequest = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("KTVR (ktvr) %s\n", ktvr::kVersion);
            return 0;
        } else {
            std::fprintf(stderr, "ktvr: unknown option '%s' (ktvr --help lists the options)\n", argv[i]);
            return 2;
        }
    }
    // A session that can be locked neither through X nor as a Wayland
    // session (an XWayland server whose compositor is not named, say) is
    // told so at once: a lock there would only look locked. A start by the
    // keeper to take back its lock has been locked.
    // Asked only where it matters: it opens a connection to the X server.
    std::optional<platform::SessionSigns> signs;
    const auto sessionSigns = [&signs]() -> const platform::SessionSigns& {
        if (!signs) signs = platform::SessionSignsHere();
        return *signs;
    };
    const auto x11 = [&] { return platform::LockableThroughX(sessionSigns()); };
    const auto wayland = [&] { return platform::WaylandSession(sessionSigns()); };
    if ((lockRequest || lockedSwitch) && !std::getenv(keeper::kSocketVariable) && !x11() && !wayland()) {
        std::fprintf(stderr, "ktvr: %s\n", platform::kNoLockableDesktop);
        return 1;
    }
    if (lockRequest) {
        if (LockedByRunningCopy()) return 0;
        lockedSwitch = true;
    }
    // A hard limit too low for a lock (a request to a running copy is that
    // copy's to take): refused here, before the keeper or the program takes
    // anything, rather than a lock left half built. A start by the keeper to
    // take back its lock goes on: the keeper holds that lock whatever
    // becomes of this start.
    if (!std::getenv(keeper::kSocketVariable)) {
        const std::string shortfall = platform::DescriptorShortfall(descriptors);
        if (!shortfall.empty()) {
            std::fprintf(stderr, "ktvr: %s\n", shortfall.c_str());
            return 1;
        }
    }
    const std::string program = ThisProgram();
    const std::string folder = platform::FolderOf(program);
    // Beside the program, or for an installed copy in the user's own folder:
    // decided here once, for this process, the keeper and the program alike.
    const core::FilesPlace place = core::FilesPlaceForThisRun(folder);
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
        // Nor where nothing would be held: a locked start has been asked
        // that above, a start locked by its setting is asked last. Nor with
        // a password that no lock is taken with: the program refuses it.
        bool wanted = lockedSwitch ||
                      (core::SettingIsTrue(settings, u"Xchk1") && !platform::RescueStart() && (x11() || wayland()));
        // A Wayland compositor without a session lock is told of at once,
        // before anything is held or the program starts, for a lock asked
        // for here; the program says so in its own window otherwise.
        if (wanted && wayland()) {
            const WaylandKeeper answer = AskWaylandKeeper(keeper.socket);
            if (answer != WaylandKeeper::CanLock && lockedSwitch) {
                std::fprintf(
                    stderr, "ktvr: %s\n",
                    answer == WaylandKeeper::NoSessionLock ? platform::kNoSessionLock : platform::kNoWaylandKeeper);
                return 1;
            }
            wanted = answer == WaylandKeeper::CanLock;
        }
        core::StoredPassword stored;  // none read: damaged
        if (wanted) stored = core::ReadStoredPassword(settings);
        const bool hold = wanted && !stored.isDamaged() && !platform::ClaimHeldElsewhere();
        // The keeper holds the desktop with the password read here, should
        // the program end before its lock screen tells its own.
        if (hold && keeper.socket >= 0 && SendPassword(keeper.socket, stored) &&
            ::send(keeper.socket, "hold", 4, MSG_NOSIGNAL) == 4)
            launch.keeperHolding = 1;
    }

    // In a Wayland session the program's own windows are Wayland windows
    // (Qt's Wayland plugin), or X windows through XWayland where that plugin
    // is not installed; the lock itself is the Wayland keeper's either way.
    // Its widgets are drawn in memory and handed over in shared memory: the
    // GPU buffer integration, which loads the whole OpenGL driver stack
    // (some 50 MiB resident with Mesa's LLVM), is not loaded.
    if (platform::WaylandDisplayNamed() && !std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
        ::setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0);
    }

    const std::string library = folder + "/" KTVR_PROGRAM_LIBRARY;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* entry =
        handle ? reinterpret_cast<decltype(&ktvr_program_main)>(::dlsym(handle, KTVR_PROGRAM_ENTRY)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "ktvr: the program cannot be loaded (%s)\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv, &launch);
}
