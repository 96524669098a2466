// The owner of a screen's selection and the news of its changes, against a
// private Xvfb: each test has a server of its own.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "PrivateXServer.h"
#include "core/x11/SelectionWatch.h"

namespace {

using namespace core::x11;
using testing_support::PrivateXServerTest;

// The using-declarations make `end` and `sync` public, because the lambdas in the parameter table
// below are not members and reach the fixture only through a reference.
class SelectionWatchTest : public PrivateXServerTest {
public:
    using PrivateXServerTest::end;
    using PrivateXServerTest::sync;
    // A client that owns `selection` through a window of its own.
    struct Owner {
        xcb_connection_t* c;
        xcb_window_t window;
    };
    // Each call connects a new client, so two calls for one selection give two different owner
    // windows. xcb only queues the request; without the sync it could still sit in this client's
    // buffer while the test waits for its effect.
    Owner takeOwnership(xcb_atom_t selection) {
        Owner o{client(), 0};
        o.window = window(o.c, false);
        xcb_set_selection_owner(o.c, o.window, selection, XCB_CURRENT_TIME);
        SelectionWatchTest::sync(o.c);
        return o;
    }

protected:
    static std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
        // A failed lookup gives a null reply and so an empty name, which makes the comparison fail
        // rather than crash. The reply is the caller's to free.
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
        if (!r) return {};
        // The name in the reply has no terminating NUL, so its length has to be passed along.
        std::string name(xcb_get_atom_name_name(r), std::size_t(xcb_get_atom_name_name_length(r)));
        std::free(r);
        return name;
    }
};

TEST_F(SelectionWatchTest, TheScreensSelectionIsNamedWithItsNumber) {
    xcb_connection_t* c = client();
    EXPECT_EQ(atomName(c, ScreenSelectionAtom(c, "_NET_SYSTEM_TRAY_S", 0)), "_NET_SYSTEM_TRAY_S0");
    // Two digits show that the number is written out in decimal. The screen need not exist, since
    // an atom is just a name.
    EXPECT_EQ(atomName(c, ScreenSelectionAtom(c, "_NET_WM_CM_S", 12)), "_NET_WM_CM_S12");
}

// Each way an owner comes or goes, after a first owner took the selection:
// whether the selection has an owner afterwards.
struct Change {
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char* name;
    std::function<void(SelectionWatchTest&, xcb_atom_t, SelectionWatchTest::Owner)> make;
    bool owned;
};
class OwnerChanges : public SelectionWatchTest, public ::testing::WithParamInterface<Change> {};

TEST_P(OwnerChanges, AreHeardAndTellWhetherTheSelectionIsOwned) {
    xcb_connection_t* watcher = client();
    const xcb_atom_t tray = ScreenSelectionAtom(watcher, "_NET_SYSTEM_TRAY_S", 0);
    ASSERT_NE(tray, xcb_atom_t(XCB_NONE));
    SelectionWatch watch;
    ASSERT_TRUE(watch.open(watcher));
    ASSERT_TRUE(watch.available());
    watch.watch(root(watcher), tray, true);
    // The server keeps no order between requests of different connections. The watcher's request
    // must have arrived before another client takes the selection, or that change could go
    // unreported.
    sync(watcher);
    EXPECT_FALSE(SelectionOwned(watcher, tray));

    const Owner first = takeOwnership(tray);
    bool owned = false;
    xcb_window_t owner = XCB_NONE;
    // `ownerChanged` does two jobs: its result picks the event out of the others on the
    // connection, and it fills in `owned` and `owner` from that event.
    auto taken =
        nextEvent(watcher, [&](const xcb_generic_event_t* e) { return watch.ownerChanged(e, &owned, &owner); });
    ASSERT_TRUE(taken);
    EXPECT_TRUE(owned);
    EXPECT_EQ(owner, first.window);
    EXPECT_TRUE(SelectionOwned(watcher, tray));
    EXPECT_EQ(SelectionOwner(watcher, tray), first.window);

    GetParam().make(*this, tray, first);
    // Starts from the opposite of the expected answer, so a call that returns true without writing
    // `owned` fails the test. For "OwnerEnds" it starts as true and must become false.
    owned = !GetParam().owned;
    auto changed =
        nextEvent(watcher, [&](const xcb_generic_event_t* e) { return watch.ownerChanged(e, &owned, &owner); });
    ASSERT_TRUE(changed);
    EXPECT_EQ(owned, GetParam().owned);
    EXPECT_EQ(SelectionOwned(watcher, tray), GetParam().owned);
    // The owner named in the news is the one the server names.
    EXPECT_EQ(owner, SelectionOwner(watcher, tray));
    // After "AnotherTakesOver" the owner must be a new window, neither none nor the first one. In
    // the other three cases the selection has no owner, so both sides are false.
    EXPECT_EQ(owner != XCB_NONE && owner != first.window, GetParam().owned);
}

// XFixes reports these by different subtypes: a closed client, a destroyed window, and a newly set
// owner, which is none for "OwnerLetsGo". The table takes the watch through all three.
INSTANTIATE_TEST_SUITE_P(
    Each, OwnerChanges,
    ::testing::Values(Change{"OwnerEnds",
                             [](SelectionWatchTest& t, xcb_atom_t, SelectionWatchTest::Owner o) { t.end(o.c); }, false},
                      Change{"OwnersWindowDestroyed",
                             [](SelectionWatchTest&, xcb_atom_t, SelectionWatchTest::Owner o) {
                                 // The connection stays open, so the loss of the window alone ends
                                 // the ownership.
                                 xcb_destroy_window(o.c, o.window);
                                 SelectionWatchTest::sync(o.c);
                             },
                             false},
                      Change{"OwnerLetsGo",
                             [](SelectionWatchTest&, xcb_atom_t selection, SelectionWatchTest::Owner o) {
                                 xcb_set_selection_owner(o.c, XCB_NONE, selection, XCB_CURRENT_TIME);
                                 SelectionWatchTest::sync(o.c);
                             },
                             false},
                      Change{"AnotherTakesOver",
                             [](SelectionWatchTest& t, xcb_atom_t selection, SelectionWatchTest::Owner) {
                                 // The first owner keeps its connection and window. `Owner` has no
                                 // destructor, so dropping the returned one closes nothing.
                                 t.takeOwnership(selection);
                             },
                             true}),
    [](const auto& info) { return std::string(info.param.name); });

// Another selection's news on the same connection (a compositing manager's,
// a clipboard's) is not the watch's.
TEST_F(SelectionWatchTest, OtherSelectionsOnTheConnectionAreNotTheWatchs) {
    xcb_connection_t* watcher = client();
    const xcb_atom_t tray = ScreenSelectionAtom(watcher, "_NET_SYSTEM_TRAY_S", 0);
    const xcb_atom_t manager = ScreenSelectionAtom(watcher, "_NET_WM_CM_S", 0);
    SelectionWatch trayWatch, managerWatch;
    ASSERT_TRUE(trayWatch.open(watcher));
    ASSERT_TRUE(managerWatch.open(watcher));
    trayWatch.watch(root(watcher), tray, true);
    managerWatch.watch(root(watcher), manager, true);
    sync(watcher);

    takeOwnership(manager);
    bool trayHeard = false, owned = false;
    // Both watches are offered each event, the tray's first, so the very event that ends the wait
    // is also tested against the wrong watch. `|=` keeps a false hit from an earlier event.
    auto managerNews = nextEvent(watcher, [&](const xcb_generic_event_t* e) {
        trayHeard |= trayWatch.ownerChanged(e, &owned);
        return managerWatch.ownerChanged(e, &owned);
    });
    ASSERT_TRUE(managerNews);
    EXPECT_TRUE(owned);
    EXPECT_FALSE(trayHeard);

    takeOwnership(tray);
    bool managerHeard = false;
    // The same with the roles swapped, so that a watch which takes every selection for its own
    // fails in one half or the other.
    auto trayNews = nextEvent(watcher, [&](const xcb_generic_event_t* e) {
        managerHeard |= managerWatch.ownerChanged(e, &owned);
        return trayWatch.ownerChanged(e, &owned);
    });
    ASSERT_TRUE(trayNews);
    EXPECT_FALSE(managerHeard);
}

TEST_F(SelectionWatchTest, TurnedOffHearsNothing) {
    xcb_connection_t* watcher = client();
    const xcb_atom_t manager = ScreenSelectionAtom(watcher, "_NET_WM_CM_S", 0);
    SelectionWatch watch;
    ASSERT_TRUE(watch.open(watcher));
    watch.watch(root(watcher), manager, true);
    // Turning the news on first gives this call something to undo; both requests go out on one
    // connection and are handled in order.
    watch.watch(root(watcher), manager, false);
    sync(watcher);

    takeOwnership(manager);
    // Any selection news at all would tell that the server still sends it.
    const uint8_t selectionNotify =
        xcb_get_extension_data(watcher, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    // A window mapped after the owner change: its event on the watcher's own
    // window comes after anything the owner change could have sent.
    const xcb_window_t marker = window(watcher, false);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The mask must be set before the window is mapped, or the MapNotify that ends the wait would
    // not be sent to this client.
    xcb_change_window_attributes(watcher, marker, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(watcher, marker);
    bool heard = false;
    auto mapped = nextEvent(watcher, [&](const xcb_generic_event_t* e) {
        // The top bit only marks events sent by another client with SendEvent, so it is masked off
        // before the types are compared.
        heard |= (e->response_type & ~0x80) == selectionNotify;
        return (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
    });
    ASSERT_TRUE(mapped);
    EXPECT_FALSE(heard);
    // Shows that the selection did change hands, so the silence above does not come from a
    // takeover that failed.
    EXPECT_TRUE(SelectionOwned(watcher, manager));
}

}  // namespace
