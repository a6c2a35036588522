#pragma once
// A real X session for the tests that must see windows as a user does: a
// virtual X server (Xvfb) on a display it picks itself, with a reparenting
// window manager (twm) that draws title bars and borders. Both end with the
// object, and with the test process if it dies first.

#include "support/XServer.h"

#include <QRect>

#include <optional>
#include <string>
#include <sys/types.h>

class QWidget;

namespace zarnv2::test {

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server and the window manager and points DISPLAY at them;
    // returns once the manager has taken the screen. Empty, or what failed.
    std::string start();

    // The frame that the window manager put around a top-level window, border
    // included, as the X server has it; the window's own bounds when unframed.
    static QRect outerFrame(const QWidget* window);
    // What a window manager sends when the user clicks a window's close box.
    static void requestClose(const QWidget* window);

private:
    std::string waitForManager(const std::string& display);
    std::optional<XServer> server_;
    pid_t manager_ = -1;
    std::string rc_;
};

}  // namespace zarnv2::test
