#pragma once
// The keyboard and pointer grabs that hold a lock: attempts that remember
// what the server answered, the take-over from another client's grab window
// with the server held, and their release.
#include <xcb/xcb.h>

#include <cstdint>

namespace lockengine::x11 {

// How the grabs are made: on which window, whether the grabbing client's own
// windows still get their events, and which pointer events come.
struct GrabTarget {
    xcb_window_t window = XCB_NONE;
    bool ownerEvents = false;
    uint16_t pointerEvents = 0;
};

// What the last attempts gave: which grab is held, and the server's answer
// to the last attempt at each (kNoReply when none came).
struct GrabState {
    static constexpr uint8_t kNoReply = 0xFF;
    bool keyboard = false, pointer = false;
    uint8_t keyboardStatus = kNoReply, pointerStatus = kNoReply;

    bool held() const { return keyboard && pointer; }
    // A grab still missing was refused because another client holds one.
    bool heldElsewhere() const {
        return (!keyboard && keyboardStatus == XCB_GRAB_STATUS_ALREADY_GRABBED) ||
               (!pointer && pointerStatus == XCB_GRAB_STATUS_ALREADY_GRABBED);
    }
    // Both ended without a word to us (a grab window unmapped, say).
    void lost() { keyboard = pointer = false; }
};

// One attempt at each grab `state` misses, keyboard first: both requests go
// out before either answer is read. True when both are held.
bool GrabMissing(xcb_connection_t* c, const GrabTarget& target, GrabState& state);

// Takes keyboard and pointer from the client whose grabs are made on
// `theirGrabWindow`: with the server held, that window is unmapped, which
// ends those grabs, and ours are made, so that no other client is served in
// between. `focus`, unless XCB_NONE, gets the keyboard's focus first;
// `mapTheirsAgain` maps their window again before the server is let go.
struct TakeOver {
    xcb_window_t theirGrabWindow = XCB_NONE;
    xcb_window_t focus = XCB_NONE;
    bool mapTheirsAgain = false;
};
bool TakeGrabsOver(xcb_connection_t* c, const GrabTarget& target, const TakeOver& from, GrabState& state);

// Ends both grabs this client holds, and waits until the server has: whoever
// grabs next finds them free.
void ReleaseGrabs(xcb_connection_t* c, GrabState& state);

}  // namespace lockengine::x11
