#pragma once
// The tabs' panels: a border layout holding two components, one on the west
// (or north) side and one on the east (or south) side, each at its own size,
// with the empty centre between them.

class QWidget;

namespace zarnv2 {

// Gives `panel` that layout and returns it. Either side may be nullptr.
QWidget* westEast(QWidget* panel, QWidget* west, QWidget* east);
QWidget* northSouth(QWidget* panel, QWidget* north, QWidget* south);

}  // namespace zarnv2
