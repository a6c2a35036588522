#pragma once
// The error dialogs open right now, as a user sees them.

#include "ui/ThrowableViewer.h"

#include <QApplication>

#include <vector>

namespace zarnv2::test {

inline std::vector<ThrowableViewer*> openViewers() {
    std::vector<ThrowableViewer*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* v = qobject_cast<ThrowableViewer*>(w);
        if (v != nullptr && v->isVisible()) out.push_back(v);
    }
    return out;
}

// The first of them, or none.
inline ThrowableViewer* openViewer() {
    const std::vector<ThrowableViewer*> open = openViewers();
    return open.empty() ? nullptr : open.front();
}

}  // namespace zarnv2::test
