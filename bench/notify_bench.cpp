// The cost of handing one event to a handler through the program's
// application object, whose notify runs every handler as a guarded step:
// nanoseconds and heap allocations per event, over many events sent to an
// object that does nothing with them.
// Usage: notify_bench [EVENTS]   (QT_QPA_PLATFORM=offscreen needs no display)
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "program/Application.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Every allocation of the process is counted.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    const long events = argc > 1 ? std::atol(argv[1]) : 1000000;
    int qtArgc = 1;
    app::Application application(qtArgc, argv);
    QObject receiver;
    QEvent event(QEvent::User);

    const long allocationsBefore = g_allocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < events; ++i) QCoreApplication::sendEvent(&receiver, &event);
    const auto t1 = std::chrono::steady_clock::now();
    const long allocations = g_allocations.load() - allocationsBefore;

    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
    std::printf("events=%ld ns_per_event=%.1f allocations_per_event=%.2f\n", events, ns / double(events),
                double(allocations) / double(events));
    return 0;
}
