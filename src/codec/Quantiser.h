#pragma once
// The quantiser of the format: a value in -1 .. 1 (clamped) to a code of B
// bits, ((q - h) / (h - 1))^3 read backwards with h = 2^(B-1).
//
// Its own steps take a cube root, the costliest step of a frame. Outside a
// zone just below zero the code grows with the value, so per width the
// smallest value of every code, found once with the steps themselves,
// serves them exactly.

#include <cstddef>
#include <cstdint>

namespace zarnv2 {

class Quantiser {
public:
    // Widths served by tables; others by the steps.
    static constexpr int kMinTableBits = 2;
    static constexpr int kMaxTableBits = 12;

    // The code of x with `bits` bits (1 to 31), as the steps give it.
    static int code(float x, int bits);
    // code of xs[0 .. n) into codes, for kMinTableBits <= bits <= kMaxTableBits.
    static void codes(const float* xs, uint32_t* codes, size_t n, int bits);
    // The literal steps, each rounded to float: clamp, cube root in double
    // rounded to float, times h - 1, a negative value one step toward zero,
    // truncation, plus h.
    static int steps(float x, int bits);
};

}  // namespace zarnv2
