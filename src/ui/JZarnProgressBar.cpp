#include "ui/JZarnProgressBar.h"

#include <QApplication>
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
    update();
}

QFont JZarnProgressBar::textFont() {
    QFont f = QApplication::font();  // the default family: no family name is given
    // 20 points at 72 dots per inch, the scale of the bar's other pixel
    // figures (the baseline at 150, 30): 20 pixels on any screen.
    f.setPixelSize(20);
    f.setBold(true);
    return f;
}

void JZarnProgressBar::paintEvent(QPaintEvent* event) {
    QProgressBar::paintEvent(event);
    QPainter g(this);
    g.setFont(textFont());
    g.setPen(QColor(0, 0, 0));
    g.drawText(150, 30, QString::number(val) + "%");
}

}  // namespace zarnv2
