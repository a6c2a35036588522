#include "codec/Pelmar.h"

#include "codec/ZarnV2Format.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <fftw3.h>

#include <bit>
#include <cstring>
#include <map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <new>

namespace zarnv2 {

namespace {

// FFTW's planner is not thread-safe; executing a plan on new arrays is.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

// FFTW's real transforms: r2c carries the minus sign, c2r the plus sign,
// neither scales. The format's forward transform is the conjugate of r2c.
struct RealPlans {
    fftw_plan forward;
    fftw_plan inverse;
};

RealPlans makePlans(int n) {
    const std::lock_guard lock(plannerMutex());
    double* r = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* c = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    if (r == nullptr || c == nullptr) {
        fftw_free(r);
        fftw_free(c);
        throw std::bad_alloc();
    }
    // FFTW_ESTIMATE chooses the same plan on every run, and without SIMD
    // codelets (which FFTW picks by processor) the same plan on every x86-64
    // machine: the same block always gives the same coefficients, bit for bit.
    constexpr unsigned flags = FFTW_ESTIMATE | FFTW_NO_SIMD;
    const RealPlans p{fftw_plan_dft_r2c_1d(n, r, c, flags),
                      fftw_plan_dft_c2r_1d(n, c, r, flags | FFTW_DESTROY_INPUT)};
    fftw_free(r);
    fftw_free(c);
    if (p.forward == nullptr || p.inverse == nullptr) throw IllegalStateException("No transform plan of length " + std::to_string(n));
    return p;
}

// Plans are made once per length and live as long as the process (jobs may
// still transform while it ends).
const RealPlans& plansFor(int n) {
    if (n == ZarnV2Format::tailleBloc) {
        static const RealPlans block = makePlans(n);
        return block;
    }
    static std::mutex m;
    static auto* cache = new std::map<int, RealPlans>();
    const std::lock_guard lock(m);
    auto it = cache->find(n);
    if (it == cache->end()) it = cache->emplace(n, makePlans(n)).first;
    return it->second;
}

void checkLength(int n) {
    if (n <= 0 || (n & (n - 1)) != 0) {
        throw IllegalArgumentException("The number of samples must be a power of 2.");
    }
}

// Work arrays of a transform: on the stack up to the block length, from
// fftw_malloc beyond. Both are aligned like the arrays the plans were made on.
class Scratch {
public:
    explicit Scratch(int n) {
        if (n > kStack) {
            heapReal_ = fftw_alloc_real(static_cast<size_t>(n));
            heapBins_ = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
            if (heapReal_ == nullptr || heapBins_ == nullptr) {
                release();
                throw std::bad_alloc();
            }
        }
    }
    ~Scratch() { release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    double* real() { return heapReal_ != nullptr ? heapReal_ : real_; }
    fftw_complex* bins() { return heapBins_ != nullptr ? heapBins_ : bins_; }

private:
    void release() {
        fftw_free(heapReal_);
        fftw_free(heapBins_);
    }
    static constexpr int kStack = 1024;
    alignas(64) double real_[kStack];
    alignas(64) fftw_complex bins_[kStack / 2 + 1];
    double* heapReal_ = nullptr;
    fftw_complex* heapBins_ = nullptr;
};

int32_t clampSample(int32_t v) { return v > 32766 ? 32766 : (v < -32766 ? -32766 : v); }

void checkRow(const SampleRow& row, size_t needed) {
    if (row.size() < needed) throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(row.size()), static_cast<int64_t>(row.size())));
}

void checkRows(const SampleBlock& s, size_t needed) {
    if (s.size() < needed) throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(s.size()), static_cast<int64_t>(s.size())));
}

std::string twoDigits(int64_t v) {
    std::string s = v < 10 ? "0" : "";
    return s += std::to_string(v);
}

}  // namespace

namespace {

// FFTW's r2c of n integers into out (bins 0 .. n/2, minus sign).
void forwardInto(const int32_t* x, int n, Scratch& s, fftw_complex* out) {
    const RealPlans& p = plansFor(n);
    double* in = s.real();
    for (int i = 0; i < n; ++i) in[i] = x[i];
    fftw_execute_dft_r2c(p.forward, in, out);
}

}  // namespace

void Pelmar::FFT(const int32_t* x, Complex* X, int n) {
    checkLength(n);
    Scratch s(n);
    fftw_complex* out = s.bins();
    forwardInto(x, n, s, out);
    // 0.0 - im keeps the sign of zero imaginary parts positive.
    for (int k = 0; k <= n / 2; ++k) X[k] = Complex{out[k][0], 0.0 - out[k][1]};
    for (int k = 1; k < n - k; ++k) X[n - k] = Complex{out[k][0], out[k][1]};
}

void Pelmar::FFTHalf(const double* x, int n, int bins, float* re, float* im) {
    checkLength(n);
    if (bins < 0 || bins > n / 2 + 1) throw IndexOutOfBoundsException(outOfBoundsMessage(bins, n / 2 + 1));
    Scratch s(n);
    fftw_complex* out = s.bins();
    // Straight from x where it is aligned as the plans' arrays were.
    double* in = s.real();
    if (fftw_alignment_of(const_cast<double*>(x)) == fftw_alignment_of(in)) {
        in = const_cast<double*>(x);  // the forward transform leaves its input as it is
    } else {
        std::memcpy(in, x, sizeof(double) * static_cast<size_t>(n));
    }
    fftw_execute_dft_r2c(plansFor(n).forward, in, out);
    for (int k = 0; k < bins; ++k) {
        re[k] = static_cast<float>(out[k][0]);
        im[k] = static_cast<float>(0.0 - out[k][1]);
    }
}

std::vector<Complex> Pelmar::FFT(const SampleRow& x) {
    const int n = static_cast<int>(x.size());
    checkLength(n);
    std::vector<Complex> X(x.size());
    FFT(x.data(), X.data(), n);
    return X;
}

namespace {

// out[i] / n truncated into x[i] for all n, as toInt truncates.
void scaleAndTruncate(const double* out, int32_t* x, int n) {
    // n is a power of two: multiplying by 1/n is dividing by n, to the bit.
    const double scale = 1.0 / n;
    int i = 0;
#if defined(__SSE2__)
    // The truncating conversion gives 0x80000000 for NaN and for values out
    // of range; those elements (rare, and never wrong to redo) are done again.
    const __m128i outOfRange = _mm_set1_epi32(INT32_MIN);
    __m128i flagged = _mm_setzero_si128();
    const __m128d s = _mm_set1_pd(scale);
    for (; i + 4 <= n; i += 4) {
        const __m128i lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_loadu_pd(out + i), s));
        const __m128i hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_loadu_pd(out + i + 2), s));
        const __m128i v = _mm_unpacklo_epi64(lo, hi);
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi32(v, outOfRange));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), v);
    }
    if (_mm_movemask_epi8(flagged) != 0) {
        for (int j = 0; j < i; ++j) {
            if (x[j] == INT32_MIN) x[j] = toInt(out[j] * scale);
        }
    }
#endif
    for (; i < n; ++i) x[i] = toInt(out[i] * scale);
}

// c2r of in (n/2 + 1 bins, destroyed), scaled by 1/n and truncated into x.
void inverseInto(const RealPlans& p, Scratch& s, int32_t* x, int n) {
    double* out = s.real();
    fftw_execute_dft_c2r(p.inverse, s.bins(), out);
    scaleAndTruncate(out, x, n);
}

}  // namespace

void Pelmar::FFIT(const Complex* X, int32_t* x, int n) {
    checkLength(n);
    const RealPlans& p = plansFor(n);
    Scratch s(n);
    fftw_complex* in = s.bins();
    // The real part of the minus-sign inverse is that of the spectrum's
    // Hermitian part H[k] = (X[k] + conj X[n-k]) / 2; the plus-sign c2r of
    // conj H computes it. For a Hermitian X, H is X to the last bit.
    in[0][0] = X[0].re;
    in[0][1] = 0.0;
    for (int k = 1; k < n - k; ++k) {
        const Complex& a = X[k];
        const Complex& b = X[n - k];
        in[k][0] = (a.re + b.re) * 0.5;
        in[k][1] = (b.im - a.im) * 0.5;
    }
    if (n > 1) {
        in[n / 2][0] = X[n / 2].re;
        in[n / 2][1] = 0.0;
    }
    inverseInto(p, s, x, n);
}

void Pelmar::FFITHermitian(const Complex* X, int32_t* x, int n) {
    checkLength(n);
    const RealPlans& p = plansFor(n);
    Scratch s(n);
    fftw_complex* in = s.bins();
    int k = 0;
#if defined(__SSE2__)
    const __m128d conjugate = _mm_set_pd(-0.0, 0.0);
    for (; k <= n / 2; ++k) _mm_storeu_pd(in[k], _mm_xor_pd(_mm_loadu_pd(&X[k].re), conjugate));
#endif
    for (; k <= n / 2; ++k) {
        in[k][0] = X[k].re;
        in[k][1] = -X[k].im;
    }
    // The mirror of a real block has no imaginary part at 0 and n/2.
    in[0][1] = 0.0;
    in[n / 2][1] = 0.0;
    inverseInto(p, s, x, n);
}

// The plus-sign transform of the conjugates is the minus-sign one of the
// bins: FFTW's c2r takes them as they are.
void Pelmar::FFITConjugates(Complex* conjugates, int32_t* x, int n) {
    checkLength(n);
    const RealPlans& p = plansFor(n);
    Scratch s(n);
    conjugates[0].im = 0.0;
    conjugates[n / 2].im = 0.0;
    auto* in = reinterpret_cast<fftw_complex*>(conjugates);
    if (fftw_alignment_of(&conjugates[0].re) != fftw_alignment_of(s.real())) {
        std::memcpy(s.bins(), conjugates, sizeof(Complex) * static_cast<size_t>(n / 2 + 1));
        in = s.bins();
    }
    double* out = s.real();
    fftw_execute_dft_c2r(p.inverse, in, out);
    scaleAndTruncate(out, x, n);
}

SampleRow Pelmar::FFIT(const std::vector<Complex>& X) {
    const int n = static_cast<int>(X.size());
    checkLength(n);
    SampleRow x(X.size());
    FFIT(X.data(), x.data(), n);
    return x;
}

SampleBlock Pelmar::monoToStereo(SampleBlock s) {
    if (s.size() == 2) return s;
    checkRows(s, 1);
    return SampleBlock{s[0], s[0]};
}

SampleBlock Pelmar::stereoToMidSize(const SampleBlock& s) {
    checkRows(s, 2);
    const size_t n = s[0].size();
    checkRow(s[1], n);
    SampleBlock r(2, SampleRow(n));
    for (size_t i = 0; i < n; ++i) {
        r[0][i] = wrapAdd(s[0][i], s[1][i]) / 2;
        r[1][i] = wrapSub(s[0][i], s[1][i]) / 2;
    }
    return r;
}

SampleBlock Pelmar::midSizeToStereo(const SampleBlock& s) {
    checkRows(s, 2);
    const size_t n = s[0].size();
    checkRow(s[1], n);
    SampleBlock r(2, SampleRow(n));
    for (size_t i = 0; i < n; ++i) {
        r[0][i] = wrapAdd(s[0][i], s[1][i]);
        r[1][i] = wrapSub(s[0][i], s[1][i]);
    }
    return r;
}

void Pelmar::intToByte(int32_t* left, int32_t* right, int n, uint8_t* out) {
    toPcm(left, right, n, out);
    for (int i = 0; i < n; ++i) left[i] = clampSample(left[i]);
    for (int i = 0; i < n; ++i) right[i] = clampSample(right[i]);
}

void Pelmar::toPcm(const int32_t* left, const int32_t* right, int n, uint8_t* out) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Packing saturates to 16 bits; the clamp to +-32766 follows in 16 bits.
        const __m128i high = _mm_set1_epi16(32766);
        const __m128i low = _mm_set1_epi16(-32766);
        const auto load = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        for (; i + 8 <= n; i += 8) {
            const __m128i l = _mm_max_epi16(_mm_min_epi16(_mm_packs_epi32(load(left + i), load(left + i + 4)), high), low);
            const __m128i r = _mm_max_epi16(_mm_min_epi16(_mm_packs_epi32(load(right + i), load(right + i + 4)), high), low);
            // Left and right of each sample frame side by side.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi16(l, r));
        }
    }
#endif
    for (; i < n; ++i) {
        const int32_t l = clampSample(left[i]);
        const int32_t r = clampSample(right[i]);
        out[4 * i] = static_cast<uint8_t>(l);
        out[4 * i + 1] = static_cast<uint8_t>(l >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(r);
        out[4 * i + 3] = static_cast<uint8_t>(r >> 8);
    }
}

std::vector<uint8_t> Pelmar::intToByte(SampleBlock& s) {
    checkRows(s, 1);
    SampleRow& left = s[0];
    const size_t n = left.size();
    if (s.size() != 2) {
        std::vector<uint8_t> out(2 * n);
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = left[i] = clampSample(left[i]);
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        return out;
    }
    SampleRow& right = s[1];
    // A short row 1 fails where the walk reaches its end, as an array would.
    const size_t whole = right.size() < n ? right.size() : n;
    std::vector<uint8_t> out(4 * n);
    intToByte(left.data(), right.data(), static_cast<int>(whole), out.data());
    if (whole < n) {
        left[whole] = clampSample(left[whole]);
        throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(whole), static_cast<int64_t>(whole)));
    }
    return out;
}

SampleBlock Pelmar::byteToInt(const std::vector<uint8_t>& b, bool stereo) {
    const size_t m = b.size();
    if (m % 2 != 0 || (stereo && m % 4 != 0)) return {};
    const auto sample = [&b](size_t i) { return static_cast<int32_t>(b[i]) + 256 * static_cast<int8_t>(b[i + 1]); };
    if (!stereo) {
        SampleBlock s(1, SampleRow(m / 2));
        for (size_t i = 0; i < m / 2; ++i) s[0][i] = sample(2 * i);
        return s;
    }
    SampleBlock s(2, SampleRow(m / 4));
    for (size_t i = 0; i < m / 4; ++i) {
        s[0][i] = sample(4 * i);
        s[1][i] = sample(4 * i + 2);
    }
    return s;
}

SampleRow Pelmar::resample(SampleRow x, double source, double target) {
    if (source == target) return x;
    const double ratio = target / source;
    if (!std::isfinite(ratio)) throw IllegalArgumentException("Rate ratio " + std::to_string(ratio) + " is not finite");
    const int len = toInt(static_cast<double>(x.size()) * ratio);
    if (len < 0) throw IllegalArgumentException("Negative sample count: " + std::to_string(len));
    SampleRow r(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) {
        const int j = toInt(i / ratio);
        if (j < 0 || static_cast<size_t>(j) >= x.size()) {
            throw IndexOutOfBoundsException(outOfBoundsMessage(j, static_cast<int64_t>(x.size())));
        }
        r[static_cast<size_t>(i)] = x[static_cast<size_t>(j)];
    }
    return r;
}

SampleBlock Pelmar::resample(SampleBlock s, double source, double target) {
    checkRows(s, 1);
    if (source == target) return s;
    SampleBlock r;
    r.reserve(s.size());
    for (SampleRow& row : s) r.push_back(resample(std::move(row), source, target));
    return r;
}

std::string Pelmar::getStringTime(int64_t samples) {
    const int64_t minutes = samples / 2646000;
    const int64_t rest = samples - minutes * 2646000;
    const int64_t seconds = rest / 44100;
    const int64_t rest2 = rest - seconds * 44100;
    const int64_t units = rest2 / 588;
    return std::to_string(minutes) + "'" + twoDigits(seconds) + "\"" + twoDigits(units) + "f";
}

}  // namespace zarnv2
