/*
 * Carries a signal from its handler to the event loop: the handler writes the number as one byte
 * into a pipe, and a notifier on the read end hands it to the callback. Watching opens the pipe
 * before it installs the handlers; stopping puts the old handlers back before it closes the pipe.
 * With no pipe open, a signal gets its default handling.
 */
#include "services/guard/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>   // for fcntl
#include <unistd.h>  // for pipe2, read, write

#include <atomic>
#include <cerrno>
#include <iterator>
#include <utility>
#include <csignal>
#include <memory>

namespace platform {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Lock-free, so the handler may read it on any thread.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
int g_readEnd = -1;
struct sigaction g_saved[std::size(kEndSignals)];
bool g_watching[std::size(kEndSignals)] = {};
std::unique_ptr<QSocketNotifier> g_notifier;
std::function<void(int)> g_onRequest;

void onEndSignal(int signal) {
    // The signal is blocked while its handler runs, so the raise takes effect, with the default
    // action, once the handler returns.
    if (!RequestEndFromSignal(signal)) {
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

void drain() {
    unsigned char signal = 0;
    // The read end does not block: the loop ends when the pipe is empty, and two waiting bytes
    // give two calls.
    while (::read(g_readEnd, &signal, 1) == 1)
        if (g_onRequest) g_onRequest(signal);
}

}  // namespace

bool RequestEndFromSignal(int signal) {
    const int fd = g_writeEnd.load();
    if (fd < 0) return false;
    // The interrupted code may be about to look at errno, so the handler must leave it as it was.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds requests that the event loop will read: this
    // one is as good as delivered.
    const bool delivered = ::write(fd, &byte, 1) == 1 || errno == EAGAIN;
    errno = saved;
    return delivered;
}

void WatchEndSignals(std::function<void(int)> onRequest) {
    g_onRequest = std::move(onRequest);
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
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction old {};
        ::sigaction(kEndSignals[i], nullptr, &old);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        // A repeated call must not save again: the current action is then onEndSignal itself, and
        // stopping would restore that.
        if (!g_watching[i]) g_saved[i] = old;
        g_watching[i] = true;
        ::sigaction(kEndSignals[i], &action, nullptr);
    }
}

void StopWatchingEndSignals() {
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (std::exchange(g_watching[i], false)) ::sigaction(kEndSignals[i], &g_saved[i], nullptr);
    g_onRequest = nullptr;
    g_notifier.reset();
    if (g_readEnd >= 0) {
        const int writeEnd = g_writeEnd.exchange(-1);
        ::close(writeEnd);
        ::close(g_readEnd);
        g_readEnd = -1;
    }
}

}  // namespace platform
