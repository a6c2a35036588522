#pragma once
// A job's progress bar: the toolkit's bar without its own percentage text,
// with the last value set painted over it as "42%" in bold 20-point black,
// baseline at (150, 30).

#include <QProgressBar>

namespace zarnv2 {

class JZarnProgressBar : public QProgressBar {
    Q_OBJECT
public:
    JZarnProgressBar();

    // Sets the value shown as text and as the bar's value, then repaints.
    void setVal(int v);
    int getVal() const { return val; }

    // The font of the painted text.
    static QFont textFont();

protected:
    // The bar as the toolkit paints it, then the text.
    void paintEvent(QPaintEvent* event) override;

private:
    int val = 0;
};

}  // namespace zarnv2
