/*
 * A horizontal bar from 0 to 100 that draws its percentage itself, in large bold type.
 */
#include "app/JZarnBar.h"

#include <QApplication>
#include <QPainter>

namespace zarnv2 {

JZarnBar::JZarnBar() {
    setOrientation(Qt::Horizontal);
    setRange(0, 100);
    setValue(0);
    // Qt's own text is off, or the percentage could appear twice.
    setTextVisible(false);
}

void JZarnBar::setVal(int v) {
    val = v;
    setValue(v);
    update();
}

QFont JZarnBar::textFont() {
    QFont f = QApplication::font();  // the default family: no family name is given
    f.setPointSize(20);
    f.setBold(true);
    return f;
}

void JZarnBar::paintEvent(QPaintEvent* event) {
    // The bar is painted first so that the text lies on top.
    QProgressBar::paintEvent(event);
    QPainter g(this);
    g.setFont(textFont());
    g.setPen(QColor(0, 0, 0));
    g.drawText(150, 30, QString::number(val) + "%");
}

}  // namespace zarnv2
