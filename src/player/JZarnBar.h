#pragma once
// The player's seek bar: a scroll bar whose value is the frame being played
// and whose maximum is the file's frame count. It paints "25% - 0'21"" over
// itself and turns the release of the mouse into a seek request.
//
// The bar keeps an extent (10 frames) beside its range, as a scroll bar's
// thumb covers part of it: the value stays within minimum .. maximum -
// extent, so the last frames cannot be sought to, and a maximum below the
// extent shrinks the extent for good (an entry of few frames leaves it small
// for the entries after it).

#include <QScrollBar>

#include <atomic>
#include <string>

namespace zarnv2 {

class ZarnV2Player;

class JZarnBar : public QScrollBar {
    Q_OBJECT
public:
    JZarnBar(Qt::Orientation orientation, int value, int extent, int min, int max, ZarnV2Player* p);

    // GUI thread only; workers post their changes.
    void setValue(int v);  // then a repaint
    void setMaximum(int max);
    int getValue() const { return value(); }
    int getMaximum() const { return max_; }
    int getExtent() const { return extent_; }

    // The painted text for a value and maximum: percentage, "% - " and the time.
    static std::string text(int value, int max);
    static QFont textFont();

    ZarnV2Player* p;
    // True while a mouse button is held on the bar; the playback thread reads it.
    std::atomic<bool> mousePressed{false};

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyRange();
    // A move by the wheel or a key is over at once, as a drag is at its
    // release: the playback goes on where the bar now stands.
    void seekIfMoved(int before);
    int min_;
    int max_;
    int extent_;
};

}  // namespace zarnv2
