// The xcb work shared by the lock keeper and the program's lock engine,
// against a private Xvfb: each test has a server of its own.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lockengine/x11/CompositingWatch.h"
#include "lockengine/x11/Display.h"
#include "lockengine/x11/Grabs.h"
#include "lockengine/x11/KeepOnTop.h"
#include "lockengine/x11/XcbReply.h"

namespace {

using namespace lockengine::x11;

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        server_ = ::fork();
        ASSERT_GE(server_, 0);
        if (server_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                     "-nolisten", "unix", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        std::size_t got = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (got < sizeof number - 1 && ::poll(&p, 1, 10000) > 0) {
            const ssize_t n = ::read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += std::size_t(n);
            if (std::strchr(number, '\n')) break;
        }
        ::close(fds[0]);
        if (!std::strchr(number, '\n')) GTEST_SKIP() << "no Xvfb to run";
        display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }

    void TearDown() override {
        for (xcb_connection_t* c : connections_) xcb_disconnect(c);
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

    // A client of its own on the test's server, ended with the test.
    xcb_connection_t* client() {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        connections_.push_back(c);
        EXPECT_EQ(xcb_connection_has_error(c), 0);
        return c;
    }
    void end(xcb_connection_t* c) {
        std::erase(connections_, c);
        xcb_disconnect(c);
    }
    static xcb_window_t root(xcb_connection_t* c) { return ScreenOf(c, 0)->root; }

    // A plain window on the root, above its siblings; mapped if asked.
    static xcb_window_t window(xcb_connection_t* c, bool mapped) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(c), 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        if (mapped) xcb_map_window(c, w);
        return w;
    }
    static void sync(xcb_connection_t* c) {
        XcbReply<xcb_get_input_focus_reply_t> r{xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    }

    // The next event `accept` takes, waited for a few seconds at most.
    template <typename Accept>
    static XcbReply<xcb_generic_event_t> nextEvent(xcb_connection_t* c, Accept&& accept) {
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                XcbReply<xcb_generic_event_t> event{e};
                if (accept(e)) return event;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&p, 1, int(left.count()));
        }
    }

private:
    pid_t server_ = -1;
    std::string display_;
    std::vector<xcb_connection_t*> connections_;
};

// A compositing manager seen starting and ending: the selection's owner.
TEST_F(X11Test, CompositingWatchSeesManagerStartAndEnd) {
    xcb_connection_t* lock = client();
    const xcb_atom_t manager = CompositingManagerAtom(lock, 0);
    ASSERT_NE(manager, xcb_atom_t(XCB_NONE));
    CompositingWatch watch;
    ASSERT_TRUE(watch.open(lock));
    watch.watch(root(lock), manager, true);
    sync(lock);
    EXPECT_FALSE(CompositingManagerRuns(lock, manager));

    xcb_connection_t* compositor = client();
    const xcb_window_t owner = window(compositor, false);
    xcb_set_selection_owner(compositor, owner, manager, XCB_CURRENT_TIME);
    sync(compositor);
    bool runs = false;
    auto started = nextEvent(lock, [&](const xcb_generic_event_t* e) { return watch.ownerChanged(e, &runs); });
    ASSERT_TRUE(started);
    EXPECT_TRUE(runs);
    EXPECT_TRUE(CompositingManagerRuns(lock, manager));

    // A manager that dies leaves no owner behind.
    end(compositor);
    auto ended = nextEvent(lock, [&](const xcb_generic_event_t* e) { return watch.ownerChanged(e, &runs); });
    ASSERT_TRUE(ended);
    EXPECT_FALSE(runs);
    EXPECT_FALSE(CompositingManagerRuns(lock, manager));
}

TEST_F(X11Test, CompositingWatchTurnedOffHearsNothing) {
    xcb_connection_t* lock = client();
    const xcb_atom_t manager = CompositingManagerAtom(lock, 0);
    CompositingWatch watch;
    ASSERT_TRUE(watch.open(lock));
    watch.watch(root(lock), manager, true);
    watch.watch(root(lock), manager, false);
    sync(lock);

    xcb_connection_t* compositor = client();
    xcb_set_selection_owner(compositor, window(compositor, false), manager, XCB_CURRENT_TIME);
    sync(compositor);
    // A window mapped after the owner change: its event on the lock's own
    // window comes after anything the owner change could have sent.
    const xcb_window_t marker = window(lock, false);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(lock, marker, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(lock, marker);
    bool heard = false, runs = false;
    auto mapped = nextEvent(lock, [&](const xcb_generic_event_t* e) {
        heard |= watch.ownerChanged(e, &runs);
        return (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
    });
    ASSERT_TRUE(mapped);
    EXPECT_FALSE(heard);
    EXPECT_TRUE(CompositingManagerRuns(lock, manager));
}

// The root's children, bottom to top, as a stack of named windows: L the
// lock window, A and B the lock's own, F and G other clients'; lower case
// ones are unmapped.
struct StackCase {
    const char* before;
    OwnWindows which;
    bool restacked;
    const char* after;
};

class KeepOnTopTest : public X11Test, public ::testing::WithParamInterface<StackCase> {};

TEST_P(KeepOnTopTest, RaisesOnlyWhenAnotherWindowStandsWrong) {
    const StackCase& k = GetParam();
    xcb_connection_t* c = client();
    std::map<xcb_window_t, char> names;
    xcb_window_t lock = XCB_NONE;
    for (const char* n = k.before; *n; ++n) {
        if (*n == ' ') continue;
        const xcb_window_t w = window(c, std::isupper(static_cast<unsigned char>(*n)));
        names[w] = *n;
        if (*n == 'L') lock = w;
    }
    sync(c);
    const auto own = [&](xcb_window_t w) {
        const char n = char(std::toupper(static_cast<unsigned char>(names.count(w) ? names[w] : '?')));
        return n == 'L' || n == 'A' || n == 'B';
    };
    EXPECT_EQ(KeepOnTop(c, root(c), lock, own, k.which), k.restacked);
    sync(c);
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root(c)), nullptr)};
    ASSERT_TRUE(tree);
    std::string order;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (names.count(children[i])) order += std::string(order.empty() ? "" : " ") + names[children[i]];
    EXPECT_EQ(order, k.after);
}

INSTANTIATE_TEST_SUITE_P(Stacks, KeepOnTopTest,
                         ::testing::Values(
                             // Another client's window over the lock goes under it.
                             StackCase{"L F", OwnWindows::All, true, "F L"},
                             // An unmapped one shows nothing: nothing is sent.
                             StackCase{"L f", OwnWindows::All, false, "L f"},
                             StackCase{"F L", OwnWindows::All, false, "F L"},
                             // The lock's own windows may stand above it.
                             StackCase{"L A B", OwnWindows::All, false, "L A B"},
                             // Own windows under the lock come above it, in their order...
                             StackCase{"A F L B", OwnWindows::All, true, "F L A B"},
                             // ...unless only those already above count.
                             StackCase{"A L", OwnWindows::AlreadyAbove, false, "A L"},
                             StackCase{"A L B F", OwnWindows::AlreadyAbove, true, "A F L B"},
                             StackCase{"L G a F", OwnWindows::All, true, "G F L a"}));

constexpr uint16_t kClicks = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

TEST_F(X11Test, GrabsTakenWhereFreeAndWaitingWhereAnotherHoldsOne) {
    xcb_connection_t* other = client();
    const xcb_window_t otherWindow = window(other, true);
    XcbReply<xcb_grab_keyboard_reply_t> held{xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, otherWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr)};
    ASSERT_TRUE(held && held->status == XCB_GRAB_STATUS_SUCCESS);

    xcb_connection_t* lock = client();
    const GrabTarget target{CreateGrabWindow(lock, root(lock), 0), false, kClicks};
    xcb_map_window(lock, target.window);
    GrabState state;
    EXPECT_FALSE(GrabMissing(lock, target, state));
    EXPECT_FALSE(state.keyboard);
    EXPECT_TRUE(state.pointer);
    EXPECT_EQ(state.keyboardStatus, XCB_GRAB_STATUS_ALREADY_GRABBED);
    EXPECT_TRUE(state.heldElsewhere());

    // Once the other lets go, the next attempt takes what is missing.
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    sync(other);
    EXPECT_TRUE(GrabMissing(lock, target, state));
    EXPECT_FALSE(state.heldElsewhere());

    // Released: the other client finds both free at once.
    ReleaseGrabs(lock, state);
    EXPECT_FALSE(state.held());
    GrabState others;
    EXPECT_TRUE(GrabMissing(other, GrabTarget{otherWindow, false, kClicks}, others));
}

TEST_F(X11Test, GrabOnAnUnmappedWindowIsRefusedButNotHeldElsewhere) {
    xcb_connection_t* lock = client();
    const GrabTarget target{CreateGrabWindow(lock, root(lock), 0), false, kClicks};
    GrabState state;
    EXPECT_FALSE(GrabMissing(lock, target, state));
    EXPECT_EQ(state.keyboardStatus, XCB_GRAB_STATUS_NOT_VIEWABLE);
    EXPECT_EQ(state.pointerStatus, XCB_GRAB_STATUS_NOT_VIEWABLE);
    EXPECT_FALSE(state.heldElsewhere());
}

// The grabs move from one client to another by the unmapping of the first
// one's grab window, with the server held; that window comes back if asked.
class TakeOverTest : public X11Test, public ::testing::WithParamInterface<bool> {};

TEST_P(TakeOverTest, GrabsMoveToTheTaker) {
    const bool mapTheirsAgain = GetParam();
    xcb_connection_t* holder = client();
    const GrabTarget theirs{CreateGrabWindow(holder, root(holder), 0), false, kClicks};
    xcb_map_window(holder, theirs.window);
    GrabState holderState;
    ASSERT_TRUE(GrabMissing(holder, theirs, holderState));

    xcb_connection_t* taker = client();
    const GrabTarget ours{CreateGrabWindow(taker, root(taker), 0), true, kClicks};
    xcb_map_window(taker, ours.window);
    const xcb_window_t focus = window(taker, true);
    GrabState state;
    ASSERT_TRUE(TakeGrabsOver(taker, ours, TakeOver{theirs.window, focus, mapTheirsAgain}, state));

    // The holder's grabs ended: it now finds them held by another.
    GrabState again;
    EXPECT_FALSE(GrabMissing(holder, theirs, again));
    EXPECT_TRUE(again.heldElsewhere());
    XcbReply<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(taker, xcb_get_window_attributes(taker, theirs.window), nullptr)};
    ASSERT_TRUE(a);
    EXPECT_EQ(a->map_state == XCB_MAP_STATE_VIEWABLE, mapTheirsAgain);
    XcbReply<xcb_get_input_focus_reply_t> f{xcb_get_input_focus_reply(taker, xcb_get_input_focus(taker), nullptr)};
    ASSERT_TRUE(f);
    EXPECT_EQ(f->focus, focus);
}

INSTANTIATE_TEST_SUITE_P(TheirWindow, TakeOverTest, ::testing::Bool());

}  // namespace
