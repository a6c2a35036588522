/*
 * Integer division and parsing that throw or give a defined result where plain C++ would be
 * undefined.
 */
#include "platform/Numbers.h"

#include "platform/Throwable.h"

namespace zarnv2 {

int32_t checkedDiv(int32_t a, int32_t b) {
    if (b == 0) throw ArithmeticException("/ by zero");
    // The true quotient, 2147483648 for 32 bits, does not fit the type.
    if (a == std::numeric_limits<int32_t>::min() && b == -1) return a;
    return a / b;
}

int64_t checkedDiv(int64_t a, int64_t b) {
    if (b == 0) throw ArithmeticException("/ by zero");
    if (a == std::numeric_limits<int64_t>::min() && b == -1) return a;
    return a / b;
}

int32_t parseInt(const std::string& s) {
    const auto fail = [&s]() -> int32_t { throw NumberFormatException("For input string: \"" + s + "\""); };
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) i = 1;
    // Refuses both the empty text and a lone "-".
    if (i >= s.size()) return fail();
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return fail();
        v = v * 10 + (c - '0');
        // Stopping one past the maximum keeps v from overflowing on long input, yet lets
        // 2147483648 through for "-2147483648". Without the minus sign the range check after the
        // loop refuses it.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return fail();
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return fail();
    return static_cast<int32_t>(v);
}

}  // namespace zarnv2
