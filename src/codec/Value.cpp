#include "codec/Value.h"

#include "platform/NumberText.h"

namespace zarnv2 {

int Value::compareTo(const Value* o) const {
    if (o == nullptr) return -2;
    const float a = mod();
    const float b = o->mod();
    if (a == b) return 0;
    if (a > b) return 1;
    if (a < b) return -1;
    return -2;
}

std::string Value::toString() const {
    std::string s = "(";
    return s + std::to_string(rang) + " # " + toDecimalText(realPart) + " # " + toDecimalText(imagPart) + " # " +
           (toStore ? "true" : "false") + " # " + toDecimalText(mod()) + ")";
}

}  // namespace zarnv2
