#pragma once
// Tests of xcb work against a private Xvfb: each test has a server of its
// own (-displayfd: no display number taken from another test), with clients
// of its own that end with it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct FreeEvent {
    void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

class PrivateXServerTest : public ::testing::Test {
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
                     "-nolisten", "unix", "-noreset", static_cast<char*>(nullptr));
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
    static xcb_window_t root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    // A plain window on the root, above its siblings; mapped if asked.
    static xcb_window_t window(xcb_connection_t* c, bool mapped) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(c), 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        if (mapped) xcb_map_window(c, w);
        return w;
    }
    static void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // The next event `accept` takes, waited for a few seconds at most.
    template <typename Accept>
    static Event nextEvent(xcb_connection_t* c, Accept&& accept) {
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                Event event{e};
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

}  // namespace testing_support
