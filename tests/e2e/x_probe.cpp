// A second X client for the end-to-end tests: it tries the grabs a locker must
// hold, holds them itself, opens a window that records the keys it is sent,
// and tells the stacking order and map state of windows.
//   x_probe grabs                  -> "keyboard=taken pointer=taken" (or free)
//   x_probe hold MILLISECONDS [FILE]  holds keyboard and pointer, then lets go; each key the
//                                  grab brings is a line in FILE; -> "released NS", wall-clock
//                                  ns once both are let go
//   x_probe window NAME FILE       a window that keeps taking the focus and raising itself;
//                                  each key or click it gets is a line in FILE
//   x_probe overlay NAME MS        maps an override-redirect window, raises it again, keeps it MS
//   x_probe plain NAME MS          the same with an ordinary window
//   x_probe above WID1 WID2        -> "yes" when WID1 stands above WID2
//   x_probe mapstate WID           -> "viewable", "unviewable" or "unmapped"
//   x_probe waitmap NAME           -> wall-clock ns when a window named NAME is mapped
//   x_probe waitgrab               -> wall-clock ns when keyboard and pointer are grabbed by another
//   x_probe lower WID              puts WID under every other window
//   x_probe close WID              sends WID the window manager's close request
//   x_probe clickgrab X Y          clicks at X,Y; -> wall-clock ns of the click, then as waitgrab
//   x_probe raiser SECONDS         a window raised again every 50 ms; each millisecond it looks
//                                  whether any pixel of it shows; -> "ontop=N samples=M"
//   x_probe popup CLASS            -> the id of a viewable override-redirect window of the
//                                  class CLASS on the root (a menu), without touching any grab
//   x_probe find NAME              -> the id of a viewable window named NAME, the keeper's cover
//                                  in the composite overlay included
//   x_probe calm NAME [X Y W H]    a magenta window over the whole screen (or at X,Y, W x H)
//                                  that just stays; "ready", then "button N" for each click it gets
//   x_probe watch FILE             until FILE exists: tries to grab keyboard and pointer and looks
//                                  at every screen pixel for the probe windows' magenta, again and
//                                  again; -> "grabbed=N seen=M rounds=R"
//   x_probe colour RRGGBB [X Y W H] looks once at every pixel of the screen (or of the area) ->
//                                  "count=N box=X0,Y0,X1,Y1" for the pixels of that colour
//                                  (box=none when there is none)
//   x_probe frames FIFO [PREFIX]   for each line read from FIFO (until "end"), looks at every
//                                  pixel of the screen at once -> "LINE magenta=N grey=M": the
//                                  probe windows' magenta and the lock screen's light grey; with
//                                  PREFIX, a moment without the lock is kept as PREFIX-K-LINE.ppm
//   x_probe band FILE              until FILE exists, looks again and again at the screen's third
//                                  row, where the lock screen's top band is light grey; -> "bare=N
//                                  looks=M", N the looks at which most of that row was not
//   x_probe grow W H               grows the screen to W x H and looks at its new part at once;
//                                  -> "magenta=N", the magenta pixels seen there
//   x_probe sizes WID              "ready", then a line at each change of WID: "W H" for a new
//                                  size, "state" (_NET_WM_STATE), "wm_state" (WM_STATE)
//   x_probe child WID|overlay [override]  a magenta window made inside another client's window
//                                  (or the composite overlay that holds the keeper's cover), mapped
//                                  and mapped again; -> "gone=yes|no seen=N", whether it was
//                                  destroyed and in how many of ten looks magenta showed after
//   x_probe kill WID...            closes the X connection of the client that made each window,
//                                  all in one go, as xkill does for one; fails when the server
//                                  refused any
#include <fcntl.h>  // for open

#include <X11/Xlib.h>   // for XGrabKeyboard, XQueryTree, XCreateSimpleWindow
#include <X11/Xatom.h>  // for XA_WINDOW
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>  // for XTestFakeButtonEvent
#include <xcb/xcb.h>               // for xcb_kill_client

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

// For GetReq: the one RandR request the probe sends, without libXrandr.
#include <X11/Xlibint.h>
#include <X11/extensions/randrproto.h>
#undef min
#undef max

namespace {

// Magenta: the colour the watcher looks for.
constexpr unsigned long kMagenta = 0xFF00FF;

struct Area {
    int x, y, width, height;
};

Area wholeScreen(Display* d) {
    const int s = DefaultScreen(d);
    return {0, 0, DisplayWidth(d, s), DisplayHeight(d, s)};
}

Window makeWindow(Display* d, const char* name, bool overrideRedirect, bool small = false,
                  unsigned long colour = kMagenta, Area area = {}) {
    XSetWindowAttributes a{};
    a.override_redirect = overrideRedirect;
    a.background_pixel = colour;
    a.event_mask = KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask;
    const int s = DefaultScreen(d);
    if (area.width <= 0) area = small ? Area{0, 0, 160, 120} : wholeScreen(d);
    Window w =
        XCreateWindow(d, RootWindow(d, s), area.x, area.y, unsigned(area.width), unsigned(area.height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XStoreName(d, w, name);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int grabs(Display* d) {
    Window w = RootWindow(d, DefaultScreen(d));
    const int k = XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int p = XGrabPointer(d, w, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (k == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    if (p == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    std::printf("keyboard=%s pointer=%s\n", k == GrabSuccess ? "free" : "taken", p == GrabSuccess ? "free" : "taken");
    return 0;
}

int hold(Display* d, int ms, const char* file) {
    Window w = makeWindow(d, "x_probe hold", true);
    const int k = XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int p = XGrabPointer(d, w, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XSync(d, False);
    std::printf("held keyboard=%d pointer=%d\n", k == GrabSuccess, p == GrabSuccess);
    std::fflush(stdout);
    FILE* out = file ? std::fopen(file, "a") : nullptr;
    if (!out) {
        pause(ms);
    } else {
        // Each key the grab brings is a line in FILE, as it comes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == KeyPress) std::fprintf(out, "key %u\n", e.xkey.keycode);
                std::fflush(out);
            }
            pause(5);
        }
        std::fclose(out);
    }
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    std::printf("released %lld\n", nowNs());
    std::fflush(stdout);
    XDestroyWindow(d, w);
    XSync(d, False);
    return 0;
}

int window(Display* d, const char* name, const char* file) {
    Window w = makeWindow(d, name, false, true, 0xFFFF00);
    FILE* out = std::fopen(file, "a");
    if (!out) return 1;
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    std::fprintf(out, "ready\n");
    std::fflush(out);
    // A pushy client: it takes the input focus back every 20 ms, so that only
    // a keyboard grab keeps keys away from it.
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) std::fprintf(out, "key %u\n", e.xkey.keycode);
            if (e.type == ButtonPress) std::fprintf(out, "button %u\n", e.xbutton.button);
            std::fflush(out);
        }
        XRaiseWindow(d, w);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        pause(20);
    }
}

// A managed window that redraws itself every 30 ms, magenta and yellow in
// turn, and never raises itself: under a compositing manager it is the kind
// of window whose new pictures could be painted over a lock.
int redraw(Display* d, const char* name) {
    Window w = makeWindow(d, name, false, false, kMagenta, Area{40, 40, 400, 300});
    GC gc = XCreateGC(d, w, 0, nullptr);
    std::printf("0x%lx\n", w);
    std::fflush(stdout);
    for (unsigned long i = 0;; ++i) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
        XSetForeground(d, gc, i % 2 ? 0xFFFF00 : kMagenta);
        XFillRectangle(d, w, gc, 0, 0, 400, 300);
        XSync(d, False);
        pause(30);
    }
}

// Whether a compositing manager runs: _NET_WM_CM_Sn has an owner.
int compositing(Display* d) {
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(d));
    const Window owner = XGetSelectionOwner(d, XInternAtom(d, name, False));
    std::printf("%s\n", owner != None ? "yes" : "no");
    return owner != None ? 0 : 1;
}

// Maps a window over everything, raises it once more after a moment, and
// keeps it mapped for `ms`.
int overlay(Display* d, const char* name, bool overrideRedirect, int ms) {
    Window w = makeWindow(d, name, overrideRedirect);
    std::printf("0x%lx\n", w);
    std::fflush(stdout);
    pause(100);
    XRaiseWindow(d, w);
    XSync(d, False);
    pause(ms);
    return 0;
}

// The window's parent; None for a child of the root or a window that is gone.
Window parentOf(Display* d, Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return None;
    if (children) XFree(children);
    return parent == root ? None : parent;
}

// The top-level ancestor (child of the root) of a window.
Window topLevel(Display* d, Window w) {
    for (Window up; (up = parentOf(d, w)) != None;) w = up;
    return w;
}

// The lock keeper's cover while it lives in the composite overlay, which is
// not among the root's children: the root's _KTVR_COVER names it.
Window keeperCover(Display* d) {
    Atom property = XInternAtom(d, "_KTVR_COVER", True);
    if (property == None) return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window cover = None;
    if (XGetWindowProperty(d, RootWindow(d, DefaultScreen(d)), property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &left, &data) == Success &&
        data && count == 1 && format == 32)
        cover = Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return cover;
}

bool insideCover(Display* d, Window w) {
    const Window cover = keeperCover(d);
    for (; cover != None && w != None; w = parentOf(d, w))
        if (w == cover) return true;
    return false;
}

int above(Display* d, Window a, Window b) {
    // In the overlay is above every window of the root.
    if (insideCover(d, a) && !insideCover(d, b)) {
        std::printf("yes\n");
        return 0;
    }
    a = topLevel(d, a);
    b = topLevel(d, b);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, RootWindow(d, DefaultScreen(d)), &root, &parent, &children, &n);
    int ia = -1, ib = -1;
    for (unsigned i = 0; i < n; ++i) {
        if (children[i] == a) ia = int(i);
        if (children[i] == b) ib = int(i);
    }
    if (children) XFree(children);
    std::printf("%s\n", ia > ib ? "yes" : "no");
    return 0;
}

bool named(Display* d, Window w, const char* name) {
    char* have = nullptr;
    bool same = XFetchName(d, w, &have) && have && std::strcmp(have, name) == 0;
    if (have) XFree(have);
    return same;
}

// The first viewable window named NAME, below the root or in the keeper's
// cover; its id, in decimal as xdotool writes ids.
Window findNamed(Display* d, Window under, const char* name) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return None;
    Window found = None;
    for (unsigned i = n; i-- > 0 && found == None;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        found = named(d, children[i], name) ? children[i] : findNamed(d, children[i], name);
    }
    if (children) XFree(children);
    return found;
}

int findWindow(Display* d, const char* name) {
    Window w = findNamed(d, RootWindow(d, DefaultScreen(d)), name);
    if (w == None) {
        const Window cover = keeperCover(d);
        if (cover != None) w = named(d, cover, name) ? cover : findNamed(d, cover, name);
    }
    if (w == None) return 1;
    std::printf("%lu\n", w);
    return 0;
}

// A menu or other popup of a program: viewable, override-redirect, on the
// root, its WM_CLASS instance CLASS. Only looks; a grab tried now could take
// the one the popup is about to make.
int findPopup(Display* d, const char* wantedClass) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, RootWindow(d, DefaultScreen(d)), &root, &parent, &children, &n)) return 1;
    Window found = None;
    for (unsigned i = n; i-- > 0 && found == None;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || !a.override_redirect) continue;
        XClassHint hint{};
        if (!XGetClassHint(d, children[i], &hint)) continue;
        if (hint.res_name && std::strcmp(hint.res_name, wantedClass) == 0) found = children[i];
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    if (children) XFree(children);
    if (found == None) return 1;
    std::printf("%lu\n", found);
    return 0;
}

// Prints the wall-clock time (ns) at which a window named NAME is mapped.
int waitMap(Display* d, const char* name) {
    Window root = RootWindow(d, DefaultScreen(d));
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && named(d, e.xmap.window, name)) {
            std::printf("%lld\n", nowNs());
            return 0;
        }
    }
}

// Prints the wall-clock time (ns) at which the keyboard and the pointer are
// both found grabbed by someone else.
int waitGrab(Display* d) {
    Window root = RootWindow(d, DefaultScreen(d));
    for (;;) {
        const int k = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (k == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
        int p = GrabSuccess;
        if (k != GrabSuccess) {
            p = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            if (p == GrabSuccess) XUngrabPointer(d, CurrentTime);
        }
        XSync(d, False);
        if (k != GrabSuccess && p != GrabSuccess) {
            std::printf("%lld\n", nowNs());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Clicks at X,Y through XTEST, then prints the wall-clock ns of the click
// and of the moment the keyboard and the pointer are found grabbed.
int clickGrab(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long clicked = nowNs();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    std::printf("%lld\n", clicked);
    return waitGrab(d);
}

// Asks a window to close, as a window manager's close button does.
int askToClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
}

// The pixels of one colour in an area of the root, looked at once, pixel by
// pixel, and the box around them. The area is clipped to the root: the
// screen may have changed its size.
struct Found {
    long count = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Found find(Display* d, unsigned long wanted, Area area, int rootWidth = 0, int rootHeight = 0) {
    Window root = RootWindow(d, DefaultScreen(d));
    if (rootWidth <= 0) {
        XWindowAttributes r{};
        XGetWindowAttributes(d, root, &r);
        rootWidth = r.width, rootHeight = r.height;
    }
    if (area.width <= 0) area = {0, 0, rootWidth, rootHeight};
    area.width = std::min(area.width, rootWidth - area.x);
    area.height = std::min(area.height, rootHeight - area.y);
    Found found;
    if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0) return found;
    XImage* image = XGetImage(d, root, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (!image) return found;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != wanted) continue;
            if (found.count++ == 0) found.x0 = found.x1 = area.x + x, found.y0 = found.y1 = area.y + y;
            found.x0 = std::min(found.x0, area.x + x), found.x1 = std::max(found.x1, area.x + x);
            found.y0 = std::min(found.y0, area.y + y), found.y1 = std::max(found.y1, area.y + y);
        }
    XDestroyImage(image);
    return found;
}

int colour(Display* d, unsigned long wanted, Area area) {
    const Found f = find(d, wanted, area);
    if (f.count == 0) std::printf("count=0 box=none\n");
    else std::printf("count=%ld box=%d,%d,%d,%d\n", f.count, f.x0, f.y0, f.x1, f.y1);
    return 0;
}

// What the screen shows at given moments: another process writes a line to
// FIFO at each, and the whole screen is looked at with the very next request.
int frames(Display* d, const char* fifo, const char* pictures) {
    // The lock screen's light grey bands alone are over this many pixels at 1024x768.
    constexpr long kBandsAtLeast = 100000;
    int kept = 0;
    const int fd = ::open(fifo, O_RDWR);  // never at an end while nobody writes
    FILE* in = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
    if (!in) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        line[std::strcspn(line, "\n")] = '\0';
        if (std::strcmp(line, "end") == 0) break;
        Window root = RootWindow(d, DefaultScreen(d));
        XWindowAttributes r{};
        XGetWindowAttributes(d, root, &r);
        XImage* image = XGetImage(d, root, 0, 0, unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
        long magenta = 0, grey = 0;
        for (int y = 0; image && y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                magenta += pixel == kMagenta;
                grey += pixel == 0xE0E0E0;
            }
        // A moment that shows any of the desktop, or less than the lock
        // screen's bands, is kept as a picture (PPM) to look at.
        if (image && pictures && (magenta > 0 || grey < kBandsAtLeast)) {
            char name[512];
            std::snprintf(name, sizeof name, "%s-%d-%s.ppm", pictures, ++kept, line);
            if (FILE* out = std::fopen(name, "wb")) {
                std::fprintf(out, "P6\n%d %d\n255\n", r.width, r.height);
                for (int y = 0; y < r.height; ++y)
                    for (int x = 0; x < r.width; ++x) {
                        const unsigned long pixel = XGetPixel(image, x, y);
                        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                                      static_cast<unsigned char>(pixel >> 8),
                                                      static_cast<unsigned char>(pixel)};
                        std::fwrite(rgb, 1, 3, out);
                    }
                std::fclose(out);
            }
        }
        if (image) XDestroyImage(image);
        std::printf("%s magenta=%ld grey=%ld\n", line, magenta, grey);
        std::fflush(stdout);
    }
    return 0;
}

// Grows the screen to W x H, as "xrandr --fb WxH" does, and looks at the new
// part with the very next request: the server answers it before any other
// client can have answered the growth, so a window placed beyond the old
// edge shows there unless something covered that part beforehand.
// -> "magenta=N", the magenta pixels seen in the new part.
int grow(Display* d, int width, int height) {
    int major = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(d, "RANDR", &major, &firstEvent, &firstError)) return 1;
    const int s = DefaultScreen(d);
    Window root = RootWindow(d, s);
    const int oldWidth = DisplayWidth(d, s), oldHeight = DisplayHeight(d, s);
    if (width < oldWidth || height < oldHeight || (width == oldWidth && height == oldHeight)) return 1;
    Display* dpy = d;  // the name GetReq writes to
    LockDisplay(dpy);
    xRRSetScreenSizeReq* req;
    GetReq(RRSetScreenSize, req);
    req->reqType = CARD8(major);
    req->randrReqType = X_RRSetScreenSize;
    req->window = root;
    req->width = CARD16(width);
    req->height = CARD16(height);
    req->widthInMillimeters = CARD32(DisplayWidthMM(d, s) * width / oldWidth);
    req->heightInMillimeters = CARD32(DisplayHeightMM(d, s) * height / oldHeight);
    UnlockDisplay(dpy);
    SyncHandle();
    // Not flushed yet: the looks go out with the growth, in one write.
    const long seen = find(d, kMagenta, {oldWidth, 0, width - oldWidth, height}, width, height).count +
                      find(d, kMagenta, {0, oldHeight, oldWidth, height - oldHeight}, width, height).count;
    std::printf("magenta=%ld\n", seen);
    return 0;
}

// A window another client makes inside WID, over all of WID the screen
// shows, mapped at once and mapped again five times over half a second, as a
// client would whose window was taken away. Once it is gone (or after five
// seconds), the screen is looked at ten times over half a second, the window
// mapped again before each look: a window only unmapped would show again.
int child(Display* d, const char* parentName, bool overrideRedirect) {
    Window parent = std::strcmp(parentName, "overlay") == 0 ? parentOf(d, keeperCover(d))
                                                            : Window(std::strtoul(parentName, nullptr, 0));
    XWindowAttributes p{};
    if (parent == None || !XGetWindowAttributes(d, parent, &p)) return 1;
    const Area screen = wholeScreen(d);
    XSetWindowAttributes a{};
    a.override_redirect = overrideRedirect;
    a.background_pixel = kMagenta;
    const Window w = XCreateWindow(d, parent, 0, 0, unsigned(std::min(p.width, screen.width)),
                                   unsigned(std::min(p.height, screen.height)), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, w);
    XSync(d, False);
    const auto alive = [&] {
        XWindowAttributes any{};
        return XGetWindowAttributes(d, w, &any) != 0;
    };
    for (int i = 0; i < 5; ++i) {
        pause(100);
        XMapRaised(d, w);
        XSync(d, False);
    }
    for (int i = 0; i < 100 && alive(); ++i) pause(50);
    const bool gone = !alive();
    int seen = 0;
    for (int i = 0; i < 10; ++i) {
        XMapRaised(d, w);
        XSync(d, False);
        pause(50);
        seen += find(d, kMagenta, {}).count > 0;
    }
    std::printf("gone=%s seen=%d\n", gone ? "yes" : "no", seen);
    return 0;
}

int mapState(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    std::printf("%s\n", a.map_state == IsViewable     ? "viewable"
                        : a.map_state == IsUnviewable ? "unviewable"
                                                      : "unmapped");
    return 0;
}

}  // namespace

// What a client could get while the lock is meant to hold: a grab, or a look
// at one of its own windows.
int watch(Display* d, const char* stopFile) {
    Window root = RootWindow(d, DefaultScreen(d));
    long grabbed = 0, seen = 0, rounds = 0;
    auto lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (;;) {
        if (FILE* f = std::fopen(stopFile, "r")) {
            std::fclose(f);
            break;
        }
        ++rounds;
        if (XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
            XUngrabKeyboard(d, CurrentTime);
            std::fprintf(stderr, "x_probe watch: keyboard grabbed at %lld\n", nowNs());
            ++grabbed;
        }
        if (XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
            GrabSuccess) {
            XUngrabPointer(d, CurrentTime);
            std::fprintf(stderr, "x_probe watch: pointer grabbed at %lld\n", nowNs());
            ++grabbed;
        }
        // The grabs are tried all the time; the screen is looked at ten times
        // a second, a full picture taking a while.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook < std::chrono::milliseconds(100)) continue;
        lastLook = now;
        XWindowAttributes a;
        XGetWindowAttributes(d, root, &a);
        if (XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
            bool magenta = false;
            for (int y = 0; y < a.height && !magenta; y += 4)
                for (int x = 0; x < a.width && !magenta; x += 4)
                    magenta = (XGetPixel(image, x, y) & 0xFFFFFF) == kMagenta;
            if (magenta) std::fprintf(stderr, "x_probe watch: magenta seen at %lld\n", nowNs());
            seen += magenta;
            XDestroyImage(image);
        }
    }
    std::printf("grabbed=%ld seen=%ld rounds=%ld\n", grabbed, seen, rounds);
    return 0;
}

// Whether the lock screen's look stays on the screen: its top band, light
// grey across the whole width, looked at in one row as often as the server
// answers (a row is quick to fetch), so that a moment of a bare cover, or of
// anything else, is seen.
int band(Display* d, const char* stopFile) {
    Window root = RootWindow(d, DefaultScreen(d));
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    long bare = 0, looks = 0;
    for (;;) {
        if (FILE* f = std::fopen(stopFile, "r")) {
            std::fclose(f);
            break;
        }
        XImage* image = XGetImage(d, root, 0, 2, a.width, 1, AllPlanes, ZPixmap);
        if (!image) continue;
        int grey = 0;
        for (int x = 0; x < a.width; ++x) grey += (XGetPixel(image, x, 0) & 0xFFFFFF) == 0xE0E0E0;
        XDestroyImage(image);
        ++looks;
        if (grey * 10 < a.width * 9) {
            if (!bare) std::fprintf(stderr, "x_probe band: no band at %lld\n", nowNs());
            ++bare;
        }
    }
    std::printf("bare=%ld looks=%ld\n", bare, looks);
    return 0;
}

// X Y W H from the command line; none when they are not all there.
Area areaFrom(int argc, char* argv[]) {
    if (argc < 4) return {};
    return {std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
}

// How often a client that keeps raising itself is seen: any pixel of its
// window (green, at the top left) on the screen.
int raiser(Display* d, int seconds) {
    Window w = makeWindow(d, "Raiser", false, true, 0x00FF00);
    Window root = RootWindow(d, DefaultScreen(d));
    long seen = 0, samples = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto nextRaise = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        if (std::chrono::steady_clock::now() >= nextRaise) {
            XRaiseWindow(d, w);
            nextRaise += std::chrono::milliseconds(50);
        }
        if (XImage* image = XGetImage(d, root, 0, 0, 160, 120, AllPlanes, ZPixmap)) {
            bool green = false;
            for (int y = 0; y < 120 && !green; y += 2)
                for (int x = 0; x < 160 && !green; x += 2) green = (XGetPixel(image, x, y) & 0xFFFFFF) == 0x00FF00;
            seen += green;
            XDestroyImage(image);
        }
        ++samples;
        pause(1);
    }
    std::printf("ontop=%ld samples=%ld\n", seen, samples);
    return 0;
}

// A window that is gone by the time it is asked about is no reason to stop.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Prints the size of window `w` at each change the server makes to it, one
// "WIDTH HEIGHT" line each, "state" at each change of its _NET_WM_STATE and
// "wm_state" at each change of its WM_STATE (normal, iconic), after a "ready"
// line, until it is ended. Events queue in order, so a size or a state held
// for an instant is still seen.
int sizes(Display* d, Window w) {
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ConfigureNotify && e.xconfigure.window == w) {
            std::printf("%d %d\n", e.xconfigure.width, e.xconfigure.height);
            std::fflush(stdout);
        }
        if (e.type == PropertyNotify && (e.xproperty.atom == state || e.xproperty.atom == wmState)) {
            std::printf(e.xproperty.atom == state ? "state\n" : "wm_state\n");
            std::fflush(stdout);
        }
        if (e.type == DestroyNotify) return 0;
    }
}

// XKillClient for each window, the requests sent in one write: the server
// carries them out back to back, and the clients' connections end together.
int killClients(int count, char* windows[]) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    std::vector<xcb_void_cookie_t> kills;
    for (int i = 0; i < count; ++i) {
        // 0 would be AllTemporary: every client's resources kept after its end.
        const unsigned long window = std::strtoul(windows[i], nullptr, 0);
        if (window == 0) return 2;
        kills.push_back(xcb_kill_client_checked(c, xcb_window_t(window)));
    }
    xcb_flush(c);
    int refused = 0;
    for (const xcb_void_cookie_t kill : kills)
        if (xcb_generic_error_t* error = xcb_request_check(c, kill)) {
            ++refused;
            std::free(error);
        }
    xcb_disconnect(c);
    return refused ? 1 : 0;
}

int main(int argc, char* argv[]) {
    XSetErrorHandler(ignoreErrors);
    Display* d = XOpenDisplay(nullptr);
    if (!d || argc < 2) {
        std::fprintf(stderr, "x_probe: no display or no command\n");
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd == "grabs") return grabs(d);
    if (cmd == "hold" && argc > 2) return hold(d, std::atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
    if (cmd == "window" && argc > 3) return window(d, argv[2], argv[3]);
    if (cmd == "overlay" && argc > 3) return overlay(d, argv[2], true, std::atoi(argv[3]));
    if (cmd == "plain" && argc > 3) return overlay(d, argv[2], false, std::atoi(argv[3]));
    if (cmd == "above" && argc > 3)
        return above(d, std::strtoul(argv[2], nullptr, 0), std::strtoul(argv[3], nullptr, 0));
    if (cmd == "waitmap" && argc > 2) return waitMap(d, argv[2]);
    if (cmd == "waitgrab") return waitGrab(d);
    if (cmd == "lower" && argc > 2) {
        XLowerWindow(d, std::strtoul(argv[2], nullptr, 0));
        XSync(d, False);
        return 0;
    }
    if (cmd == "close" && argc > 2) return askToClose(d, std::strtoul(argv[2], nullptr, 0));
    if (cmd == "clickgrab" && argc > 3) return clickGrab(d, std::atoi(argv[2]), std::atoi(argv[3]));
    if (cmd == "watch" && argc > 2) return watch(d, argv[2]);
    if (cmd == "band" && argc > 2) return band(d, argv[2]);
    if (cmd == "find" && argc > 2) return findWindow(d, argv[2]);
    if (cmd == "popup" && argc > 2) return findPopup(d, argv[2]);
    if (cmd == "compositing") return compositing(d);
    if (cmd == "redraw" && argc > 2) return redraw(d, argv[2]);
    if (cmd == "raiser" && argc > 2) return raiser(d, std::atoi(argv[2]));
    if (cmd == "frames" && argc > 2) return frames(d, argv[2], argc > 3 ? argv[3] : nullptr);
    if (cmd == "grow" && argc > 3) return grow(d, std::atoi(argv[2]), std::atoi(argv[3]));
    if (cmd == "colour" && argc > 2) return colour(d, std::strtoul(argv[2], nullptr, 16), areaFrom(argc - 3, argv + 3));
    if (cmd == "calm" && argc > 2) {
        makeWindow(d, argv[2], false, false, kMagenta, areaFrom(argc - 3, argv + 3));
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == ButtonPress) std::printf("button %u\n", e.xbutton.button);
                std::fflush(stdout);
            }
            pause(20);
        }
    }
    if (cmd == "sizes" && argc > 2) return sizes(d, std::strtoul(argv[2], nullptr, 0));
    if (cmd == "mapstate" && argc > 2) return mapState(d, std::strtoul(argv[2], nullptr, 0));
    if (cmd == "child" && argc > 2) return child(d, argv[2], argc > 3 && std::strcmp(argv[3], "override") == 0);
    if (cmd == "kill" && argc > 2) return killClients(argc - 2, argv + 2);
    std::fprintf(stderr, "x_probe: unknown command\n");
    return 2;
}
