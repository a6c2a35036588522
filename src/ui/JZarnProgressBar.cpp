/*
 * Draws a progress bar and paints its own percentage on top, from a copy of the value that setVal
 * keeps in step with the bar.
 */
#include "ui/JZarnProgressBar.h"

#include "ui/BoldFont.h"

#include <QPainter>

namespace zarnv2 {

JZarnProgressBar::JZarnProgressBar() {
    setOrientation(Qt::Horizontal);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void JZarnProgressBar::setVal(int v) {
    val = v;
    setValue(v);
    // The bar may skip repainting for a small step, but the text has to change with each value.
    update();
}

QFont JZarnProgressBar::textFont() { return boldFont(20); }

void JZarnProgressBar::paintEvent(QPaintEvent* event) {
    QProgressBar::paintEvent(event);
    QPainter g(this);
    g.setFont(textFont());
    g.setPen(QColor(0, 0, 0));
    g.drawText(150, 30, QString::number(val) + "%");
}

}  // namespace zarnv2
