#pragma once
// Number conversions with defined results where C++ leaves them undefined.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zarnv2 {

// Truncates toward zero; NaN gives 0; out-of-range values saturate.
template <typename Int>
constexpr Int saturatingCast(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

constexpr int32_t toInt(double v) { return saturatingCast<int32_t>(v); }
constexpr int64_t toLong(double v) { return saturatingCast<int64_t>(v); }

// 32-bit two's-complement arithmetic that wraps instead of overflowing.
constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrapShl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31)); }

// Integer division truncating toward zero: ArithmeticException "/ by zero" on
// a zero divisor, and the minimum divided by -1 wraps to itself, where C++
// division would be undefined.
int32_t checkedDiv(int32_t a, int32_t b);
int64_t checkedDiv(int64_t a, int64_t b);

// Decimal integer with an optional leading '-' and nothing else, in range;
// NumberFormatException with the text 'For input string: "s"' otherwise.
int32_t parseInt(const std::string& s);

}  // namespace zarnv2
