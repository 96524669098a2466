/*
 * Turns signals that ask the program to end into ordinary calls from the Qt event loop. The
 * handler writes the signal's number as one byte into a pipe; a notifier on the read end then runs
 * drain(), which passes each byte to the callback. The detour is needed because a signal handler
 * may make only async-signal-safe calls, such as write.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>   // for fcntl
#include <unistd.h>  // for pipe2, read, write

#include <cerrno>
#include <csignal>
#include <memory>

namespace platform {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
std::unique_ptr<QSocketNotifier> g_notifier;
std::function<void(int)> g_onRequest;

void onEndSignal(int signal) {
    // If the byte cannot be queued, the default action is restored and the signal raised again, so
    // the request to end is not lost.
    if (!RequestEndFromSignal(signal)) {
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

void drain() {
    unsigned char signal = 0;
    // The read end does not block, so an empty pipe ends the loop instead of stalling the event
    // loop.
    while (::read(g_readEnd, &signal, 1) == 1)
        if (g_onRequest) g_onRequest(signal);
}

}  // namespace

bool RequestEndFromSignal(int signal) {
    const int fd = g_writeEnd;
    if (fd < 0) return false;
    // The signal may interrupt code that is about to look at errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const bool written = ::write(fd, &byte, 1) == 1;
    errno = saved;
    return written;
}

void WatchEndSignals(std::function<void(int)> onRequest) {
    g_onRequest = std::move(onRequest);
    // A later call replaces the callback and keeps the existing pipe.
    if (g_readEnd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        g_readEnd = fds[0];
        g_writeEnd = fds[1];
        g_notifier = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
        QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] { drain(); });
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Handlers are installed last, when the pipe is ready; if the pipe could not be made, they are
    // not installed by this call.
    for (int s : kEndSignals) ::sigaction(s, &action, nullptr);
}

void StopWatchingEndSignals() {
    // Handlers go before the pipe, so later signals do not write to a closed descriptor.
    for (int s : kEndSignals) std::signal(s, SIG_DFL);
    g_onRequest = nullptr;
    g_notifier.reset();
    if (g_readEnd >= 0) {
        const int writeEnd = g_writeEnd;
        g_writeEnd = -1;
        ::close(writeEnd);
        ::close(g_readEnd);
        g_readEnd = -1;
    }
}

}  // namespace platform
