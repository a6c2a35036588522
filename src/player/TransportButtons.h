#pragma once
// The player's painted push buttons: play/pause, stop, next, previous and the
// repeat mode. Symbols are drawn over the toolkit's button at fixed pixel
// coordinates of the button; they do not scale with it.

#include "player/RepeatMode.h"

#include <QColor>
#include <QPushButton>

#include <atomic>

namespace zarnv2 {

struct TransportColours {
    static QColor disabled() { return {220, 220, 220}; }
    static QColor symbol() { return {0, 0, 0}; }
    static QColor stop() { return {0, 0, 255}; }
    static QColor play() { return {0, 255, 0}; }
};

// Shows the play triangle while `play` is true, the pause bars otherwise. The
// flag doubles as the playback thread's pause flag: read and set from any thread.
class JPlayButton : public QPushButton {
    Q_OBJECT
public:
    JPlayButton();
    // Enables or disables as the toolkit does, then brings back the play triangle.
    void setEnabled(bool b);
    // Any thread; the repaint is posted to the GUI thread.
    void setPlay(bool b);
    bool isPlay() const { return play; }

    std::atomic<bool> play{true};

protected:
    void paintEvent(QPaintEvent* event) override;
};

class JStopButton : public QPushButton {
    Q_OBJECT
public:
    JStopButton() : QPushButton("") {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

class JNextButton : public QPushButton {
    Q_OBJECT
public:
    JNextButton() : QPushButton("") {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

class JLastButton : public QPushButton {
    Q_OBJECT
public:
    JLastButton() : QPushButton("") {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The repeat mode, read by the playback thread. Each click steps it (only 3
// wraps to 0); setState takes any value and does not repaint.
class JRepeatButton : public QPushButton {
    Q_OBJECT
public:
    JRepeatButton();
    void setState(RepeatMode s) { state = s; }
    RepeatMode getState() const { return state; }
    void actionPerformed();

    std::atomic<RepeatMode> state{RepeatMode::Off};

    // The 26-point "1" of state 2, painted 26 pixels high.
    static QFont oneFont();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zarnv2
