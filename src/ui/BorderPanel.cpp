/*
 * Puts two widgets at opposite ends of a panel with one box layout, whose direction decides
 * between left and right or top and bottom.
 */
#include "ui/BorderPanel.h"

#include <QBoxLayout>
#include <QWidget>

namespace zarnv2 {

namespace {
QWidget* borderPanel(QWidget* panel, QBoxLayout::Direction direction, QWidget* first, QWidget* second) {
    auto* layout = new QBoxLayout(direction, panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (first != nullptr) layout->addWidget(first);
    // Added even when a side is nullptr, so a lone second widget still ends up at the far edge.
    layout->addStretch(1);
    if (second != nullptr) layout->addWidget(second);
    return panel;
}
}  // namespace

QWidget* westEast(QWidget* panel, QWidget* west, QWidget* east) {
    return borderPanel(panel, QBoxLayout::LeftToRight, west, east);
}

QWidget* northSouth(QWidget* panel, QWidget* north, QWidget* south) {
    return borderPanel(panel, QBoxLayout::TopToBottom, north, south);
}

}  // namespace zarnv2
