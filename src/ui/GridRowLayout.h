#pragma once
// A grid of one row: every cell the same width, the row's width divided by
// the number of cells and cut to whole pixels, the pixels left over split
// evenly before the first cell and after the last. Each cell is as high as
// the row. Items keep no minimum of their own: a narrow row gives narrow cells.

#include <QLayout>
#include <QList>

namespace zarnv2 {

class GridRowLayout : public QLayout {
public:
    explicit GridRowLayout(QWidget* parent = nullptr) : QLayout(parent) {}
    ~GridRowLayout() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& r) override;

    // The bounds of cell `index` of `count` in a row of `row`.
    static QRect cell(const QRect& row, int count, int index);

private:
    QList<QLayoutItem*> items_;
};

}  // namespace zarnv2
