#pragma once
// Keys as the X server takes them in, whoever holds the keyboard: XInput 2's
// raw key events, selected on the root window of a connection of the
// keeper's own. They reach the keeper while the program holds the grabs,
// which is how the keeper notices a key pressed at a program that may not
// answer. Selected only while the program holds the lock: idle, nothing
// arrives and nothing wakes the keeper. The connection makes no resource of
// its own, so no other client can have the server close it (XKillClient
// names a client by one of its resources), as it can the cover's.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace keeper {

class RawKeys {
public:
    RawKeys() = default;
    ~RawKeys();
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;

    // Connects to the display of $DISPLAY. False when it cannot, or the
    // server has no XInput 2.2 (raw events during another client's grab).
    bool open();
    // Its connection's descriptor, -1 when not open.
    int fd() const;
    // Raw key presses and releases are sent, or no longer.
    void listen(bool on);

    // Passes each key that came to `onKey(keycode, press)`.
    template <typename OnKey>
    void handleEvents(OnKey&& onKey) {
        if (!c_) return;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            std::uint8_t keycode = 0;
            bool press = false;
            if (rawKey(e, &keycode, &press)) onKey(keycode, press);
            std::free(e);
        }
        if (xcb_connection_has_error(c_)) close();
    }

private:
    bool rawKey(const xcb_generic_event_t* e, std::uint8_t* keycode, bool* press) const;
    void close();
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::uint8_t opcode_ = 0;
    bool listening_ = false;
};

}  // namespace keeper
