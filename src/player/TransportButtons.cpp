/*
 * Paints the transport symbols over the toolkit's own button face and keeps the two states the
 * playback side reads: the play/pause flag and the repeat mode. A paint handler first lets
 * QPushButton draw, then sets the brush through begin() and fills shapes with it. State changes
 * are stored before the repaint is asked for, so the next paint shows the new value.
 */
#include "player/TransportButtons.h"

#include "platform/Numbers.h"
#include "ui/BoldFont.h"
#include "ui/GuiThread.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace zarnv2 {

namespace {

void fillTriangle(QPainter& g, QPoint a, QPoint b, QPoint c) {
    g.setPen(Qt::NoPen);
    g.drawPolygon(QPolygon({a, b, c}));
}

// Begins the symbol: the painter in `colour`, filling without an outline.
void begin(QPainter& g, const QColor& colour) {
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
}

QColor enabledOr(const QWidget* w, const QColor& enabled) {
    return w->isEnabled() ? enabled : TransportColours::disabled();
}

// One row of an arc: from x1 to x2 at row y, both ends included.
struct ArcLine {
    int y, x1, x2;
};

constexpr ArcLine UPPER_ARC[] = {
    {0, 11, 22}, {1, 9, 24},  {2, 7, 14},  {2, 19, 26}, {3, 6, 13},  {3, 21, 27}, {4, 5, 12},  {4, 22, 28},
    {5, 5, 11},  {5, 22, 28}, {6, 4, 10},  {6, 23, 29}, {7, 4, 10},  {7, 24, 29}, {8, 3, 9},   {8, 20, 33},
    {9, 3, 9},   {9, 21, 32}, {10, 3, 9},  {10, 22, 31}, {11, 3, 9}, {11, 24, 29}, {12, 26, 27},
};

// The ends run right to left here, and -1 is a valid column: the offsets of 10 or 16 added in
// drawArc() keep it on the button.
constexpr ArcLine LOWER_ARC[] = {
    {12, 21, 10}, {11, 23, 8}, {10, 25, 18}, {10, 13, 6}, {9, 26, 19}, {9, 11, 5},  {8, 27, 20}, {8, 10, 4},
    {7, 27, 21},  {7, 10, 4},  {6, 28, 22},  {6, 9, 3},   {5, 28, 22}, {5, 8, 3},   {4, 29, 23}, {4, 12, -1},
    {3, 29, 23},  {3, 11, 0},  {2, 29, 23},  {2, 10, 1},  {1, 29, 23}, {1, 8, 3},   {0, 6, 5},
};

template <size_t N>
void drawArc(QPainter& g, const ArcLine (&lines)[N], int dx, int dy) {
    for (const ArcLine& l : lines) {
        // Sorts the ends, as a negative width would not fill the row. For {12, 21, 10} at offset
        // (16, 28) this fills 12 pixels from x 26 at y 40; the + 1 counts the far end in.
        const int from = std::min(l.x1, l.x2);
        g.fillRect(dx + from, dy + l.y, std::max(l.x1, l.x2) - from + 1, 1, g.brush());
    }
}

}  // namespace

JPlayButton::JPlayButton() : QPushButton("") {}

// Hides the toolkit's setEnabled(), which is not virtual: a call through a QPushButton pointer
// skips the return to the play triangle.
void JPlayButton::setEnabled(bool b) {
    QPushButton::setEnabled(b);  // a disabled button also leaves its roll-over look
    setPlay(true);
}

void JPlayButton::setPlay(bool b) {
    play = b;
    onGui(this, [this] { update(); });
}

void JPlayButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter g(this);
    if (play) {
        begin(g, enabledOr(this, TransportColours::play()));
        fillTriangle(g, {30, 30}, {70, 50}, {30, 70});
    } else {
        begin(g, enabledOr(this, TransportColours::symbol()));
        g.fillRect(30, 30, 14, 40, g.brush());
        g.fillRect(56, 30, 14, 40, g.brush());
    }
}

void JStopButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter g(this);
    begin(g, enabledOr(this, TransportColours::stop()));
    g.fillRect(30, 30, 40, 40, g.brush());
}

void JNextButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter g(this);
    begin(g, enabledOr(this, TransportColours::symbol()));
    fillTriangle(g, {30, 30}, {70, 50}, {30, 70});
    g.fillRect(67, 30, 3, 40, g.brush());
}

void JLastButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter g(this);
    begin(g, enabledOr(this, TransportColours::symbol()));
    fillTriangle(g, {70, 30}, {30, 50}, {70, 70});
    g.fillRect(30, 30, 3, 40, g.brush());
}

JRepeatButton::JRepeatButton() : QPushButton("") {
    connect(this, &QPushButton::clicked, this, [this] { actionPerformed(); });
}

void JRepeatButton::actionPerformed() {
    // Off, List and Entry follow one another and 3 returns to Off. A stored -1 becomes Off, while
    // 7 becomes 8 and never meets the wrap until the number overflows.
    int s = wrapAdd(static_cast<int>(state.load()), 1);  // the file may have given any number
    if (s == 3) s = 0;
    state = static_cast<RepeatMode>(s);
    update();
}

QFont JRepeatButton::oneFont() { return boldFont(26); }

void JRepeatButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter g(this);
    begin(g, TransportColours::symbol());  // enabled or not
    switch (state.load()) {
        case RepeatMode::Off:
            drawArc(g, UPPER_ARC, 16, 18);
            break;
        case RepeatMode::List:
            drawArc(g, UPPER_ARC, 16, 10);
            drawArc(g, LOWER_ARC, 16, 28);
            break;
        case RepeatMode::Entry:
            // Drawn 6 pixels further left than for List, so that the arc ends at x 43 and leaves
            // room for the "1" at 45.
            drawArc(g, UPPER_ARC, 10, 10);
            drawArc(g, LOWER_ARC, 10, 28);
            // Text is drawn with the pen, which begin() has switched off.
            g.setPen(TransportColours::symbol());
            g.setFont(oneFont());
            g.drawText(45, 35, "1");
            break;
        // An unnamed mode leaves the button without a symbol.
        default:
            break;
    }
}

}  // namespace zarnv2
