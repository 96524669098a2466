// Whether the session's desktop can be locked through X: every sign of a
// Wayland session refuses, the X server's own word included, whatever the
// environment says.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <ostream>

#include "ScopedEnv.h"
#include "lockengine/DesktopKind.h"

namespace {

using platform::XServer;

struct KindCase {
    const char* name;
    const char* waylandDisplay;
    const char* sessionType;
    const char* loginSessionType;
    XServer server;
    bool lockable;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class DesktopKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(DesktopKind, OnlyAPlainXServerWithNoSignOfWaylandIsLocked) {
    const KindCase& c = GetParam();
    const platform::SessionSigns signs{c.waylandDisplay, c.sessionType, c.loginSessionType, c.server};
    EXPECT_EQ(platform::LockableThroughX(signs), c.lockable);
}

INSTANTIATE_TEST_SUITE_P(
    Signs, DesktopKind,
    ::testing::Values(KindCase{"PlainXAndNothingElseKnown", "", "", "", XServer::Plain, true},
                      KindCase{"X11SessionByEveryone", "", "x11", "x11", XServer::Plain, true},
                      // startx from a console: the login manager calls it a tty session.
                      KindCase{"StartedFromAConsole", "", "tty", "tty", XServer::Plain, true},
                      // Started with only DISPLAY set (env -i, sudo, ssh) in a Wayland session.
                      KindCase{"XWaylandWithAnEmptyEnvironment", "", "", "", XServer::XWayland, false},
                      KindCase{"XWaylandThoughEveryoneSaysX11", "", "x11", "x11", XServer::XWayland, false},
                      KindCase{"WaylandDisplaySet", "wayland-0", "", "", XServer::Plain, false},
                      KindCase{"EnvironmentSaysWayland", "", "wayland", "", XServer::Plain, false},
                      KindCase{"LoginManagerSaysWayland", "", "", "wayland", XServer::Plain, false},
                      KindCase{"LoginManagerOverrulesTheEnvironment", "", "x11", "wayland", XServer::Plain, false},
                      KindCase{"MirSession", "", "mir", "", XServer::Plain, false},
                      KindCase{"NoXServer", "", "x11", "x11", XServer::Unreachable, false}),
    [](const auto& info) { return std::string(info.param.name); });

// This process's own environment: a Wayland display is named only by a
// WAYLAND_DISPLAY with something in it, and a named one with no plain X
// server beside it is a Wayland session.
TEST(WaylandSessionHere, OnlyAWaylandDisplayThatIsNamedCounts) {
    const struct {
        const char* name;
        const char* waylandDisplay;  // nullptr: not set
        bool named;
    } cases[] = {
        {"NotSet", nullptr, false},
        {"Empty", "", false},
        {"Named", "wayland-1", true},
    };
    const testing_support::ScopedEnv display("DISPLAY", "no display at all");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::ScopedEnv wayland("WAYLAND_DISPLAY", c.waylandDisplay ? c.waylandDisplay : "");
        if (!c.waylandDisplay) wayland.unset();
        EXPECT_EQ(platform::WaylandDisplayNamed(), c.named);
        EXPECT_EQ(platform::WaylandSession(), c.named);
    }
}

TEST(XServerOn, AConnectionThatFailedIsNoServer) {
    EXPECT_EQ(platform::XServerOn(nullptr), XServer::Unreachable);
    // A display name that names no display.
    xcb_connection_t* c = xcb_connect("no display at all", nullptr);
    EXPECT_EQ(platform::XServerOn(c), XServer::Unreachable);
    xcb_disconnect(c);
}

}  // namespace
