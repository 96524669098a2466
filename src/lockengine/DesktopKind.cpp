/*
 * Sorts a session into lockable through X, Wayland or neither, from environment variables and from
 * what the X server answers. SessionSignsHere gathers the signs, asking the server through
 * XServerOn, and the two predicates that take the struct judge it without asking anything further.
 * The server queries are synchronous, each waiting for its reply. A missing reply counts as no
 * sign of XWayland, so XServerOn checks the connection for errors again before it answers Plain.
 */
#include "lockengine/DesktopKind.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

// XCB hands replies over as malloc'd memory, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

// The names a session type or a login manager gives Wayland sessions.
bool WaylandSessionType(std::string_view type) { return type == "wayland" || type == "mir"; }

bool OffersExtension(xcb_connection_t* c, std::string_view name) {
    Owned<xcb_query_extension_reply_t> reply{
        xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(name.size()), name.data()), nullptr)};
    return reply && reply->present;
}

// XWayland names each output it shows the compositor's outputs as
// "XWAYLAND0", "XWAYLAND1", ...; older ones offer no extension to tell by.
bool HasXWaylandOutput(xcb_connection_t* c) {
    // This reply belongs to the connection's own cache and must not be freed, hence a plain
    // pointer and not Owned.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return false;
    Owned<xcb_randr_query_version_reply_t> version{
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr)};
    // The current-resources request below came with RandR 1.3: a server at 1.2 stops here, one at
    // 1.3 goes on.
    if (!version || (version->major_version == 1 && version->minor_version < 3)) return false;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s)) {
        // The current configuration only: asking for a new one would probe
        // the monitors, which takes a real X server a long while.
        Owned<xcb_randr_get_screen_resources_current_reply_t> resources{xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, s.data->root), nullptr)};
        if (!resources) continue;
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        for (int i = 0; i < count; ++i) {
            Owned<xcb_randr_get_output_info_reply_t> info{xcb_randr_get_output_info_reply(
                c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr)};
            if (!info) continue;
            // The name in the reply has no terminating zero, so its length must come from the
            // reply too; the view is valid only while info lives.
            const std::string_view name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                        size_t(xcb_randr_get_output_info_name_length(info.get())));
            if (name.substr(0, 8) == "XWAYLAND") return true;
        }
    }
    return false;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

// Signs left at their defaults are refused, as server starts out Unreachable; an empty session
// type alone refuses nothing.
bool LockableThroughX(const SessionSigns& signs) {
    return signs.server == XServer::Plain && signs.waylandDisplay.empty() && !WaylandSessionType(signs.sessionType) &&
           !WaylandSessionType(signs.loginSessionType);
}

bool WaylandDisplayNamed() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

bool WaylandSession(const SessionSigns& signs) { return !signs.waylandDisplay.empty() && !LockableThroughX(signs); }

bool WaylandSession() { return WaylandDisplayNamed() && WaylandSession(SessionSignsHere()); }

XServer XServerOn(xcb_connection_t* c) {
    if (!c || xcb_connection_has_error(c)) return XServer::Unreachable;
    // The extension takes one round trip; the outputs are walked only when it is absent.
    if (OffersExtension(c, "XWAYLAND") || HasXWaylandOutput(c)) return XServer::XWayland;
    // A connection that broke while it was asked tells nothing.
    return xcb_connection_has_error(c) ? XServer::Unreachable : XServer::Plain;
}

XServer XServerOfDisplay() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const XServer server = XServerOn(c);
    // Needed after a failed connect too: xcb_connect then returns a connection in an error state,
    // not null.
    xcb_disconnect(c);
    return server;
}

SessionSigns SessionSignsHere(xcb_connection_t* connection) {
    SessionSigns signs;
    signs.waylandDisplay = Variable("WAYLAND_DISPLAY");
    signs.sessionType = Variable("XDG_SESSION_TYPE");
    signs.server = connection ? XServerOn(connection) : XServerOfDisplay();
    return signs;
}

}  // namespace platform
