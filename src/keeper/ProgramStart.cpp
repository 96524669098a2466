/*
 * Handles the processes and signals around a restart. DetachFromProgram() turns the keeper's
 * signals into a descriptor to read, and the mask it sets is inherited by later children. Both
 * functions that fork return without waiting, so the caller reaps the children.
 */
#include "keeper/ProgramStart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "lockengine/KeeperProtocol.h"

namespace keeper {

int DetachFromProgram() {
    ::setsid();
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    // Blocked before signalfd() reads them; otherwise SIGTERM would still take its default action.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

pid_t StartProgramLocked(const char* program, int* socket) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: the program, handed its end of the new pair.
        sigset_t none;
        // A signal mask survives execl(), so the program would otherwise start with SIGTERM
        // blocked.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::fcntl(pair[1], F_SETFD, 0);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", pair[1]);
        ::setenv(kSocketVariable, fd, 1);
        ::execl(program, program, kLockedSwitch, static_cast<char*>(nullptr));
        // Reached only when execl() fails; the parent already has a pid and learns of it as exit
        // status 127.
        _exit(127);
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return -1;
    }
    *socket = pair[0];
    return pid;
}

void ClearLockedHint() {
    if (::fork() == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("busctl", "busctl", "call", "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                 "org.freedesktop.login1.Session", "SetLockedHint", "b", "false", static_cast<char*>(nullptr));
        _exit(127);
    }
}

}  // namespace keeper
