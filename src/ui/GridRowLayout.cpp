/*
 * Places the items of a single row in equal cells. sizeHint asks for room by the widest item, and
 * setGeometry hands out the real row through cell.
 */
#include "ui/GridRowLayout.h"

#include <QWidget>

namespace zarnv2 {

GridRowLayout::~GridRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* GridRowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize GridRowLayout::sizeHint() const {
    QSize widest;
    for (const QLayoutItem* item : items_) widest = widest.expandedTo(item->sizeHint());
    // Hints 40 and 100 pixels wide ask for 200, as both cells must fit the wider one.
    return {widest.width() * static_cast<int>(items_.size()), widest.height()};
}

QRect GridRowLayout::cell(const QRect& row, int count, int index) {
    const int width = row.width() / count;
    // A row 101 wide with 3 cells gives width 33 and 2 pixels over, so the cells start at 1, 34
    // and 67.
    const int left = row.x() + (row.width() - width * count) / 2;
    return {left + index * width, row.y(), width, row.height()};
}

void GridRowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const int n = static_cast<int>(items_.size());
    for (int i = 0; i < n; ++i) {
        // A widget fills its whole cell, whatever its own size hints say.
        if (QWidget* w = items_[i]->widget()) {
            w->setGeometry(cell(r, n, i));
        } else {
            items_[i]->setGeometry(cell(r, n, i));
        }
    }
}

}  // namespace zarnv2
