/*
 * Appends non-empty items to a growing list; an append may invalidate item pointers handed out
 * earlier.
 */
#include "codec/Reportable.h"

namespace zarnv2 {

const std::any* Reportable::getInfo(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= info.size()) return nullptr;
    return &info[static_cast<size_t>(i)];
}

void Reportable::addInfo(std::any o) {
    if (o.has_value()) info.push_back(std::move(o));
}

}  // namespace zarnv2
