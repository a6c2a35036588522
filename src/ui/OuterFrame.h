#pragma once
// Keeps a top-level window's outer frame (the title bar and borders a window
// manager draws, included) at a fixed size: the client area is what the frame
// leaves. The margins are known only once the window manager has framed the
// window, and the platform tells of no change of the frame alone: the client
// is sized again whenever the window moves or resizes, and for a while after
// it shows. Without a frame the client is the whole size.

#include <QMargins>
#include <QObject>
#include <QSize>
#include <QTimer>

class QWidget;

namespace zarnv2 {

class OuterFrame : public QObject {
    Q_OBJECT
public:
    // Fixes `window`'s size now and follows its frame from then on; owned by it.
    OuterFrame(QWidget* window, QSize outer);

    // The frame's margins around the client as the platform reports them.
    static QMargins margins(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    QWidget* window_;
    QSize outer_;
    QTimer settling_;  // looks again after a show, until the frame is there
    int looks_ = 0;
};

}  // namespace zarnv2
