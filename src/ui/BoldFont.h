#pragma once

#include <QApplication>
#include <QFont>

namespace zarnv2 {

// The painted texts: the default family (no family name is given), bold, at a
// size in points at 72 dots per inch, the scale of the widgets' other pixel
// figures, so as many pixels on any screen.
inline QFont boldFont(int points) {
    QFont f = QApplication::font();
    f.setPixelSize(points);
    f.setBold(true);
    return f;
}

}  // namespace zarnv2
