/*
 * Keeps a private X connection that reports raw keys, provided the server grants XInput 2.1 or
 * later. After open succeeds, listen switches the selection on the root window, and handleEvents
 * in the header drains the queue through rawKey and closes a connection that has failed.
 */
#include "keeper/RawKeys.h"

#include <xcb/xinput.h>

#include "lockengine/x11/Display.h"
#include "lockengine/x11/XcbReply.h"

namespace keeper {

RawKeys::~RawKeys() { close(); }

void RawKeys::close() {
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
    listening_ = false;
}

int RawKeys::fd() const { return c_ ? xcb_get_file_descriptor(c_) : -1; }

bool RawKeys::open() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect never returns null: a failed connection is still an object that must be
    // released, hence close.
    if (xcb_connection_has_error(c_)) {
        close();
        return false;
    }
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c_, &xcb_input_id);
    // Before 2.1 no raw event reaches a client while another holds the grab;
    // the version said here is the one the server holds this client to.
    lockengine::x11::XcbReply<xcb_input_xi_query_version_reply_t> version{
        input && input->present ? xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr)
                                : nullptr};
    // A missing extension or failed query leaves version null; 2.0 is refused, 2.1 and 3.0 pass.
    const bool usable =
        version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    if (!usable) {
        close();
        return false;
    }
    // The server assigns this number at run time, so rawKey needs it to recognise XInput's generic
    // events.
    opcode_ = input->major_opcode;
    root_ = lockengine::x11::ScreenOf(c_, screen)->root;
    return true;
}

void RawKeys::listen(bool on) {
    if (!c_ || on == listening_) return;
    listening_ = on;
    // The request expects the mask words right behind their header; the 1 counts those 32-bit
    // words. A zero mask ends the selection.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
             on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u};
    xcb_input_xi_select_events(c_, root_, 1, &select.head);
    // Without the flush the request could stay in xcb's output buffer.
    xcb_flush(c_);
}

bool RawKeys::rawKey(const xcb_generic_event_t* e, std::uint8_t* keycode, bool* press) const {
    if ((e->response_type & ~0x80) != XCB_GE_GENERIC) return false;
    const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
    if (ge->extension != opcode_ ||
        (ge->event_type != XCB_INPUT_RAW_KEY_PRESS && ge->event_type != XCB_INPUT_RAW_KEY_RELEASE))
        return false;
    // Raw presses and releases share one layout, so one cast serves both.
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(e);
    *keycode = std::uint8_t(raw->detail);
    *press = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
    // Raw events that come after the selection ended are of no use.
    return listening_;
}

}  // namespace keeper
