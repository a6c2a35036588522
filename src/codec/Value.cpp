#include "codec/Value.h"

#include "platform/NumberText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarnv2 {

// The float square root is the double one rounded to float, for every
// float: double carries more than twice the bits of float, so rounding twice
// rounds as once.
void Value::mod(const float* re, const float* im, float* out, int n) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128 a = _mm_loadu_ps(re + k);
        const __m128 b = _mm_loadu_ps(im + k);
        _mm_storeu_ps(out + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b))));
    }
#endif
    for (; k < n; ++k) out[k] = mod(re[k], im[k]);
}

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
