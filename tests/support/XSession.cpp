#include "support/XSession.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>

// Read by the leak checker of sanitized builds: the D-Bus library that Qt's
// X11 platform loads keeps a buffer it never frees when no session bus
// answers, and a test session has none.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace zarnv2::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto START_LIMIT = std::chrono::seconds(20);

// twm with the fonts every X server has built in, placing every window
// without asking the user, honouring the positions programs ask for, and
// giving dialogs a title bar as most window managers do.
constexpr const char* TWM_RC =
    "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
    "IconManagerFont \"fixed\"\nRandomPlacement\nUsePPosition \"on\"\nDecorateTransients\nNoGrabServer\n"
    "BorderWidth 2\n";

xcb_connection_t* connection() {
    static xcb_connection_t* c = [] {
        xcb_connection_t* opened = xcb_connect(nullptr, nullptr);
        return xcb_connection_has_error(opened) ? nullptr : opened;
    }();
    return c;
}

}  // namespace

XSession::~XSession() {
    endChild(manager_);
    if (!rc_.empty()) std::remove(rc_.c_str());
}

std::string XSession::start() {
    const std::string display = server_.emplace().display();
    if (display.empty()) return "Xvfb did not start (is it installed?)";
    ::setenv("DISPLAY", display.c_str(), 1);

    rc_ = "/tmp/zarnv2_twmrc_" + std::to_string(::getpid());
    std::ofstream(rc_) << TWM_RC;
    manager_ = spawnWithParent({"twm", "-f", rc_}, display);
    return waitForManager(display);
}

// A window manager holds the root window's substructure redirection: once the
// root's event masks show it, the manager frames every window that maps. Only
// looked at: asking for the redirection ourselves, even for a moment, could
// make a manager that starts just then give up.
std::string XSession::waitForManager(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return "cannot connect to " + display;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto deadline = Clock::now() + START_LIMIT;
    std::string failure = "twm did not take the screen (is it installed?)";
    while (Clock::now() < deadline && !hasExited(manager_)) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        const bool held = a != nullptr && (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
        std::free(a);
        if (held) {
            failure.clear();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_disconnect(c);
    return failure;
}

QRect XSession::outerFrame(const QWidget* window) {
    xcb_connection_t* c = connection();
    if (c == nullptr) return {};
    xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    for (;;) {  // up to the child of the root that holds the window
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (tree == nullptr) return {};
        const bool top = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (top) break;
        w = parent;
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (g == nullptr) return {};
    const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    return r;
}

void XSession::requestClose(const QWidget* window) {
    xcb_connection_t* c = connection();
    if (c == nullptr) return;
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

}  // namespace zarnv2::test
