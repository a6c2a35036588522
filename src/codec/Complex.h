#pragma once
// One transform bin: the same layout as fftw_complex (double[2]).

#include <type_traits>

namespace zarnv2 {

struct Complex {
    double re, im;
};

static_assert(sizeof(Complex) == 2 * sizeof(double) && std::is_standard_layout_v<Complex>);

}  // namespace zarnv2
