#include "codec/Quantiser.h"

#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

namespace {

// Just below zero, t + 1 rounds up to 1 and gives the code h + 1 to values
// that are all but zero: the one place where the code does not grow with x.
// Values in this zone are coded by the steps themselves.
constexpr float kTinyNegative = -1e-20f;

// Maps floats to unsigned keys in the same order.
uint32_t orderKey(float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    return (b & 0x80000000u) != 0 ? ~b : (b | 0x80000000u);
}

float fromOrderKey(uint32_t k) { return std::bit_cast<float>((k & 0x80000000u) != 0 ? (k & 0x7FFFFFFFu) : ~k); }

// NaN and the zone just below zero are coded by the steps themselves.
bool outsideTheSteps(float x) { return std::isnan(x) || (x < 0 && x > kTinyNegative); }
float clamp(float x) { return std::min(std::max(x, -1.0f), 1.0f); }

class Thresholds {
public:
    static constexpr int kEagerBits = 8;  // the widths the encoder uses are built at once

    static const std::vector<float>& of(int bits) {
        static Thresholds t;
        const size_t i = static_cast<size_t>(bits - Quantiser::kMinTableBits);
        if (bits > kEagerBits) std::call_once(t.built_[i], [&] { t.table_[i] = build(bits); });
        return t.table_[i];
    }

    // 2 + the number of thresholds at or below x (x in [-1, 1]): a search of
    // fixed steps over the 2^bits entries, the last of them padding above 1.
    static int code(const std::vector<float>& first, float x) {
        const float* t = first.data();
        size_t below = 0;
        for (size_t step = first.size() / 2; step > 0; step /= 2) below += t[below + step - 1] <= x ? step : 0;
        return 2 + static_cast<int>(below);
    }

private:
    Thresholds() {
        for (int bits = Quantiser::kMinTableBits; bits <= kEagerBits; ++bits) {
            table_[static_cast<size_t>(bits - Quantiser::kMinTableBits)] = build(bits);
        }
    }

    static int steppedCode(float x, int bits) {
        return (x < 0 && x > kTinyNegative) ? (1 << (bits - 1)) : Quantiser::steps(x, bits);
    }

    // first[c - 3] = the smallest x in [-1, 1] whose code is c or more; -1
    // itself has the code 2. Padding above 1 makes 2^bits entries.
    static std::vector<float> build(int bits) {
        const int top = (1 << bits) - 1;
        std::vector<float> first;
        first.reserve(static_cast<size_t>(1) << bits);
        uint32_t lo = orderKey(-1.0f);
        const uint32_t hi = orderKey(1.0f);
        for (int c = 3; c <= top; ++c) {
            uint32_t a = lo, b = hi;
            while (a < b) {
                const uint32_t mid = a + (b - a) / 2;
                if (steppedCode(fromOrderKey(mid), bits) >= c) b = mid;
                else a = mid + 1;
            }
            first.push_back(fromOrderKey(a));
            lo = a;
        }
        first.resize(static_cast<size_t>(1) << bits, std::numeric_limits<float>::infinity());
        return first;
    }

    static constexpr size_t kWidths = Quantiser::kMaxTableBits - Quantiser::kMinTableBits + 1;
    std::array<std::once_flag, kWidths> built_;
    std::array<std::vector<float>, kWidths> table_;
};

// The thresholds again, cut into cells by the float bits of |x| (the
// exponent and a few bits of the mantissa): per cell the code of its lowest
// value and the one threshold inside it, if any. That holds where thresholds
// lie further apart than a cell; each width takes the coarsest cells that
// do, up to 8 bits; wider ones keep to the search.
class Cells {
public:
    // The cells of a width, or null.
    static const Cells* of(int bits) {
        static const std::array<std::optional<Cells>, kMaxCellBits + 1> all = [] {
            std::array<std::optional<Cells>, kMaxCellBits + 1> a;
            for (int b = Quantiser::kMinTableBits; b <= kMaxCellBits; ++b) {
                for (int mantissa = 2; mantissa <= 7 && !a[static_cast<size_t>(b)]; ++mantissa) {
                    Cells c(b, mantissa);
                    if (c.exact_) a[static_cast<size_t>(b)].emplace(std::move(c));
                }
            }
            return a;
        }();
        return bits >= 0 && bits <= kMaxCellBits && all[static_cast<size_t>(bits)] ? &*all[static_cast<size_t>(bits)] : nullptr;
    }

    // The code of x in [-1, 1], outside the zone just below zero.
    int code(float x) const { return code(x, cells_.data(), lowest_, shift_, perSign_, middle_); }

    // code of each of xs[0 .. n) into codes; those outside the steps by the
    // steps. On the float bits, so that nothing but the rare values outside
    // the steps takes a branch of its own.
    void codes(const float* xs, uint32_t* codes, size_t n, int bits) const {
        const Cell* cells = cells_.data();
        const uint32_t lowest = lowest_;
        const int shift = shift_;
        const size_t perSign = perSign_;
        const int middle = middle_;
        constexpr uint32_t kOne = 0x3F800000u;  // 1.0f
        const uint32_t tiny = std::bit_cast<uint32_t>(-kTinyNegative);
        for (size_t k = 0; k < n; ++k) {
            const uint32_t x = std::bit_cast<uint32_t>(xs[k]);
            const uint32_t sign = x >> 31;
            const uint32_t magnitude = x & 0x7FFFFFFFu;
            // NaN, or negative and above kTinyNegative (-0 is not).
            if ((magnitude > 0x7F800000u) | ((sign != 0) & (magnitude - 1 < tiny - 1))) {
                codes[k] = static_cast<uint32_t>(Quantiser::steps(xs[k], bits));
                continue;
            }
            const uint32_t clamped = std::min(magnitude, kOne);
            const Cell& c = cells[((std::max(clamped, lowest) >> shift) - (lowest >> shift)) + sign * perSign];
            const int code = static_cast<int>(c.base) + (std::bit_cast<float>(clamped | (sign << 31)) >= c.next ? 1 : 0);
            codes[k] = static_cast<uint32_t>(clamped < lowest ? middle : code);
        }
    }

private:
    static constexpr int kMaxCellBits = 8;

    struct Cell {
        float next;     // the threshold inside the cell, or infinity
        uint32_t base;  // the code of the cell's lowest value
    };

    static int code(float x, const Cell* cells, uint32_t lowest, int shift, size_t perSign, int middle) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const uint32_t magnitude = bits & 0x7FFFFFFFu;
        if (magnitude < lowest) return middle;
        const Cell& c = cells[((magnitude >> shift) - (lowest >> shift)) + (bits >> 31) * perSign];
        return static_cast<int>(c.base) + (x >= c.next ? 1 : 0);
    }

    Cells(int bits, int mantissa) : middle_(1 << (bits - 1)), shift_(23 - mantissa) {
        const std::vector<float>& t = Thresholds::of(bits);
        // Below the first threshold on either side of zero every code is h:
        // (1/(h-1))^3 above, (2/(h-1))^3 below; half of it, to a power of two.
        const double m = middle_ - 1;
        lowest_ = std::bit_cast<uint32_t>(static_cast<float>(std::exp2(std::floor(std::log2(1.0 / (m * m * m))) - 1.0)));
        lowest_ &= ~((1u << shift_) - 1);
        perSign_ = (std::bit_cast<uint32_t>(1.0f) >> shift_) - (lowest_ >> shift_) + 1;
        cells_.resize(2 * perSign_);
        exact_ = true;
        for (size_t sign = 0; sign < 2; ++sign) {
            for (size_t k = 0; k < perSign_; ++k) {
                const uint32_t from = lowest_ + (static_cast<uint32_t>(k) << shift_);
                const uint32_t to = from + (1u << shift_) - 1;
                const float lo = clamp(sign == 0 ? std::bit_cast<float>(from) : -std::bit_cast<float>(to));
                const float hi = clamp(sign == 0 ? std::bit_cast<float>(to) : -std::bit_cast<float>(from));
                const auto above = std::upper_bound(t.begin(), t.end(), lo);
                const bool inside = above != t.end() && *above <= hi;
                cells_[sign * perSign_ + k] = Cell{inside ? *above : std::numeric_limits<float>::infinity(),
                                                   static_cast<uint32_t>(Thresholds::code(t, lo))};
                // A second threshold in the cell: these cells do not serve.
                if (inside && above + 1 != t.end() && *(above + 1) <= hi) exact_ = false;
            }
        }
    }

    int middle_;       // h: the code of values about 0
    int shift_;        // the bits of |x| below the cell's
    uint32_t lowest_;  // the bits of the smallest |x| with cells of its own
    size_t perSign_;
    std::vector<Cell> cells_;
    bool exact_;
};

}  // namespace

int Quantiser::steps(float x, int bits) {
    const int h = 1 << (bits - 1);
    const float m = static_cast<float>(h - 1);
    if (x > 1.0f) x = 1.0f;
    if (x < -1.0f) x = -1.0f;
    const float r = static_cast<float>(std::cbrt(static_cast<double>(x)));
    float t = r * m;
    // A negative value moves one step toward zero before it is truncated.
    if (t < 0) t = t + 1.0f;
    return toInt(t) + h;
}

int Quantiser::code(float x, int bits) {
    if (bits < 1 || bits > 31) throw IllegalArgumentException("Code width " + std::to_string(bits) + " out of range");
    if (bits < kMinTableBits || bits > kMaxTableBits || outsideTheSteps(x)) return steps(x, bits);
    if (const Cells* c = Cells::of(bits)) return c->code(clamp(x));
    return Thresholds::code(Thresholds::of(bits), clamp(x));
}

// By cells; or four searches side by side, so that their loads overlap.
void Quantiser::codes(const float* xs, uint32_t* codes, size_t n, int bits) {
    if (const Cells* c = Cells::of(bits)) {
        c->codes(xs, codes, n, bits);
        return;
    }
    const std::vector<float>& first = Thresholds::of(bits);
    const float* t = first.data();
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const float x0 = clamp(xs[k]), x1 = clamp(xs[k + 1]), x2 = clamp(xs[k + 2]), x3 = clamp(xs[k + 3]);
        size_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
        for (size_t step = first.size() / 2; step > 0; step /= 2) {
            b0 += t[b0 + step - 1] <= x0 ? step : 0;
            b1 += t[b1 + step - 1] <= x1 ? step : 0;
            b2 += t[b2 + step - 1] <= x2 ? step : 0;
            b3 += t[b3 + step - 1] <= x3 ? step : 0;
        }
        codes[k] = static_cast<uint32_t>(2 + b0);
        codes[k + 1] = static_cast<uint32_t>(2 + b1);
        codes[k + 2] = static_cast<uint32_t>(2 + b2);
        codes[k + 3] = static_cast<uint32_t>(2 + b3);
    }
    for (; k < n; ++k) codes[k] = static_cast<uint32_t>(Thresholds::code(first, clamp(xs[k])));
    for (k = 0; k < n; ++k) {
        if (outsideTheSteps(xs[k])) codes[k] = static_cast<uint32_t>(steps(xs[k], bits));
    }
}

}  // namespace zarnv2
