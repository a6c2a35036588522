/*
 * Subtracts the window frame's margins from a wanted outer size and fixes the client area at what
 * is left. Window events and a timer started by each show both lead to fit, which does nothing
 * once the size is right.
 */
#include "ui/OuterFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace zarnv2 {

namespace {
constexpr int LOOK_PERIOD_MS = 50;
constexpr int LOOKS = 40;  // two seconds for the window manager to frame a window
}  // namespace

OuterFrame::OuterFrame(QWidget* window, QSize outer) : QObject(window), window_(window), outer_(outer) {
    window_->setFixedSize(outer_);  // also makes it not resizable
    window_->installEventFilter(this);
    settling_.setInterval(LOOK_PERIOD_MS);
    connect(&settling_, &QTimer::timeout, this, [this] {
        fit();
        // Ends at the first margin seen or at the 40th look, so a window that gets no frame stops
        // being polled.
        if (++looks_ >= LOOKS || !margins(window_).isNull()) settling_.stop();
    });
}

QMargins OuterFrame::margins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr && window->isVisible() ? handle->frameMargins() : QMargins();
}

bool OuterFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
                looks_ = 0;
                settling_.start();
                fit();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                fit();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OuterFrame::fit() {
    const QMargins m = margins(window_);
    // An outer size of 800 by 600 with margins of 30 on top and 1 on the other sides leaves 798 by
    // 569.
    const QSize client(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
    // The comparison ends the recursion: setFixedSize brings a Resize event, which calls fit
    // again.
    if (client.isValid() && window_->size() != client) window_->setFixedSize(client);
}

}  // namespace zarnv2
