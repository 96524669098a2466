#include "core/x11/SelectionWatch.h"

#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace core::x11 {
namespace {

// A reply handed over by xcb, freed once whatever path leaves the scope.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace

xcb_atom_t ScreenSelectionAtom(xcb_connection_t* c, const char* prefix, int screenNumber) {
    char name[64];
    const int length = std::snprintf(name, sizeof name, "%s%d", prefix, screenNumber);
    if (length <= 0 || std::size_t(length) >= sizeof name) return XCB_NONE;
    Reply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(length), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    if (selection == XCB_NONE) return XCB_NONE;
    Reply<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)};
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

bool SelectionOwned(xcb_connection_t* c, xcb_atom_t selection) { return SelectionOwner(c, selection) != XCB_NONE; }

bool SelectionWatch::open(xcb_connection_t* c) {
    if (firstEvent_) return true;
    c_ = c;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return false;
    // The version is asked first, or the server answers nothing else.
    Reply<xcb_xfixes_query_version_reply_t> v{
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)};
    if (!v || v->major_version < 2) return false;
    firstEvent_ = xfixes->first_event;
    return true;
}

void SelectionWatch::watch(xcb_window_t root, xcb_atom_t selection, bool on) {
    if (!firstEvent_ || selection == XCB_NONE) return;
    xcb_xfixes_select_selection_input(c_, root, selection,
                                      on ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE
                                         : 0);
    if (on) selection_ = selection;
    else if (selection == selection_) selection_ = XCB_NONE;
}

bool SelectionWatch::ownerChanged(const xcb_generic_event_t* event, bool* owned, xcb_window_t* owner) const {
    if (!firstEvent_ || selection_ == XCB_NONE ||
        (event->response_type & ~0x80) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    *owned = notify->owner != XCB_NONE;
    if (owner) *owner = notify->owner;
    return true;
}

}  // namespace core::x11
