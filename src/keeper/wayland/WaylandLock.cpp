/*
 * Holds the session lock through ext-session-lock-v1: it puts a lock surface on the outputs the
 * compositor announces, draws the current screen model there, and hands keys and left clicks to a
 * Listener. connect() comes first and binds the globals; lock() asks for the lock, and the answer
 * arrives later as a locked or finished event. The caller's loop does the rest, with beforePoll()
 * ahead of each poll and afterPoll() behind it, since the event callbacks run in their dispatches
 * and in the roundtrips of connect() and unlock(). The callbacks share lock_, locked_, links_ and
 * book_, whose answers decide when a surface is made or drawn.
 */
#include "keeper/wayland/WaylandLock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/input-event-codes.h>

#include "ext-session-lock-v1-client-protocol.h"
#include "keeper/screen/Painter.h"

namespace keeper::wayland {

// One output and, while a lock is asked for or held, the surface covering it. Its address is the
// listener data of both the output and the lock surface, so links_ holds it by unique_ptr: the map
// may change while the Link stays where it is.
struct WaylandLock::Link {
    WaylandLock* lock = nullptr;
    std::uint32_t name = 0;
    wl_output* output = nullptr;
    // The version bound, not the one offered: it decides in the destructor how the output may be
    // given back.
    std::uint32_t outputVersion = 0;
    wl_surface* surface = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    // The lock is over: its surface goes with it.
    void dropSurface() {
        // The lock surface is a role on the wl_surface, so it goes first. Clearing both pointers
        // lets this run twice and lets addSurface() make new ones for a later lock.
        if (lockSurface) ext_session_lock_surface_v1_destroy(lockSurface);
        if (surface) wl_surface_destroy(surface);
        lockSurface = nullptr;
        surface = nullptr;
    }
    ~Link() {
        dropSurface();
        if (output) {
            // The release request exists from version 3 on; for an older output only the local
            // proxy can be destroyed.
            if (outputVersion >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(output);
            else wl_output_destroy(output);
        }
    }
};

namespace {

// Binds at the lower of the two versions, as asking for more than is offered is a protocol error:
// offered 6 and wanted 4 gives 4, offered 3 and wanted 4 gives 3. T must be the type that
// `interface` describes, since the cast checks nothing.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

// The callbacks from here on only unpack their arguments. `data` is what was given to
// add_listener: the WaylandLock itself, or a Link for the events of an output or a lock surface.
void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    static_cast<WaylandLock*>(data)->global(name, interface, version);
}
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandLock*>(data)->globalRemoved(name);
}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Events of no interest still need a function, because libwayland aborts on a null entry in a
// listener.
void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      const char*, const char*, std::int32_t) {}
void OnOutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output*, std::int32_t scale) {
    auto* link = static_cast<WaylandLock::Link*>(data);
    link->lock->outputScale(link, scale);
}
void OnOutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputText, OnOutputText};

void OnConfigure(void* data, ext_session_lock_surface_v1*, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
    auto* link = static_cast<WaylandLock::Link*>(data);
    link->lock->configured(link, serial, width, height);
}
const ext_session_lock_surface_v1_listener kLockSurfaceListener = {OnConfigure};

void OnLocked(void* data, ext_session_lock_v1*) { static_cast<WaylandLock*>(data)->lockedEvent(); }
void OnFinished(void* data, ext_session_lock_v1*) { static_cast<WaylandLock*>(data)->finishedEvent(); }
const ext_session_lock_v1_listener kLockListener = {OnLocked, OnFinished};

void OnCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<WaylandLock*>(data)->seatCapabilities(capabilities);
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    static_cast<WaylandLock*>(data)->keymap(format, fd, size);
}
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    static_cast<WaylandLock*>(data)->key(key, state);
}
void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                 std::uint32_t locked, std::uint32_t group) {
    static_cast<WaylandLock*>(data)->modifiers(depressed, latched, locked, group);
}
// The seat's repeat rate: a password entry does without repeated keys.
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeatInfo};

// Positions come as 24.8 fixed point in the surface's logical pixels: a raw 25728 is 100.5.
void OnPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    static_cast<WaylandLock*>(data)->pointerEnter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<WaylandLock*>(data)->pointerLeave();
}
void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    static_cast<WaylandLock*>(data)->pointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
    static_cast<WaylandLock*>(data)->pointerButton(button, state);
}
void OnPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The entries follow the protocol's event order. The last one, for finer wheel steps, has the same
// signature as the discrete one and belongs to a seat version above the 7 bound here.
const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave,      OnPointerMotion,   OnPointerButton,       OnPointerAxis,
    OnPointerFrame, OnPointerAxisSource, OnPointerAxisStop, OnPointerAxisDiscrete, OnPointerAxisDiscrete};

// The compositor holds its own reference to a buffer's memory: once it has
// let the buffer go, nothing of it is needed.
void OnBufferRelease(void*, wl_buffer* buffer) { wl_buffer_destroy(buffer); }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

}  // namespace

// Both references must outlive this object. ProgramKeeper declares its entry_ before its lock_, so
// the entry is destroyed after it.
WaylandLock::WaylandLock(PasswordEntry& entry, Listener& listener) : entry_(entry), listener_(listener) {}

WaylandLock::~WaylandLock() {
    // A read announced by beforePoll() has to be withdrawn before the connection goes. The proxies
    // follow, and the disconnect comes last because they all belong to the display.
    if (reading_) wl_display_cancel_read(display_);
    links_.clear();
    dropKeymap();
    if (xkb_) xkb_context_unref(xkb_);
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    // A lock that was locked may only be ended by the password: after that,
    // only this process's own record of it goes.
    if (lock_ && locked_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
    else if (lock_) ext_session_lock_v1_destroy(lock_);
    if (manager_) ext_session_lock_manager_v1_destroy(manager_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
}

// Returns kUnlocked when a lock can be asked for. kNoLockProtocol is kept apart from kFailed
// because the connection still works then: ProgramKeeper goes on polling it and refuses locks with
// a reason of their own. What was opened before a failure stays until the destructor.
int WaylandLock::connect() {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        std::fprintf(stderr, "ktvr-keeper: no Wayland display could be opened\n");
        return kFailed;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then what binding them brought (outputs' scales, the
    // seat's capabilities and keymap).
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        std::fprintf(stderr, "ktvr-keeper: the Wayland display closed\n");
        return kFailed;
    }
    if (!manager_) {
        std::fprintf(stderr,
                     "This Wayland compositor does not offer the session lock protocol (ext-session-lock-v1): "
                     "the session cannot be locked.\n");
        return kNoLockProtocol;
    }
    if (!compositor_ || !shm_) {
        std::fprintf(stderr, "ktvr-keeper: the Wayland compositor offers no surfaces or shared memory\n");
        return kFailed;
    }
    return kUnlocked;
}

void WaylandLock::global(std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 is enough for wl_surface_set_buffer_scale, which draw() uses and which came
        // with version 3.
        compositor_ = Bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm_ = Bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0) {
        manager_ =
            Bind<ext_session_lock_manager_v1>(registry_, name, &ext_session_lock_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
        // The first seat's keyboard: one password entry, one keymap.
        seat_ = Bind<wl_seat>(registry_, name, &wl_seat_interface, version, 7);
        wl_seat_add_listener(seat_, &kSeatListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto link = std::make_unique<Link>();
        link->lock = this;
        link->name = name;
        link->outputVersion = version < 3 ? version : 3;
        link->output = Bind<wl_output>(registry_, name, &wl_output_interface, version, 3);
        wl_output_add_listener(link->output, &kOutputListener, link.get());
        Link* added = link.get();
        // Stored before book_ hears of the name, so that a name in book_ has its Link in links_.
        links_[name] = std::move(link);
        // An output that comes while locked is covered at once.
        if (book_.add(name)) addSurface(added);
    }
}

void WaylandLock::globalRemoved(std::uint32_t name) {
    // Globals other than outputs are announced here too; a false from book_ leaves links_ alone.
    // Erasing the Link destroys its surface and output.
    if (!book_.remove(name)) return;
    links_.erase(name);
}

void WaylandLock::outputScale(Link* link, std::int32_t scale) {
    // A scale may arrive before there is a lock, as during connect(). book_ keeps it, and draw()
    // returns at once for want of a surface.
    if (book_.setScale(link->name, scale)) draw(link);
}

void WaylandLock::addSurface(Link* link) {
    // No lock object means nothing to attach a surface to, and a second lock surface for the same
    // output would be a protocol error. Nothing is drawn yet: the picture waits for the first
    // configure event.
    if (!lock_ || link->surface) return;
    link->surface = wl_compositor_create_surface(compositor_);
    link->lockSurface = ext_session_lock_v1_get_lock_surface(lock_, link->surface, link->output);
    ext_session_lock_surface_v1_add_listener(link->lockSurface, &kLockSurfaceListener, link);
}

void WaylandLock::configured(Link* link, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
    // The acknowledgement must precede the commit in draw(), which answers this configure. It is
    // sent even when book_ sees no need to draw.
    ext_session_lock_surface_v1_ack_configure(link->lockSurface, serial);
    if (book_.configure(link->name, width, height)) draw(link);
}

// A fresh buffer a frame: drawn, handed over, and freed when let go.
void WaylandLock::draw(Link* link) {
    if (!link->surface) return;
    const Placement placement = book_.placement(link->name);
    const int width = placement.bufferWidth(), height = placement.bufferHeight();
    if (width <= 0 || height <= 0) return;
    // Four bytes a pixel. An output of 1920x1080 at scale 2 gives a 3840x2160 buffer, a stride of
    // 15360 and 33177600 bytes.
    const int stride = width * 4;
    const std::size_t size = std::size_t(stride) * std::size_t(height);
    const int fd = memfd_create("ktvr-lock", MFD_CLOEXEC);
    // A frame that cannot be made is skipped without a commit, so the surface keeps what it last
    // showed.
    if (fd < 0) return;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return;
    }
    // Shared, because the compositor reads the same memory through the descriptor; with a private
    // mapping it would see none of the drawing.
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return;
    }
    Paint(static_cast<std::uint8_t*>(pixels), stride, model_, placement);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, std::int32_t(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
    // sending, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &kBufferListener, nullptr);
    // The scale takes effect with the same commit as the buffer, so a 3840 pixel wide buffer at
    // scale 2 still covers 1920 logical pixels.
    wl_surface_set_buffer_scale(link->surface, placement.outputScale());
    wl_surface_attach(link->surface, buffer, 0, 0);
    wl_surface_damage(link->surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(link->surface);
}

void WaylandLock::drawAll() {
    for (auto& [name, link] : links_)
        if (book_.find(name) && book_.find(name)->configured()) draw(link.get());
}

void WaylandLock::lockedEvent() {
    // From here on unlock() and the destructor have to end the lock in another way than one merely
    // asked for.
    locked_ = true;
    std::fprintf(stderr, "ktvr-keeper: the session is locked\n");
    listener_.lockLocked();
}

void WaylandLock::finishedEvent() {
    if (locked_) std::fprintf(stderr, "ktvr-keeper: the compositor ended the lock\n");
    else
        std::fprintf(stderr,
                     "ktvr-keeper: the compositor refused the lock (another lock client may hold it); "
                     "the session is not locked by KTVR\n");
    // Nothing of it is left to end: only this process's record of it goes.
    if (lock_) ext_session_lock_v1_destroy(lock_);
    lock_ = nullptr;
    locked_ = false;
    for (auto& [name, link] : links_) link->dropSurface();
    book_.unlock();
    // Told last, when lock_ is null and the surfaces are gone, so a lock() called from the
    // listener starts afresh.
    listener_.lockFinished();
}

void WaylandLock::seatCapabilities(std::uint32_t capabilities) {
    // The event carries the full set of capabilities each time, so a missing bit means that the
    // device has gone.
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!hasKeyboard && keyboard_) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!hasPointer && pointer_) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
        // A released pointer sends no leave event, so the surface it was over is forgotten here.
        pointerSurface_ = nullptr;
    }
}

void WaylandLock::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // The mapping must be private: from seat version 7 on, a shared one may fail.
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The entry builds its own keyboard state from the text. The one made below serves
            // only to give the listener keysyms and text, and is tried even if the entry cannot
            // read the layout.
            if (!entry_.startWithKeymap(static_cast<const char*>(text), size))
                std::fprintf(stderr, "ktvr-keeper: the keyboard's layout cannot be read\n");
            // Dropped before compiling, so a layout that fails to compile leaves state_ null:
            // key() then still passes keycodes on, with keysym 0 and no text.
            dropKeymap();
            if (!xkb_) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // The text may end in a NUL, which is no part of it.
            const char* keymapText = static_cast<const char*>(text);
            const std::size_t length = strnlen(keymapText, size);
            if (xkb_)
                keymap_ = xkb_keymap_new_from_buffer(xkb_, keymapText, length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (keymap_) state_ = xkb_state_new(keymap_);
            munmap(text, size);
        }
    }
    // The descriptor belongs to this process and is closed on every path, also for a format that
    // is not used.
    close(fd);
}

void WaylandLock::dropKeymap() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
}

void WaylandLock::key(std::uint32_t key, std::uint32_t state) {
    // Keys count only while a lock is asked for or held; unlock() clears lock_ before its
    // roundtrip, so keys dispatched there are dropped.
    if (!lock_) return;
    // An evdev code; XKB's keycodes are 8 above.
    const std::uint32_t keycode = key + 8;
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    std::uint32_t keysym = 0;
    std::string text;
    if (press && state_) {
        keysym = xkb_state_key_get_one_sym(state_, keycode);
        char utf8[64];
        const int n = xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
        // xkbcommon returns the full length even if it had to cut the text, so 64 or more means a
        // truncated result, and the text stays empty.
        if (n > 0 && std::size_t(n) < sizeof utf8) text.assign(utf8, std::size_t(n));
    }
    listener_.keyOnLock(keycode, press, keysym, text);
}

void WaylandLock::modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    entry_.modifiers(depressed, latched, locked, group);
    // Modifiers come from the compositor rather than from counting key events. Its group is the
    // effective layout and goes in as the locked one, with the other two layout arguments at 0.
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandLock::pointerEnter(wl_surface* surface, double x, double y) {
    pointerSurface_ = surface;
    pointerX_ = x;
    pointerY_ = y;
}

void WaylandLock::pointerLeave() { pointerSurface_ = nullptr; }

void WaylandLock::pointerMotion(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
}

void WaylandLock::pointerButton(std::uint32_t button, std::uint32_t state) {
    // The surface is null after a leave, or when the compositor named one already destroyed here.
    if (!lock_ || !pointerSurface_ || button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
    for (const auto& [name, link] : links_) {
        if (link->surface != pointerSurface_) continue;
        const Placement placement = book_.placement(name);
        const int scale = placement.outputScale();
        int x = 0, y = 0;
        // designPoint() takes buffer pixels, so the logical position is scaled up first: 100.5 at
        // scale 2 becomes 201. A click outside the design reaches nobody.
        if (placement.designPoint(int(pointerX_ * scale), int(pointerY_ * scale), &x, &y)) listener_.clickOnLock(x, y);
        return;
    }
}

void WaylandLock::show(const ScreenModel& model) {
    // An unchanged model costs no new buffers. A changed one is kept even with no surface to draw
    // on, so show() may come before lock(), as ProgramKeeper does it.
    if (model == model_) return;
    model_ = model;
    drawAll();
}

void WaylandLock::lock() {
    // A second call while a lock is asked for or held does nothing. Success is not known on
    // return: lockedEvent() or finishedEvent() tells it.
    if (lock_ || !manager_) return;
    lock_ = ext_session_lock_manager_v1_lock(manager_);
    ext_session_lock_v1_add_listener(lock_, &kLockListener, this);
    // Relies on book_ and links_ holding the same names: for an unknown one, operator[] would add
    // an empty entry and addSurface() would get a null pointer.
    for (const std::uint32_t name : book_.lock()) addSurface(links_[name].get());
    wl_display_flush(display_);
}

void WaylandLock::unlock() {
    if (!lock_) return;
    if (locked_) {
        ext_session_lock_v1_unlock_and_destroy(lock_);
    } else {
        // Not locked yet: the lock asked for is taken back.
        ext_session_lock_v1_destroy(lock_);
    }
    lock_ = nullptr;
    locked_ = false;
    for (auto& [name, link] : links_) link->dropSurface();
    book_.unlock();
    // The compositor has the unlock before anything else happens: an end
    // without it would leave the session locked.
    wl_display_roundtrip(display_);
}

int WaylandLock::fd() const { return display_ ? wl_display_get_fd(display_) : -1; }

// Each true return must be followed by afterPoll(), even if poll() was interrupted, because
// libwayland wants a prepared read either done or cancelled.
bool WaylandLock::beforePoll() {
    if (!display_) return false;
    // Preparing fails while events are still queued, so they are dispatched first; otherwise
    // poll() could sleep on events already read. No read is held during the dispatch, so a handler
    // may call unlock(), whose roundtrip reads for itself.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return false;
    reading_ = true;
    // EAGAIN means that the socket is full: the rest stays queued for a later flush. Other errors
    // mean the connection is lost.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        reading_ = false;
        return false;
    }
    return true;
}

bool WaylandLock::afterPoll(short revents) {
    if (!reading_) return display_ != nullptr;
    // Cleared before the dispatch below, whose handlers may start a roundtrip, and so that the
    // destructor does not cancel a read already finished.
    reading_ = false;
    // With input present the read goes first even if a hang-up is flagged as well, so the last
    // events sent are not lost.
    if (revents & POLLIN) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return wl_display_dispatch_pending(display_) >= 0;
}

}  // namespace keeper::wayland
