// The xcb work shared by the lock keeper and the program's lock engine,
// against a private Xvfb: each test has a server of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "PrivateXServer.h"
#include "lockengine/x11/Display.h"
#include "lockengine/x11/ForeignChildren.h"
#include "lockengine/x11/Grabs.h"
#include "lockengine/x11/KeepOnTop.h"
#include "lockengine/x11/XcbReply.h"

namespace {

using namespace lockengine::x11;

using X11Test = testing_support::PrivateXServerTest;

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

// A window of the lock's client, with children made by the lock and by
// another client; the lock watches its children on a connection of its own,
// as the program's watch connection does.
class ForeignChildrenTest : public X11Test {
protected:
    static xcb_window_t childOf(xcb_connection_t* c, xcb_window_t parent) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    static bool exists(xcb_connection_t* c, xcb_window_t w) {
        return XcbReply<xcb_get_window_attributes_reply_t>{
                   xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)} != nullptr;
    }
};

TEST_F(ForeignChildrenTest, ChildrenMadeAndMappedInAWatchedWindowAreTold) {
    xcb_connection_t* lock = client();
    const xcb_window_t parent = window(lock, true);
    sync(lock);
    xcb_connection_t* watch = client();
    // The parent's own structure too: its own map is no child's.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch, parent, XCB_CW_EVENT_MASK, &mask);
    sync(watch);
    xcb_unmap_window(lock, parent);
    xcb_map_window(lock, parent);
    xcb_connection_t* other = client();
    const xcb_window_t intruder = childOf(other, parent);
    xcb_map_window(other, intruder);
    sync(other);

    std::string told;
    for (int i = 0; i < 2; ++i) {
        testing_support::Event e = nextEvent(watch, [](xcb_generic_event_t* e) {
            xcb_window_t p = XCB_NONE;
            return ChildShown(e, &p) != XCB_NONE;
        });
        ASSERT_TRUE(e);
        xcb_window_t p = XCB_NONE;
        EXPECT_EQ(ChildShown(e.get(), &p), intruder);
        EXPECT_EQ(p, parent);
        told += (e->response_type & ~0x80) == XCB_CREATE_NOTIFY ? "made " : "mapped ";
    }
    EXPECT_EQ(told, "made mapped ");
    // Whose it is: the other client's ids, not the lock's; nothing is
    // anyone's while no mask is known.
    EXPECT_TRUE(ClientIds::Of(other).made(intruder));
    EXPECT_FALSE(ClientIds::Of(lock).made(intruder));
    EXPECT_TRUE(ClientIds::Of(lock).made(parent));
    EXPECT_FALSE(ClientIds{}.made(parent));
}

TEST_F(ForeignChildrenTest, OnlyChildrenNotKeptAreDestroyed) {
    xcb_connection_t* lock = client();
    const xcb_window_t parent = window(lock, true);
    const xcb_window_t own = childOf(lock, parent);
    xcb_map_window(lock, own);
    sync(lock);
    xcb_connection_t* other = client();
    const xcb_window_t intruders[] = {childOf(other, parent), childOf(other, parent)};
    xcb_map_window(other, intruders[0]);  // the other one unmapped: it could be mapped later
    sync(other);
    const ClientIds lockIds = ClientIds::Of(lock);
    const auto keep = [&](xcb_window_t w) { return lockIds.made(w); };

    xcb_connection_t* watch = client();
    EXPECT_TRUE(DestroyForeignChildren(watch, parent, keep));
    sync(watch);
    EXPECT_TRUE(exists(watch, own));
    for (const xcb_window_t w : intruders) EXPECT_FALSE(exists(watch, w));
    // Only the lock's left: nothing more to do.
    EXPECT_FALSE(DestroyForeignChildren(watch, parent, keep));
}

}  // namespace
