#include "keeper/SessionUnlock.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace keeper {
namespace {

// sd-bus is loaded only when the keeper comes to hold a lock alone: linked,
// libsystemd and the libraries it needs would add most of a megabyte to what
// the keeper keeps resident all day, for a moment that may never come.
// elogind's copy of it serves as well.
// clang-format off: one call a line
#define KTVR_SD_BUS_CALLS(X)          \
    X(sd_bus_open_system)             \
    X(sd_bus_flush_close_unref)       \
    X(sd_bus_get_fd)                  \
    X(sd_bus_get_events)              \
    X(sd_bus_get_timeout)             \
    X(sd_bus_process)                 \
    X(sd_bus_add_match_async)         \
    X(sd_bus_match_signal_async)      \
    X(sd_bus_call_method_async)       \
    X(sd_bus_message_read)            \
    X(sd_bus_message_is_method_error) \
    X(sd_bus_message_get_sender)      \
    X(sd_bus_message_get_path)
// clang-format on

struct SdBus {
#define KTVR_SD_BUS_POINTER(name) decltype(&::name) name = nullptr;
    KTVR_SD_BUS_CALLS(KTVR_SD_BUS_POINTER)
#undef KTVR_SD_BUS_POINTER
    bool loaded = false;
};

const SdBus& sd() {
    static const SdBus api = [] {
        SdBus a;
        for (const char* library : {"libsystemd.so.0", "libelogind.so.0"}) {
            void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
            if (!handle) continue;
            bool all = true;
#define KTVR_SD_BUS_FIND(name) all = (a.name = reinterpret_cast<decltype(a.name)>(::dlsym(handle, #name))) && all;
            KTVR_SD_BUS_CALLS(KTVR_SD_BUS_FIND)
#undef KTVR_SD_BUS_FIND
            if (all) {
                a.loaded = true;
                return a;
            }
            a = SdBus{};
            ::dlclose(handle);
        }
        return a;
    }();
    return api;
}

constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kManagerPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";

}  // namespace

SessionUnlock::~SessionUnlock() { close(); }

void SessionUnlock::close() {
    // The slots of the matches and calls are floating: they go with the bus.
    if (bus_) sd().sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
}

bool SessionUnlock::start() {
    if (bus_) return true;
    if (!sd().loaded || sd().sd_bus_open_system(&bus_) < 0) {
        bus_ = nullptr;
        return false;
    }
    // Who owns the login manager's name now, and whenever that changes.
    const bool asked =
        sd().sd_bus_add_match_async(bus_, nullptr,
                                    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                    "arg0='org.freedesktop.login1'",
                                    onOwnerChanged, nullptr, this) >= 0 &&
        sd().sd_bus_call_method_async(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetNameOwner", onOwner, this, "s", kLogin) >= 0;
    const char* id = std::getenv("XDG_SESSION_ID");
    const bool session =
        id && *id ? sd().sd_bus_call_method_async(bus_, nullptr, kLogin, kManagerPath, kManager, "GetSession",
                                                  onSession, this, "s", id) >= 0
                  : sd().sd_bus_call_method_async(bus_, nullptr, kLogin, kManagerPath, kManager, "GetSessionByPID",
                                                  onSession, this, "u", std::uint32_t(::getpid())) >= 0;
    if (!asked || !session) {
        close();
        return false;
    }
    return true;
}

int SessionUnlock::fd() const { return bus_ ? sd().sd_bus_get_fd(bus_) : -1; }

short SessionUnlock::events() const {
    const int e = bus_ ? sd().sd_bus_get_events(bus_) : 0;
    return short(e < 0 ? 0 : e);
}

int SessionUnlock::timeoutMs() const {
    std::uint64_t until = 0;
    if (!bus_ || sd().sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) return -1;
    if (until == 0) return 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1'000'000u + std::uint64_t(now.tv_nsec) / 1000u;
    return until <= nowUs ? 0 : int((until - nowUs + 999) / 1000);
}

bool SessionUnlock::process() {
    while (bus_) {
        const int r = sd().sd_bus_process(bus_, nullptr);
        if (r < 0) close();  // the bus went: nothing more to hear
        if (r <= 0) break;
    }
    return unlock_;
}

int SessionUnlock::onOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    // Only the bus itself tells who owns a name.
    const char* sender = sd().sd_bus_message_get_sender(m);
    if (!sender || std::string(sender) != "org.freedesktop.DBus") return 0;
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd().sd_bus_message_read(m, "sss", &name, &before, &after) >= 0 && std::string(name) == kLogin)
        static_cast<SessionUnlock*>(self)->owner_ = after;
    return 0;
}

int SessionUnlock::onOwner(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* owner = nullptr;
    if (!sd().sd_bus_message_is_method_error(m, nullptr) && sd().sd_bus_message_read(m, "s", &owner) >= 0)
        static_cast<SessionUnlock*>(self)->owner_ = owner;
    return 0;
}

int SessionUnlock::onSession(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* me = static_cast<SessionUnlock*>(self);
    const char* path = nullptr;
    if (sd().sd_bus_message_is_method_error(m, nullptr) || sd().sd_bus_message_read(m, "o", &path) < 0) return 0;
    me->session_ = path;
    // Matched on the path alone: whoever sent it is looked at when it comes,
    // against the owner of the login manager's name at that moment.
    sd().sd_bus_match_signal_async(me->bus_, nullptr, nullptr, path, "org.freedesktop.login1.Session", "Unlock",
                                   onUnlock, nullptr, me);
    return 0;
}

int SessionUnlock::onUnlock(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* me = static_cast<SessionUnlock*>(self);
    const char* sender = sd().sd_bus_message_get_sender(m);
    const char* path = sd().sd_bus_message_get_path(m);
    // A signal sent straight to the keeper's connection passes no match rule
    // of the bus: the sender and the path are what tell.
    if (sender && path && !me->owner_.empty() && me->owner_ == sender && me->session_ == path) me->unlock_ = true;
    return 0;
}

}  // namespace keeper
