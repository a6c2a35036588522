/*
 * Keeps its own minimum, maximum and extent, and derives the scroll bar's range from them. User
 * input first goes through the base class, and the resulting value is then passed to the current
 * playback thread as a seek. Values set by the program move the bar without a seek, so showing
 * progress does not disturb playback.
 */
#include "player/JZarnBar.h"

#include "codec/ZarnV2Format.h"
#include "platform/Numbers.h"
#include "player/PlayThread.h"
#include "player/ZarnV2Player.h"
#include "ui/BoldFont.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zarnv2 {

JZarnBar::JZarnBar(Qt::Orientation orientation, int value, int extent, int min, int max, ZarnV2Player* p)
    : QScrollBar(orientation), p(p), min_(min), max_(max), extent_(extent) {
    applyRange();
    setValue(value);
    // The toolkit's menu of scroll moves ("Scroll here", "Left edge", ...)
    // would move the bar without a seek; the bar offers none.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void JZarnBar::applyRange() {
    setPageStep(extent_);
    // With a range of 0 to 100 and an extent of 10, the value can reach 90.
    QScrollBar::setRange(min_, max_ - extent_);
}

void JZarnBar::setValue(int v) {
    QScrollBar::setValue(v);  // held within minimum .. maximum - extent
    update();
}

void JZarnBar::setMaximum(int max) {
    // The minimum is lowered first so that max - min_ cannot be negative. A maximum of 4 cuts an
    // extent of 10 to 4, leaving the range 0 to 0.
    min_ = std::min(min_, max);
    extent_ = std::min(extent_, max - min_);
    max_ = max;
    applyRange();
}

std::string JZarnBar::text(int value, int max) {
    // 0 * 100.0 / 0 is not a number, which truncates to 0.
    const int percent = toInt((value * 100.0) / max);
    const std::string time = ZarnV2Format::getStringTime(nullptr, value);
    // Keeps the time up to its last double quote; without one, npos + 1 wraps to 0 and the time is
    // left out.
    return std::to_string(percent) + "% - " + time.substr(0, time.rfind('"') + 1);
}

QFont JZarnBar::textFont() { return boldFont(20); }

void JZarnBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    QPainter g(this);
    g.setPen(QColor(0, 0, 0));
    g.setFont(textFont());
    g.drawText(150, 30, QString::fromStdString(text(value(), max_)));
}

void JZarnBar::mousePressEvent(QMouseEvent* event) {
    QScrollBar::mousePressEvent(event);
    // While this is set, the playback thread leaves the bar where the user drags it.
    mousePressed = true;
}

void JZarnBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    mousePressed = false;
    if (p->t) p->t->setFrame(value());
}

void JZarnBar::wheelEvent(QWheelEvent* event) {
    const int before = value();
    QScrollBar::wheelEvent(event);
    seekIfMoved(before);
}

void JZarnBar::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    QScrollBar::keyPressEvent(event);
    seekIfMoved(before);
}

void JZarnBar::seekIfMoved(int before) {
    // During a drag the release does the seeking, and an unchanged value would needlessly reopen
    // the file.
    if (!mousePressed && value() != before && p != nullptr && p->t) p->t->setFrame(value());
}

}  // namespace zarnv2
